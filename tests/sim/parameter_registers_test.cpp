/*
 * Checks the per-channel parameter registers of a simulated regulator built from command-line
 * keys, read and written one register at a time through functions 03 and 06. Channels are pages
 * 0x0400 apart, each with its own copy of the settings. Absent and read-only registers named on
 * the command line refuse on every page. A countdown timer runs on the simulated seconds passed
 * with each request.
 */
#include "sim/instrument_model.h"
#include "sim/sim_command_line.h"
#include "sim_requests.h"

#include <gtest/gtest.h>

namespace vostrand::sim {
namespace {

using testing::pdu;

InstrumentModel regulator(const QString& keys)
{
    QString error;
    const auto config = SimCommandLine::parseDevice(QStringLiteral("7:2:") + keys, error);
    EXPECT_TRUE(config) << error.toStdString();
    // A failed parse is recorded by the expectation, and a model with a default configuration is
    // still returned so the test can go on.
    return InstrumentModel(config.value_or(InstrumentConfig{}));
}

// The register's value, or −code for an exception.
int readOne(InstrumentModel& model, quint16 address, double seconds = 0.0)
{
    const QByteArray reply = model.handlePdu(pdu(0x03, {address, 1}), seconds);
    if (static_cast<quint8>(reply[0]) & 0x80)
        return -reply[1];
    // The register's value comes high byte first.
    return (static_cast<quint8>(reply[2]) << 8) | static_cast<quint8>(reply[3]);
}

bool writeOne(InstrumentModel& model, quint16 address, quint16 value, double seconds = 0.0)
{
    const QByteArray reply = model.handlePdu(pdu(0x06, {address, value}), seconds);
    return !(static_cast<quint8>(reply[0]) & 0x80);
}

TEST(ParameterRegisters, holdPlausibleSettingsPerChannelAndKeepWrites)
{
    InstrumentModel model = regulator(QStringLiteral("model=Печь"));
    EXPECT_EQ(readOne(model, 0x0182), 200) << "Kp 20.0";
    EXPECT_EQ(readOne(model, 0x018A), 8) << "PWM period 10 s";
    EXPECT_EQ(readOne(model, 0x01B0), 0) << "channel 1 a thermocouple";
    EXPECT_EQ(readOne(model, 0x05B0), 1) << "channel 2 a resistance thermometer";
    EXPECT_EQ(readOne(model, 0x0205), 5) << "archive period";
    EXPECT_EQ(readOne(model, 0x0208), 0) << "extra output";
    EXPECT_TRUE(writeOne(model, 0x0586, 2));
    EXPECT_EQ(readOne(model, 0x0586), 2);
    // Channel 2's copy at 0x0586 changed, while channel 1's at 0x0186 did not.
    EXPECT_EQ(readOne(model, 0x0186), 0) << "channels keep their own copies";
}

TEST(ParameterRegisters, absentAndReadOnlyRegistersRefuseOnEveryChannel)
{
    InstrumentModel model = regulator(QStringLiteral("absent=0x18A/0x1B5,read-only=0x215"));
    for (const quint16 page : {quint16{0}, quint16{0x0400}}) {
        // An absent register gives exception code 2 on both pages.
        EXPECT_EQ(readOne(model, 0x018A + page), -2);
        EXPECT_FALSE(writeOne(model, 0x01B5 + page, 1000));
        // A read-only register can still be read, and its value differs per channel: 1 on the
        // first page, 5 on the second.
        EXPECT_EQ(readOne(model, 0x0215 + page), page ? 5 : 1);
        EXPECT_FALSE(writeOne(model, 0x0215 + page, 0));
    }
    QString error;
    // A register outside the first page cannot be named absent.
    EXPECT_FALSE(SimCommandLine::parseDevice(QStringLiteral("7:2:absent=0x400"), error));
}

TEST(ParameterRegisters, aCountdownTimerCountsInSimulatedSeconds)
{
    InstrumentModel model = regulator({});
    // 20:00:00, low word first.
    ASSERT_TRUE(writeOne(model, 0x0201, 6464));
    ASSERT_TRUE(writeOne(model, 0x0202, 1));
    // The timer starts at 100 s, so 30.5 s later the remaining time reads 71970.
    ASSERT_TRUE(writeOne(model, 0x020C, 1, 100.0));
    EXPECT_EQ(readOne(model, 0x0206, 100.0) + 65536 * readOne(model, 0x0207, 100.0), 72000);
    EXPECT_EQ(readOne(model, 0x0206, 130.5) + 65536 * readOne(model, 0x0207, 130.5), 71970);
    // Stopped at 200 s after 100 s of running, the timer holds 71900.
    ASSERT_TRUE(writeOne(model, 0x020C, 0, 200.0));
    EXPECT_EQ(readOne(model, 0x0206, 900.0) + 65536 * readOne(model, 0x0207, 900.0), 71900)
        << "a stopped timer keeps its remaining time";
    EXPECT_EQ(readOne(model, 0x0206, 1e6) + 65536 * readOne(model, 0x0207, 1e6), 71900);
    ASSERT_TRUE(writeOne(model, 0x020C, 1, 1000.0));
    // Restarted at 1000 s, far more than 71900 s have passed by 1e6 s, and the count stops at 0
    // instead of wrapping.
    EXPECT_EQ(readOne(model, 0x0206, 1e6), 0) << "a finished countdown stays at 0";
}

} // namespace
} // namespace vostrand::sim
