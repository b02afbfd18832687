// The status of monitoring for window icon, tray picture and tip: on, off, or a transfer talking to
// the server. Every change, and every refresh, is told through statusChanged.
#pragma once

#include "engine/WatchStatus.h"

#include <QObject>
#include <QString>

namespace ladewart {

class WatchSettings;

class StatusDisplay : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusDisplay)

public:
    explicit StatusDisplay(const WatchSettings& settings, QObject* parent = nullptr);

    // A transfer starts talking to the server.
    void showServerAccess();
    // Active or Stopped, from the monitoring switch.
    void refresh();

    WatchStatus status() const { return m_status; }

    // "- greift auf den Server zu", "- aktiv", "- gestoppt".
    static QString StatusText(WatchStatus status);

signals:
    void statusChanged(ladewart::WatchStatus status);

private:
    void show(WatchStatus status);

    const WatchSettings& m_settings;
    WatchStatus m_status = WatchStatus::Stopped;
};

} // namespace ladewart
