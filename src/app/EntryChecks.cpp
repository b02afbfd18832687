#include "app/EntryChecks.h"

#include "engine/UserInterface.h"
#include "settings/DefinitionFiles.h"
#include "settings/EntryRules.h"
#include "settings/WatchSettings.h"
#include "util/PathHelpers.h"

#include <utility>

namespace ladewart {

EntryChecks::EntryChecks(WatchSettings& settings, const DefinitionFiles& definitions, UserInterface& ui,
                         std::function<void()> focusLocalFolder, QObject* parent)
    : QObject(parent), m_settings(settings), m_definitions(definitions), m_ui(ui),
      m_focusLocalFolder(std::move(focusLocalFolder))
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
        m_localDirChanged = false;
        // A tidied text that differs is a change again, so the next leave checks once more.
        Tidy(index, TidyLocalDir);
        QString problem;
        if (m_settings.hasRelativeLocalDir())
            problem = relativeLocalDirText(m_settings.localDir());
        else if (!FolderExists(m_settings.localDir()))
            problem = QStringLiteral("Das lokale Verzeichnis wurde nicht gefunden, bitte korrigieren");
        if (!problem.isEmpty()) {
            m_ui.showMainWindow();
            m_ui.showMessage(MessageIcon::Error, problem);
            m_focusLocalFolder();
        }
        break;
    }
    default:
        break;
    }
}

void EntryChecks::Tidy(int index, const std::function<QString(const QString&)>& rule)
{
    m_settings.setText(index, rule(m_settings.text(index)));
}

} // namespace ladewart
