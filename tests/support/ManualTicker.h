// A Ticker driven by hand: tick() stands for one second passing while the clock runs.
#pragma once

#include "engine/Ticker.h"

namespace ladewart::test {

class ManualTicker final : public Ticker
{
public:
    void start() override
    {
        m_active = true;
        ++starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    // False (and nothing happens) while the clock is stopped, as with a real timer.
    bool tick()
    {
        if (!m_active || !onTick)
            return false;
        onTick();
        return true;
    }

    int starts = 0;

private:
    bool m_active = false;
};

} // namespace ladewart::test
