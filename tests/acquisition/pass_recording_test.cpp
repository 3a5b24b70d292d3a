/*
 * Runs PollingCycle through PollingFixture passes to check what a recorded pass leaves behind: the
 * data line with each active sensor and the formula results, the values that math-device formulas
 * write into sensors, the notifications that PassConsumer objects receive through the recording,
 * the no-value counter with its status texts, and whether the data file is written. Each test adds
 * devices, starts the cycle and drives passes explicitly.
 */
#include "acquisition/pass_consumer.h"
#include "polling_fixture.h"

namespace vostrand::acquisition {
namespace {

class PassRecordingTest : public PollingFixture
{};

TEST_F(PassRecordingTest, recordLineHoldsEveryActiveSensorAndFormulas)
{
    addDevice(1, 2);
    // The first formula averages the two channels, (20.5 + 21.0) / 2 = 20.75, which lands in
    // sensor 2. No sensor supplies t9.9, so sensor 3 keeps NO_VALUE and shows X throughout its
    // "^255.2" group.
    addMathDevice({QStringLiteral("(t1.1+t1.2)/2"), QStringLiteral("t9.9")});
    start();
    pass();
    ASSERT_EQ(cycle().dataLines().count(), 1);
    EXPECT_EQ(cycle().dataLines().line(0),
              QStringLiteral("1 10.12.2026 9:05:07 ^1.1 20.5 25.0 X ^1.2 21.0 25.0 X "
                             "^255.1 20.8 X X ^255.2 X X X "));
    EXPECT_FLOAT_EQ(m_station.sensors().at(2).T, 20.75f);
    EXPECT_EQ(m_station.sensors().at(3).T, NO_VALUE);
    EXPECT_EQ(m_station.devices().at(0).PollTime, QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7)));
}

TEST_F(PassRecordingTest, everyRecordedPassReachesItsConsumersUntilRemoved)
{
    // Takes sensor 0's T inside the callback, because the station already holds that pass's values
    // when the notification arrives.
    struct Kept : PassConsumer
    {
        struct Pass
        {
            QString line;
            bool hasValue;
            float signal;
        };
        std::vector<Pass> passes;
        void passRecorded(const RecordedPass& pass) override
        {
            passes.push_back({pass.recordLine, pass.hasValue, pass.station.sensors().at(0).T});
        }
    };
    addDevice(1, 1);
    Kept kept;
    cycle().recording().addConsumer(kept);
    start();
    pass();
    // The second pass gets no reply, yet the consumer is still told: with an empty line, hasValue
    // false and T at NO_VALUE. The third pass comes after removal and is not seen, which leaves
    // two entries.
    m_exchanges.scripts[0].signal = ExchangeStatus::NoReply;
    pass();
    cycle().recording().removeConsumer(kept);
    pass();

    ASSERT_EQ(kept.passes.size(), 2u);
    EXPECT_EQ(kept.passes[0].line, cycle().dataLines().line(0));
    EXPECT_TRUE(kept.passes[0].hasValue);
    EXPECT_FLOAT_EQ(kept.passes[0].signal, 20.5f);
    EXPECT_TRUE(kept.passes[1].line.isEmpty());
    EXPECT_FALSE(kept.passes[1].hasValue);
    EXPECT_EQ(kept.passes[1].signal, NO_VALUE);
}

TEST_F(PassRecordingTest, passWithoutValueAddsNoLineAndCountsUnansweredPasses)
{
    settings().set(core::SettingKey::FailedPollLimit, 3);
    addDevice(1, 1);
    // The device answers, but with nothing but out-of-range readings.
    m_exchanges.scripts[0].signalValues = {32000};
    m_exchanges.scripts[0].setpoints = {32000};
    start();
    QStringList panel1;
    QObject::connect(&cycle(), &PollingCycle::statusChanged,
                     [&panel1](core::StatusKind kind, const QString& text) {
                         if (kind == core::StatusKind::RecordCount)
                             panel1.append(text);
                     });
    for (int i = 0; i < 6; ++i)
        pass();
    EXPECT_EQ(cycle().dataLines().count(), 0);
    const QString prefix = QStringLiteral(" Не отвечают или обрыв каналов ");
    // The counter starts again once it exceeds the failed-attempt limit.
    EXPECT_EQ(panel1, QStringList({prefix + "2", prefix + "3", prefix + "4", prefix + "2"}));
    // From the second pass on every row shows no answer.
    EXPECT_EQ(cycle().rows().rows().at(0).signal, SensorListRows::kNoSignal);

    // One in-range reading adds a line, resets the counter to 0 and turns the panel text into the
    // record total.
    m_exchanges.scripts[0].signalValues = {205};
    pass();
    EXPECT_EQ(cycle().dataLines().count(), 1);
    EXPECT_EQ(cycle().noValueCounter(), 0);
    EXPECT_TRUE(panel1.last().startsWith(QStringLiteral(" Всего 1 записей ( ")));
}

// After the stop, the cycle is restarted with WriteDataFiles off; the caption then reports no
// writing and the pass adds no data line.
TEST_F(PassRecordingTest, captionTellsWhetherTheFileIsWritten)
{
    addDevice(1, 1);
    start();
    EXPECT_EQ(cycle().status().caption, (FileCaption{true, cycle().baseName()}));
    cycle().stop();
    settings().set(core::SettingKey::WriteDataFiles, false);
    start();
    pass();
    EXPECT_FALSE(cycle().status().caption.writing);
    EXPECT_EQ(cycle().dataLines().count(), 0);
}

} // namespace
} // namespace vostrand::acquisition
