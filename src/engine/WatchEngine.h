// The watch engine as one object for the front ends: the monitoring switch, the one-second
// clock, the poll cycle, the transfer job and the status display, wired to the live settings.
#pragma once

#include "engine/WatchStatus.h"

#include <QObject>

#include <functional>
#include <memory>

namespace ladewart {

class Activation;
class ActivityLog;
class EventPump;
class PollCycle;
class SoundCues;
class Ticker;
class TransferJob;
class UserInterface;
class WatchSettings;

class WatchEngine : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatchEngine)

public:
    WatchEngine(WatchSettings& settings, UserInterface& ui, SoundCues& sounds, ActivityLog& log,
                EventPump& pump, Ticker& ticker, QObject* parent = nullptr);
    ~WatchEngine() override;

    // The status shown last, and a refresh of it from the monitoring switch (tells statusChanged).
    WatchStatus status() const;
    void refreshStatus();

    // Server name and local folder filled in, and the local folder exists.
    bool CanActivate() const;

    // Applies the monitoring switch: primes the baseline and starts the clock, or logs the stop.
    // While a poll cycle or an activation runs this waits until it has returned.
    void SetWatchActive(bool quiet);

    // True while a poll cycle runs (it lets events through, so handlers may run inside it).
    bool PollBusy() const;

    // Runs fn at once, or right after the running poll cycle or activation (whose baseline scan also
    // lets events through) has returned.
    void runWhenIdle(std::function<void()> fn);

    // For leaving the program: stops the clock, lets a running cycle end after the job in hand
    // (without starting another), folds the transferred state's journal into its file, then runs done.
    void Shutdown(std::function<void()> done);

    // The parts, for front ends and tests that need more than the facade.
    TransferJob& transferJob();
    PollCycle& pollCycle();
    Activation& activation();

signals:
    // Every status shown: on, off, or a transfer talking to the server.
    void statusChanged(ladewart::WatchStatus status);
    // Monitoring went off, and why; statusChanged has told the new status already.
    void stopped(ladewart::StopReason reason);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace ladewart
