#include "acquisition/tick_schedule.h"

#include <gtest/gtest.h>
#include <vector>

namespace vostrand::acquisition {
namespace {

// One run with a period of 1000 ms begun at 0: what each event reports and when the next
// tick is due afterwards.
TEST(TickSchedule, swallowedTicksAreCountedAndTheScheduleIsKept)
{
    enum class Event
    {
        Tick,    // the timer fired
        PassEnd, // a pass looked at the clock
    };
    struct Step
    {
        const char* what;
        Event event;
        qint64 atMs;
        qint64 reported; // unseen ticks (Tick) or swallowed ticks (PassEnd)
        qint64 nextInMs;
    };
    const std::vector<Step> steps{
        {"first tick on time", Event::Tick, 1000, 0, 1000},
        {"pass ends within its period", Event::PassEnd, 1800, 0, 200},
        {"second tick a little late", Event::Tick, 2040, 0, 960},
        {"pass runs past the third tick", Event::PassEnd, 3500, 1, 500},
        {"and past the fourth", Event::PassEnd, 4100, 1, 900},
        {"the next tick is the fifth, on time", Event::Tick, 5000, 0, 1000},
        {"a job held the line for two ticks", Event::Tick, 8300, 2, 700},
        {"nothing more was due", Event::PassEnd, 8900, 0, 100},
    };
    TickSchedule schedule;
    schedule.start(0, 1000);
    EXPECT_EQ(schedule.msUntilNextTick(0), 1000);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const qint64 reported = step.event == Event::Tick ? schedule.tickArrived(step.atMs)
                                                          : schedule.swallowedUntil(step.atMs);
        EXPECT_EQ(reported, step.reported);
        EXPECT_EQ(schedule.msUntilNextTick(step.atMs), step.nextInMs);
    }
}

TEST(TickSchedule, anEarlyTickIsTheNextOneAndTheScheduleFollowsIt)
{
    TickSchedule schedule;
    schedule.start(0, 3000);
    // Ticks driven by hand, with no time passing: each one is simply the next.
    EXPECT_EQ(schedule.tickArrived(0), 0);
    EXPECT_EQ(schedule.tickArrived(0), 0);
    EXPECT_EQ(schedule.msUntilNextTick(0), 3000);
    // A pass begun by that early tick is measured from it.
    EXPECT_EQ(schedule.swallowedUntil(2999), 0);
    EXPECT_EQ(schedule.swallowedUntil(3000), 1);
}

} // namespace
} // namespace vostrand::acquisition
