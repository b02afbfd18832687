// The monitoring switch and the one-second clock: checks the preconditions, primes the baseline,
// and starts a poll cycle on every tick whose count is a multiple of the chosen interval.
#pragma once

#include "engine/WatchStatus.h"

#include <QMetaObject>
#include <QObject>

namespace ladewart {

class ActivityLog;
class PollCycle;
class StatusDisplay;
class Ticker;
class UserInterface;
class WatchSettings;
enum class Switch : int;

class Activation : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Activation)

public:
    // A common multiple of every interval, so the wrap never shifts a rhythm (300 days of seconds).
    static constexpr int TickWrap = 25920000;

    Activation(WatchSettings& settings, UserInterface& ui, ActivityLog& log, Ticker& ticker, PollCycle& cycle,
               StatusDisplay& status);
    ~Activation() override;

    // Server name and local folder filled in (taken as they are, blanks count), and the folder exists.
    bool CanActivate() const;

    // Applies the monitoring switch: on primes the baseline, resets the count and starts the clock;
    // off only logs. quiet leaves out the log line (re-priming after the subfolder switch changed).
    void SetWatchActive(bool quiet);

    // The handler of the one-second clock.
    void OnTick();

    int TickCounter() const { return m_tickCounter; }
    void setTickCounter(int ticks) { m_tickCounter = ticks; }
    // True while a tick runs a poll cycle; ticks arriving meanwhile are counted but start nothing.
    bool TickBusy() const { return m_tickBusy; }

signals:
    // Monitoring went off; the status has been refreshed already.
    void stopped(ladewart::StopReason reason);

private:
    void SwitchChanged(Switch which, bool on);
    void Activate();
    // Clears the switch for the engine's own reason; the clearing stops the clock and tells it.
    void Stop(StopReason reason);

    WatchSettings& m_settings;
    UserInterface& m_ui;
    ActivityLog& m_log;
    Ticker& m_ticker;
    PollCycle& m_cycle;
    StatusDisplay& m_status;
    QMetaObject::Connection m_switchConnection;
    StopReason m_stopReason = StopReason::SwitchCleared;
    int m_tickCounter = 0;
    bool m_tickBusy = false;
};

} // namespace ladewart
