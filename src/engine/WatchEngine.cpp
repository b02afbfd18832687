/*
 * Owns the engine's parts in one heap-allocated struct and forwards the facade's calls to them,
 * relaying their status and stop signals as its own. Activation and the shutdown's compaction go
 * through runWhenIdle, so they wait for a poll cycle that lets events through.
 */
#include "engine/WatchEngine.h"

#include "engine/Activation.h"
#include "engine/PollCycle.h"
#include "engine/StatusDisplay.h"
#include "engine/Ticker.h"
#include "engine/TransferJob.h"

namespace ladewart {

// Members in the order they depend on each other, so they are built and torn down safely.
struct WatchEngine::Parts
{
    // Members are built in declaration order: status before job, which takes it, job before cycle,
    // and both before activation; reordering the fields would hand a part a reference to one not
    // yet built.
    Parts(WatchSettings& settings, UserInterface& ui, SoundCues& sounds, ActivityLog& log, EventPump& pump,
          Ticker& ticker)
        : status(settings), job(settings, ui, sounds, log, status, pump), cycle(settings, job, ui, log, pump),
          activation(settings, ui, log, ticker, cycle, status), ticker(ticker)
    {
    }

    StatusDisplay status;
    TransferJob job;
    PollCycle cycle;
    Activation activation;
    Ticker& ticker;
};

WatchEngine::WatchEngine(WatchSettings& settings, UserInterface& ui, SoundCues& sounds, ActivityLog& log,
                         EventPump& pump, Ticker& ticker, QObject* parent)
    : QObject(parent), m_parts(std::make_unique<Parts>(settings, ui, sounds, log, pump, ticker))
{
    connect(&m_parts->status, &StatusDisplay::statusChanged, this, &WatchEngine::statusChanged);
    connect(&m_parts->activation, &Activation::stopped, this, &WatchEngine::stopped);
}

// Defined here, where Parts is complete, as unique_ptr's deleter requires.
WatchEngine::~WatchEngine() = default;

WatchStatus WatchEngine::status() const
{
    return m_parts->status.status();
}

void WatchEngine::refreshStatus()
{
    m_parts->status.refresh();
}

bool WatchEngine::CanActivate() const
{
    return m_parts->activation.CanActivate();
}

void WatchEngine::SetWatchActive(bool quiet)
{
    runWhenIdle([this, quiet] { m_parts->activation.SetWatchActive(quiet); });
}

bool WatchEngine::PollBusy() const
{
    return m_parts->cycle.PollBusy();
}

void WatchEngine::runWhenIdle(std::function<void()> fn)
{
    m_parts->cycle.runWhenIdle(std::move(fn));
}

void WatchEngine::Shutdown(std::function<void()> done)
{
    // The clock stops first so no new cycle starts, and the running cycle is told to end after its
    // job.
    m_parts->ticker.stop();
    m_parts->cycle.AbandonCycle();
    // Compaction waits until the cycle has returned, so the journal is not folded while the cycle
    // may still save; done runs right after it.
    runWhenIdle([this, done = std::move(done)] {
        m_parts->cycle.CompactState();
        done();
    });
}

TransferJob& WatchEngine::transferJob()
{
    return m_parts->job;
}

PollCycle& WatchEngine::pollCycle()
{
    return m_parts->cycle;
}

Activation& WatchEngine::activation()
{
    return m_parts->activation;
}

} // namespace ladewart
