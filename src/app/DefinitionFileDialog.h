// Loading a definition file, or saving the settings into one, chosen in the file dialog. Only
// ".ftplw" files are admitted; the chosen file becomes the current definition file.
#pragma once

#include <QString>

class QWidget;

namespace ladewart {

class DefinitionFiles;
class UserInterface;

class DefinitionFileDialog
{
public:
    // programFolder: where the dialog starts (the data folder, with a trailing separator).
    DefinitionFileDialog(DefinitionFiles& definitions, UserInterface& ui, QWidget* owner,
                         QString programFolder);

    // mode 1 (Load) loads the chosen file, 0 (Save) saves into it. Cancel changes nothing.
    void SaveLoadFtpDefsViaDialog(int mode);

private:
    DefinitionFiles& m_definitions;
    UserInterface& m_ui;
    QWidget* m_owner;
    QString m_programFolder;
};

} // namespace ladewart
