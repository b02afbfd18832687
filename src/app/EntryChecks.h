// What happens when the user leaves a text field of the settings: the field is tidied, and a
// local folder that changed is checked for existence, with a message and the focus put back.
#pragma once

#include <QObject>

#include <functional>

namespace ladewart {

class DefinitionFiles;
class UserInterface;
class WatchSettings;

class EntryChecks : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryChecks)

public:
    // focusLocalFolder puts the keyboard focus back into the local folder field.
    EntryChecks(WatchSettings& settings, const DefinitionFiles& definitions, UserInterface& ui,
                std::function<void()> focusLocalFolder, QObject* parent = nullptr);

    // The local folder text changed after start-up and has not been checked since.
    bool LocalDirChanged() const { return m_localDirChanged; }

    // A text field changed, typed or set by the program.
    void onFieldChanged(int index);
    // The focus leaves the text field of this index; it is never held back.
    void onFieldLeft(int index);

private:
    void Tidy(int index, const std::function<QString(const QString&)>& rule);

    WatchSettings& m_settings;
    const DefinitionFiles& m_definitions;
    UserInterface& m_ui;
    std::function<void()> m_focusLocalFolder;
    bool m_localDirChanged = false;
};

} // namespace ladewart
