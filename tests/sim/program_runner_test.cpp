/*
 * Runs a stored ramp, hold and stop program on the simulated regulator. It checks the status
 * words, pausing and resuming, stopping, and which registers refuse writes. Programs are written
 * through the window at P, started through the run register at kRun, and watched through seven
 * status words at kStatus. Each channel's copy of these sits kPage higher. Every call passes its
 * own time in real seconds, and with time-scale=60 each second counts as one simulated minute.
 */
#include "sim/instrument_model.h"
#include "sim/sim_command_line.h"

#include <array>
#include <gtest/gtest.h>

namespace vostrand::sim {
namespace {

constexpr quint16 P = 0x0160;
constexpr quint16 kRun = 0x0180;
constexpr quint16 kStatus = 0x0221;
constexpr quint16 kPage = 0x0400;

// Two channels; a simulated minute passes each second.
InstrumentModel regulator()
{
    QString error;
    const auto config = SimCommandLine::parseDevice(
        QStringLiteral("7:2:regtype=3,config=0xE019,time-scale=60"), error);
    EXPECT_TRUE(config) << error.toStdString();
    return InstrumentModel(config.value_or(InstrumentConfig{}));
}

// Program 1 (index 0), both channels: ramp to 50.0 °C at 600 °C/h (3 min from 20.0 °C), hold 10
// min, stop.
void storeRampHoldStop(InstrumentModel& model)
{
    // Each step is a type, a first field and a second field: a ramp at 6000 toward 500, a hold of
    // 10 at 500, then a stop. With one decimal, 6000 is 600.0 °C/h and 500 is 50.0 °C.
    const std::array<std::array<quint16, 3>, 3> steps{{{0, 6000, 500}, {1, 10, 500}, {3, 0, 0}}};
    // Selects program index 0 first, so the step selections and field writes below go to that
    // program.
    ASSERT_TRUE(model.writeRegister(P, 0, 0.0));
    for (quint16 step = 0; step < steps.size(); ++step) {
        // Selects the step before writing its fields. Step types are written once, while rate and
        // setpoint are also written on the second channel's page.
        ASSERT_TRUE(model.writeRegister(P + 1, step, 0.0));
        for (quint16 field = 0; field < 3; ++field)
            ASSERT_TRUE(model.writeRegister(P + 2 + field, steps[step][field], 0.0));
        // The second channel's own rate and setpoint.
        for (quint16 field = 1; field < 3; ++field)
            ASSERT_TRUE(model.writeRegister(P + 2 + field + kPage, steps[step][field], 0.0));
    }
}

// Reads a channel's seven status words at the given time, each cast to signed 16-bit. By the
// checks below, word 1 is the step, word 2 the step type, word 3 the minutes left in a hold, word
// 4 the rate, word 5 the computed setpoint and word 6 the step's target.
std::array<int, 7> status(InstrumentModel& model, double seconds, int channel = 0)
{
    std::array<int, 7> words{};
    for (int offset = 0; offset < 7; ++offset)
        words[std::size_t(offset)] = static_cast<qint16>(
            model.readRegister(quint16(kStatus + offset + kPage * channel), seconds).value());
    return words;
}

// Reads one register at the given time as a signed 16-bit value.
int word(InstrumentModel& model, quint16 address, double seconds)
{
    return static_cast<qint16>(model.readRegister(address, seconds).value());
}

TEST(ProgramRunner, runsRampHoldStopInScaledTimeWithPauseAndResume)
{
    InstrumentModel model = regulator();
    storeRampHoldStop(model);
    // Both registers are set to 0 before the run. 0x017B takes a program index, limited to 0..19
    // as the last test shows.
    ASSERT_TRUE(model.writeRegister(0x017B, 0, 0.0));
    ASSERT_TRUE(model.writeRegister(0x017C, 0, 0.0));
    // Writing 1 to the first channel's run register starts that channel only.
    ASSERT_TRUE(model.writeRegister(kRun, 1, 0.0));

    // A minute into the ramp: the computed setpoint has climbed 10 °C, the furnace lags.
    EXPECT_EQ(status(model, 1.0), (std::array<int, 7>{0, 0, 0, 0, 6000, 300, 500}));
    // One minute at 600 °C/h is 10 °C, so the setpoint reads 300 (30.0, up from 20.0). The
    // measured value at 0x0170 trails it, between 20.0 and 30.0.
    const int rising = word(model, 0x0170, 1.0);
    EXPECT_GT(rising, 200);
    EXPECT_LT(rising, 300);
    // 0x0172 is positive while the program runs and 0 once it has stopped.
    EXPECT_GT(word(model, 0x0172, 1.0), 0);

    // Four minutes: a minute into the hold, nine left.
    EXPECT_EQ(status(model, 4.0), (std::array<int, 7>{0, 1, 1, 9, 0, 500, 500}));
    // Writing 2 pauses at 4 s. From 4 s to 10 s no hold time passes, so 9 minutes still remain at
    // the resume (writing 1) at 10 s, and 8 remain at 11 s.
    ASSERT_TRUE(model.writeRegister(kRun, 2, 4.0));
    EXPECT_EQ(word(model, kRun, 10.0), 2);
    EXPECT_EQ(status(model, 10.0)[3], 9) << "a paused hold does not count down";
    ASSERT_TRUE(model.writeRegister(kRun, 1, 10.0));
    EXPECT_EQ(word(model, kRun, 11.0), 1);
    EXPECT_EQ(status(model, 11.0)[3], 8);

    // The hold ends nine minutes after the resume, the furnace at its setpoint; the stop
    // step stops the channel.
    EXPECT_NEAR(word(model, 0x0170, 19.0), 500, 5);
    EXPECT_EQ(word(model, kRun, 20.0), 0);
    EXPECT_EQ(status(model, 20.0)[2], 3);
    EXPECT_EQ(word(model, 0x0172, 20.0), 0);
    // The other channel never ran.
    EXPECT_EQ(word(model, kRun + kPage, 20.0), 0);
}

TEST(ProgramRunner, stopEndsAtOnceAndMeasuredRegistersRefuseWrites)
{
    InstrumentModel model = regulator();
    storeRampHoldStop(model);
    // Starts the second channel alone through its paged run register.
    ASSERT_TRUE(model.writeRegister(kRun + kPage, 1, 0.0));
    EXPECT_EQ(word(model, kRun + kPage, 0.5), 1);
    // Stopping at 0.5 s freezes the computed setpoint, so a second later it reads the same.
    ASSERT_TRUE(model.writeRegister(kRun + kPage, 0, 0.5));
    const int setpoint = status(model, 0.5, 1)[5];
    EXPECT_EQ(status(model, 1.5, 1)[5], setpoint) << "a stopped program holds its setpoint";
    // Run value 3 is outside 0..2, the status words and 0x0170 are read-only, and program 20 is
    // past the 20 programs, so all four writes fail.
    EXPECT_FALSE(model.writeRegister(kRun, 3, 0.0));
    EXPECT_FALSE(model.writeRegister(kStatus, 1, 0.0));
    EXPECT_FALSE(model.writeRegister(0x0170, 1, 0.0));
    EXPECT_FALSE(model.writeRegister(0x017B, 20, 0.0)) << "20 programs: 0..19";
}

TEST(ProgramRunner, timeScaleIsAPositiveWholeNumber)
{
    QString error;
    // A scale of zero and a non-numeric scale are refused. 600 is kept as a double, meaning ten
    // simulated minutes per real second.
    EXPECT_FALSE(SimCommandLine::parseDevice(QStringLiteral("7:1:regtype=3,time-scale=0"), error));
    EXPECT_FALSE(SimCommandLine::parseDevice(QStringLiteral("7:1:regtype=3,time-scale=x"), error));
    const auto config =
        SimCommandLine::parseDevice(QStringLiteral("7:1:regtype=3,time-scale=600"), error);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->programTimeScale, 600.0);
}

} // namespace
} // namespace vostrand::sim
