#include "app/EntryChecks.h"

#include "app/EntryFields.h"
#include "engine/UserInterface.h"
#include "settings/DefinitionFiles.h"
#include "settings/EntryRules.h"
#include "settings/WatchSettings.h"
#include "util/PathHelpers.h"

namespace ladewart {

EntryChecks::EntryChecks(WatchSettings& settings, const DefinitionFiles& definitions, UserInterface& ui,
                         EntryFields& fields, QObject* parent)
    : QObject(parent), m_settings(settings), m_definitions(definitions), m_ui(ui), m_fields(fields)
{
    connect(&m_settings, &WatchSettings::textChanged, this, [this](int index) { onFieldChanged(index); });
}

void EntryChecks::onFieldChanged(int index)
{
    // The texts set while starting up are no edits of the user.
    if (index == LocalDir && m_definitions.SettingsReady())
        m_localDirChanged = true;
}

void EntryChecks::onFieldLeft(int index)
{
    switch (index) {
    case ServerName:
        Tidy(index, TidyServerName);
        break;
    case RemoteDir:
        Tidy(index, TidyRemoteDir);
        break;
    case TextTypes:
        Tidy(index, TidyTextTypes);
        break;
    case LocalDir: {
        if (!m_localDirChanged)
            return;
        Tidy(index, TidyLocalDir);
        // Checked once per edit: the focus comes back for the correction, and every Tab out of a
        // field left as it was would bring the message again.
        m_localDirChanged = false;
        QString problem;
        if (m_settings.hasRelativeLocalDir())
            problem = relativeLocalDirText(m_settings.localDir());
        else if (!FolderExists(m_settings.localDir()))
            problem = QStringLiteral("Das lokale Verzeichnis\n\n") + m_settings.localDir() +
                      QStringLiteral("\n\nwurde nicht gefunden, bitte korrigieren");
        if (!problem.isEmpty()) {
            m_ui.showMainWindow();
            m_ui.showMessage(MessageIcon::Error, problem);
            m_fields.focusField(LocalDir);
        }
        break;
    }
    default:
        break;
    }
}

void EntryChecks::Tidy(int index, const std::function<QString(const QString&)>& rule)
{
    const QString tidied = rule(m_settings.text(index));
    if (tidied != m_settings.text(index))
        m_fields.replaceText(index, tidied);
}

} // namespace ladewart
