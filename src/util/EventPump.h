// Lets waiting window messages run during long loops on the one UI thread.
#pragma once

#include <QElapsedTimer>

namespace ladewart {

class EventPump
{
public:
    virtual ~EventPump() = default;

    // Runs all events waiting for this thread, once.
    virtual void processEvents() = 0;

    // Counts calls; every (limit + 1)-th call (limit = every, or 100 when every <= 0)
    // resets the count and runs processEvents().
    void PumpEvents(int every);

    int pumpCounter() const { return m_counter; }

private:
    int m_counter = 0;
};

// The real pump: Qt's event processing. A pass costs a system call even when nothing waits, so
// calls that come quicker than once a millisecond are let through only once a millisecond: a tight
// loop stays responsive without paying for a pass on every step.
class QtEventPump final : public EventPump
{
public:
    void processEvents() override;

private:
    QElapsedTimer m_sinceLastPass;
};

} // namespace ladewart
