/*
 * Counts the ticks of one polling run against a fixed start. Late ticks are reported as missed,
 * and early ones pull the whole schedule earlier.
 */
#include "acquisition/tick_schedule.h"

#include <algorithm>

namespace vostrand::acquisition {

void TickSchedule::start(qint64 nowMs, qint64 periodMs)
{
    m_startMs = nowMs;
    m_periodMs = std::max<qint64>(periodMs, 1);
    m_lastTick = 0;
}

qint64 TickSchedule::tickArrived(qint64 nowMs)
{
    const qint64 next = m_lastTick + 1;
    // An early tick moves the start back so that this moment becomes tick next. With a period of
    // 100 and the next tick due at 200, a tick arriving at 180 moves the start back by 20.
    if (nowMs < dueAt(next))
        m_startMs -= dueAt(next) - nowMs;
    const qint64 taken = latestDue(nowMs);
    const qint64 unseen = taken - next;
    m_lastTick = taken;
    return unseen;
}

qint64 TickSchedule::swallowedUntil(qint64 nowMs)
{
    const qint64 due = latestDue(nowMs);
    if (due <= m_lastTick)
        return 0;
    const qint64 swallowed = due - m_lastTick;
    m_lastTick = due;
    return swallowed;
}

qint64 TickSchedule::msUntilNextTick(qint64 nowMs) const
{
    return std::max<qint64>(dueAt(m_lastTick + 1) - nowMs, 0);
}

qint64 TickSchedule::latestDue(qint64 nowMs) const
{
    // The start only ever moves back, so the difference is never negative.
    return (nowMs - m_startMs) / m_periodMs;
}

} // namespace vostrand::acquisition
