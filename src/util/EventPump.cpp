#include "util/EventPump.h"

#include <QCoreApplication>

namespace ladewart {

void EventPump::PumpEvents(int every)
{
    const int limit = every > 0 ? every : 100;
    if (++m_counter > limit) {
        m_counter = 0;
        processEvents();
    }
}

void QtEventPump::processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace ladewart
