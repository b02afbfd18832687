// What happens when the user leaves a text field of the settings: the field is tidied (an edit the
// user can take back), and a local folder that the user changed is checked for existence, with a
// message naming it and the focus put back.
#pragma once

#include <QObject>

#include <functional>

namespace ladewart {

class DefinitionFiles;
class EntryFields;
class UserInterface;
class WatchSettings;

class EntryChecks : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryChecks)

public:
    EntryChecks(WatchSettings& settings, const DefinitionFiles& definitions, UserInterface& ui,
                EntryFields& fields, QObject* parent = nullptr);

    // The local folder text changed after start-up and has not been checked since; the tidying
    // of the check itself is no change.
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
    EntryFields& m_fields;
    bool m_localDirChanged = false;
};

} // namespace ladewart
