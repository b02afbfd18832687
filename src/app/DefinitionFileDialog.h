// Loading a definition file, or saving the settings into one, chosen in the file dialog. Only
// ".ftplw" files are admitted; the chosen file becomes the current definition file. Unsaved edits
// are asked about before a load replaces them, and another definition file before it is overwritten.
#pragma once

#include "desktop/FileDialogs.h"

#include <QString>

#include <functional>

class QWidget;

namespace ladewart {

class DefinitionFiles;
class UnsavedChanges;
class UserInterface;

class DefinitionFileDialog
{
public:
    // Whether this program may take the chosen file (no other program runs on it).
    using FileGuard = std::function<bool(const QString&)>;

    // The dialog starts in the current definition file's folder, for the untitled definition in
    // documentsFolder.
    DefinitionFileDialog(DefinitionFiles& definitions, UnsavedChanges& unsaved, UserInterface& ui,
                         QWidget* owner, QString documentsFolder, FileGuard mayUse);

    // Loads the chosen file; false when the user cancelled the dialog or the question about unsaved
    // edits (nothing changed then).
    [[nodiscard]] bool load();
    // Saves the settings into the chosen file; cancel changes nothing.
    void saveAs();

private:
    bool choose(FileDialogs::Kind kind);

    DefinitionFiles& m_definitions;
    UnsavedChanges& m_unsaved;
    UserInterface& m_ui;
    QWidget* m_owner;
    QString m_documentsFolder;
    FileGuard m_mayUse;
};

} // namespace ladewart
