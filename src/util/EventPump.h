// Lets waiting window messages run during long loops on the one UI thread.
#pragma once

#include <QtGlobal>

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

// The real pump: Qt's event processing.
class QtEventPump final : public EventPump
{
public:
    void processEvents() override;
};

} // namespace ladewart
