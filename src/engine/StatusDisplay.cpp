#include "engine/StatusDisplay.h"

#include "engine/UserInterface.h"
#include "settings/DefinitionFiles.h"
#include "settings/WatchSettings.h"

namespace ladewart {

StatusDisplay::StatusDisplay(const WatchSettings& settings, const DefinitionFiles& definitions,
                             UserInterface& ui)
    : m_settings(settings), m_definitions(definitions), m_ui(ui)
{
}

QString StatusDisplay::StatusText(int mode)
{
    switch (mode) {
    case AccessingServer:
        return QStringLiteral("- greift auf den Server zu");
    case Active:
        return QStringLiteral("- aktiv");
    case Stopped:
        return QStringLiteral("- gestoppt");
    default:
        return {};
    }
}

void StatusDisplay::UpdateStatus(int mode)
{
    if (mode == DeriveStatus)
        mode = m_settings.watchActive() ? Active : Stopped;
    m_ui.showStatus(mode, m_definitions.Caption() + QLatin1Char(' ') + StatusText(mode));
}

} // namespace ladewart
