/*
 * Covers the start and stop lifecycle of PollingCycle: refusal with no device, continuing the same
 * data file after a restart, and a stop that waits for a running pass before it emits stopped. Two
 * standalone helpers are tested as well: ToleranceZone, which picks an icon from a temperature, a
 * setpoint and a tolerance, and ProgramStatus, which turns program words into a text and an icon.
 */
#include "acquisition/program_status.h"
#include "acquisition/tolerance_zone.h"
#include "polling_fixture.h"

namespace vostrand::acquisition {
namespace {

class PollingCycleTest : public PollingFixture
{};

TEST_F(PollingCycleTest, startWithoutDevicesDoesNothing)
{
    EXPECT_EQ(cycle().start(), StartRefusal::NoDevice);
    EXPECT_EQ(cycle().state(), PollingState::Stopped);
    cycle().tick();
    EXPECT_TRUE(m_pending.empty());
}

TEST_F(PollingCycleTest, restartContinuesTheFileAndStopWritesItALastTime)
{
    addDevice(1, 1);
    start();
    pass();
    pass();
    const QString file = cycle().currentPaths().dataFile();
    bool stopped = false;
    QObject::connect(&cycle(), &PollingCycle::stopped, [&stopped] { stopped = true; });
    cycle().stop();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(fileLines(file).size(), 2);
    QFile names(cycle().currentPaths().namesFile());
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    // The names file must match these exact bytes, its line ending included.
    EXPECT_EQ(names.readAll(), QByteArray("1.1/\xCA\xE0\xED\xE0\xEB 1/\xB0\x43\r\n"));

    start();
    EXPECT_EQ(cycle().status().records, QStringLiteral(" Загружено 2 строк"));
    pass();
    cycle().stop();
    const QStringList lines = fileLines(file);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("3 ")));
}

// The tick queued a pass, so stop can only reach Stopping. stopped comes after runPending finishes
// the pass, which also clears the activity text and the row signals.
TEST_F(PollingCycleTest, stopDuringPassWaitsForItsEnd)
{
    addDevice(1, 1);
    start();
    cycle().tick();
    bool stopped = false;
    QObject::connect(&cycle(), &PollingCycle::stopped, [&stopped] { stopped = true; });
    cycle().stop();
    EXPECT_EQ(cycle().state(), PollingState::Stopping);
    EXPECT_FALSE(stopped);
    cycle().tick(); // the timer is off: nothing is scheduled
    EXPECT_EQ(m_pending.size(), 1u);
    runPending();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(cycle().state(), PollingState::Stopped);
    EXPECT_EQ(cycle().status().activity, QStringLiteral(" "));
    EXPECT_TRUE(cycle().rows().rows().at(0).signal.isEmpty());
}

// All cases use setpoint 100. Dopusk 20 gives 46 at 102.1 and 45 at 97.9. A negative dopusk swaps
// the two icons, and 0 always gives neutral. A missing temperature gives 43, and a missing
// setpoint gives neutral.
TEST(ToleranceZone, heaterAndCoolerAroundTheSetpoint)
{
    struct Case
    {
        float t;
        qint16 dopusk;
        qint16 icon;
    };
    for (const Case c : {Case{101.9f, 20, ToleranceZone::kInside}, Case{102.1f, 20, 46},
                         Case{97.9f, 20, 45}, Case{102.1f, -20, 45}, Case{97.9f, -20, 46},
                         Case{150.0f, 0, ToleranceZone::kNeutral}, Case{NO_VALUE, 20, 43}})
        EXPECT_EQ(ToleranceZone::icon(c.t, 100.0f, c.dopusk), c.icon) << c.t << " " << c.dopusk;
    EXPECT_EQ(ToleranceZone::icon(100.0f, NO_VALUE, 20), ToleranceZone::kNeutral);
}

TEST(ProgramStatus, textsAndIconsOfARunningProgram)
{
    const auto words = [](qint16 run, std::array<qint16, 7> s) {
        ProgramWords w;
        w.run = run;
        w.status = s;
        return w;
    };
    const qint16 n = ProgramStatus::kNotRead;
    // Ramp from 350 towards 800, 45 minutes to go, step 3 of program 2.
    const ProgramWords ramp = words(1, {1, 2, 0, 0, 6000, 3500, 8000});
    EXPECT_EQ(ProgramStatus::text(ramp, 0.1, " 800.0"), QStringLiteral("3(Pr2) 45m 350(800)"));
    EXPECT_EQ(ProgramStatus::icon(ramp), ProgramStatus::kIconRising);
    EXPECT_EQ(ProgramStatus::text(words(1, {1, 2, 1, 12, 0, 3500, 3500}), 0.1, " 350.0"),
              QStringLiteral("3(Pr2) 12m 350"));
    EXPECT_EQ(ProgramStatus::text(words(1, {1, 2, 1, 0, 0, 3500, 3500}), 0.1, " 350.0"),
              QStringLiteral("3(Pr2) <1m 350.0"));
    EXPECT_EQ(ProgramStatus::text(words(1, {1, 2, 3, 0, 0, 0, 0}), 0.1, ""), QStringLiteral("Pr2"));
    EXPECT_EQ(ProgramStatus::text(words(0, {1, n, 0, 0, 0, 0, 0}), 0.1, ""),
              QStringLiteral("?(Pr2) ?"));
    EXPECT_EQ(ProgramStatus::text(words(1, {n, n, n, n, n, n, n}), 0.1, ""),
              QStringLiteral("? (Pr?) ?"));
    EXPECT_EQ(ProgramStatus::icon(words(1, {n, 0, 0, 0, 0, 0, 0})), ProgramStatus::kIconUnknown);
    EXPECT_EQ(ProgramStatus::icon(words(2, {0, 0, 0, 0, 0, 0, 0})), ProgramStatus::kIconPaused);
    EXPECT_EQ(ProgramStatus::icon(words(5, {0, 0, 0, 0, 0, 0, 0})), std::nullopt);
}

} // namespace
} // namespace vostrand::acquisition
