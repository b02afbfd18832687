/*
 * Keeps the current monitoring status and emits statusChanged on every show, even when the status
 * is unchanged. refresh derives Active or Stopped from the settings switch, and showServerAccess
 * marks a running transfer.
 */
#include "engine/StatusDisplay.h"

#include "settings/WatchSettings.h"

namespace ladewart {

StatusDisplay::StatusDisplay(const WatchSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
}

QString StatusDisplay::StatusText(WatchStatus status)
{
    switch (status) {
    case WatchStatus::AccessingServer:
        return QStringLiteral("- greift auf den Server zu");
    case WatchStatus::Active:
        return QStringLiteral("- aktiv");
    case WatchStatus::Stopped:
        break;
    }
    return QStringLiteral("- gestoppt");
}

void StatusDisplay::showServerAccess()
{
    show(WatchStatus::AccessingServer);
}

void StatusDisplay::refresh()
{
    show(m_settings.watchActive() ? WatchStatus::Active : WatchStatus::Stopped);
}

void StatusDisplay::show(WatchStatus status)
{
    // Stored before the signal, so a slot that calls status() already sees the new value.
    m_status = status;
    emit statusChanged(status);
}

} // namespace ladewart
