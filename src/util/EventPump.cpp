/*
 * Counts calls before pumping, and lets Qt's event pass run at most once per millisecond.
 */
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
    // The timer starts invalid, so the very first call always runs a pass.
    if (m_sinceLastPass.isValid() && m_sinceLastPass.nsecsElapsed() < 1'000'000)
        return;
    QCoreApplication::processEvents();
    m_sinceLastPass.restart();
}

} // namespace ladewart
