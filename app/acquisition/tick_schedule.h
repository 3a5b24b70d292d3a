#pragma once

#include <QtGlobal>

namespace vostrand::acquisition {

// The polling ticks of one run on a steady clock: tick k falls due at start + k × period.
// A tick that falls due while a pass (or another job) still holds the line is swallowed:
// counted and skipped, never made up later, so that the next pass keeps to the schedule
// instead of starting late or in a burst. Times are milliseconds of a monotonic clock.
class TickSchedule
{
public:
    // Tick 0 is `nowMs`; the first tick falls due one period later.
    void start(qint64 nowMs, qint64 periodMs);

    // A tick arrived at `nowMs` and is taken as the latest one due. Returns the ticks before
    // it that fell due unseen (0 when on time). A tick earlier than the next one due is taken
    // as that one, and the schedule moves with it.
    qint64 tickArrived(qint64 nowMs);
    // The ticks that fell due since the last one taken or swallowed, now marked swallowed.
    qint64 swallowedUntil(qint64 nowMs);

    // Until the next tick falls due; 0 when it is overdue.
    qint64 msUntilNextTick(qint64 nowMs) const;
    qint64 periodMs() const { return m_periodMs; }

private:
    qint64 dueAt(qint64 tick) const { return m_startMs + tick * m_periodMs; }
    qint64 latestDue(qint64 nowMs) const;

    qint64 m_startMs = 0;
    qint64 m_periodMs = 1;
    qint64 m_lastTick = 0;
};

} // namespace vostrand::acquisition
