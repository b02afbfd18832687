// An EventPump for engine tests: counts the real event runs and can run a handler at each, the
// way a click or a tick would be handled in the middle of a long loop.
#pragma once

#include "util/EventPump.h"

#include <functional>

namespace ladewart::test {

class CountingEventPump final : public EventPump
{
public:
    void processEvents() override
    {
        ++runs;
        if (onProcessEvents)
            onProcessEvents();
    }

    int runs = 0;
    std::function<void()> onProcessEvents;
};

} // namespace ladewart::test
