/*
 * Checks writing a setpoint or alarm type into one channel of an instrument. First come the plain
 * conversions: a value to its raw register, typed text to a number, the preset text, and choosing
 * the target channel from the device and sensor tables. Then real read and write jobs run on a Bus
 * against a simulated two-channel regulator over every link in kEveryLink, each job stepped by
 * hand until it ends and leaving its outcome in the shared m_result. The last tests cover a silent
 * address, a register the device refuses, and a serial port that cannot open.
 */
#include "acquisition/alarm_type.h"
#include "acquisition/channel_register_jobs.h"
#include "acquisition/setpoint_write.h"
#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "simulated_lines.h"
#include "station_builder.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace vostrand::acquisition {
namespace {

using namespace std::chrono_literals;
using testing_support::SimulatedLines;

// Only kRegulator exists in the simulator, so requests to kAbsent go unanswered.
constexpr int kRegulator = 6;
constexpr int kAbsent = 9;

TEST(SetpointWrite, rawValueIsTheValueOverTheScaleAndMustFitTheRegister)
{
    struct Case
    {
        double value;
        float mas;
        std::optional<quint16> raw;
    };
    // The raw value is the value over the scale: 123.4 / 0.1 is 1234, and -5.5 / 0.1 is -55 held
    // as 16 bits. 32767 is refused as the no-setpoint value, 50000 and -32769 lie outside the
    // signed register range, and a zero scale gives nothing.
    for (const Case c : {Case{123.4, 0.1f, 1234}, Case{-5.5, 0.1f, static_cast<quint16>(-55)},
                         Case{12.0, 1.0f, 12}, Case{0.26, 0.01f, 26},
                         Case{32767.0, 1.0f, std::nullopt}, // "no setpoint"
                         Case{5000.0, 0.1f, std::nullopt},  // 50000 would wrap round
                         Case{-3276.9, 0.1f, std::nullopt}, Case{10.0, 0.0f, std::nullopt}})
        EXPECT_EQ(SetpointWrite::rawFor(c.value, c.mas), c.raw) << c.value << " / " << c.mas;
}

TEST(SetpointWrite, typedTextReadsEitherSeparatorAndUnreadableMeansNoSetpoint)
{
    // Blanks are trimmed and either separator is read. Text that is not one number, including
    // "1,2,3" and "inf", gives NO_VALUE.
    EXPECT_DOUBLE_EQ(SetpointWrite::parseTyped(u" 12,5 "), 12.5);
    EXPECT_DOUBLE_EQ(SetpointWrite::parseTyped(u"-3.25"), -3.25);
    for (const char16_t* unreadable : {u"не отвечает", u"", u"1,2,3", u"inf"})
        EXPECT_EQ(SetpointWrite::parseTyped(unreadable), double(core::NO_VALUE))
            << QString::fromUtf16(unreadable).toStdString();
}

TEST(SetpointWrite, presetIsTheReadValueOrTheNoAnswerText)
{
    const comm::ValueTextFormat format{1, 5, QLatin1Char(',')};
    ChannelRegisterResult read;
    read.status = core::ExchangeStatus::Good;
    // The register holds -125 as 16 bits; valueOf reads it as signed, so at scale 0.1 it gives
    // -12.5, shown with a comma.
    read.value = static_cast<quint16>(-125);
    const auto value = SetpointWrite::valueOf(read, 0.1f);
    ASSERT_TRUE(value);
    EXPECT_EQ(SetpointWrite::presetText(value, format, QStringLiteral("не отвечает")),
              QStringLiteral("-12,5"));
    // The no-setpoint raw value gives no value, and the preset falls back to the no-answer text.
    read.value = core::kNoValueRaw;
    EXPECT_FALSE(SetpointWrite::valueOf(read, 0.1f)) << "32767 is no setpoint";
    EXPECT_EQ(SetpointWrite::presetText(std::nullopt, format, QStringLiteral("не отвечает")),
              QStringLiteral("не отвечает"));
}

TEST(ChannelTarget, onlyAChannelOfARealDeviceCanBeAsked)
{
    core::DeviceTable devices;
    core::DeviceRecord device;
    device.NetAdress = QStringLiteral("0A");
    device.Port = QStringLiteral("/dev/ttyS1");
    device.BaudRate = QStringLiteral("19200");
    ASSERT_TRUE(devices.append(device));
    core::DeviceRecord math;
    math.NetAdress = QStringLiteral("FF");
    ASSERT_TRUE(devices.append(math));

    core::SensorTable sensors;
    core::SensorRecord channel;
    channel.Adr = QStringLiteral("0A");
    channel.Can = 1;
    channel.Ind = 0;
    channel.Name = QStringLiteral("Печь");
    ASSERT_TRUE(sensors.append(channel));
    core::SensorRecord formula = channel;
    formula.Adr = QStringLiteral("FF");
    formula.Ind = 1;
    ASSERT_TRUE(sensors.append(formula));
    core::SensorRecord orphan = channel;
    orphan.Ind = std::nullopt;
    ASSERT_TRUE(sensors.append(orphan));

    // Only row 0 points at a real device row. The formula row on "FF", the row with no Ind and row
    // 3 past the table all give no target.
    const auto target = ChannelTarget::of(devices, sensors, 0);
    ASSERT_TRUE(target);
    // The channel is zero-based here, while the caption shows it one-based as "0A.2".
    EXPECT_EQ(target->channel, 1);
    // The baud rate is read from the device's text field as a number.
    EXPECT_EQ(target->serial, (comm::SerialEndpoint{QStringLiteral("/dev/ttyS1"), 19200}));
    EXPECT_EQ(SetpointWrite::caption(*target, QStringLiteral("Уставка")),
              QStringLiteral(" Уставка 0A.2 - Печь"));
    EXPECT_FALSE(ChannelTarget::of(devices, sensors, 1)) << "formula channel";
    EXPECT_FALSE(ChannelTarget::of(devices, sensors, 2)) << "no device";
    EXPECT_FALSE(ChannelTarget::of(devices, sensors, 3)) << "out of range";
}

// The simulator on loopback TCP in the three framings and on a pty; the Bus runs the jobs on
// the test thread, as the acquisition thread would.
class SetpointOnSimulator : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    // Two channels with setpoints 350.0 and 20.0 at one decimal, so channel 1's register holds
    // 3500.
    static sim::InstrumentConfig regulator()
    {
        sim::InstrumentConfig made;
        made.address = kRegulator;
        made.model = QStringLiteral("ТРМ");
        for (const double setpoint : {350.0, 20.0}) {
            sim::ChannelConfig channel;
            channel.decimals = 1;
            channel.setpoint = setpoint;
            made.channels.push_back(channel);
        }
        return made;
    }

    // The test stops if the simulated lines failed to start or the helper library is missing;
    // otherwise the bus is set up on those lines.
    void SetUp() override
    {
        ASSERT_FALSE(m_lines.error()) << m_lines.error()->toStdString();
        ASSERT_TRUE(m_lines.libraryLoaded()) << "the helper library is built with this suite";
        m_lines.configure(m_bus);
    }

    // A device on the given link with one sensor on `channel`.
    ChannelTarget target(bool serial, core::LinkProtocol protocol, int address = kRegulator,
                         int channel = 0)
    {
        // Fresh tables are built on each call, and the one sensor's Ind 0 is the only device row.
        // The result of ChannelTarget::of is dereferenced unchecked, so the arguments must give a
        // real channel.
        core::DeviceTable devices;
        testing_support::DeviceBuilder device(
            QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper(), 2);
        if (serial)
            device.onSerial(m_lines.linePath(), 115200, protocol);
        else
            device.overTcp(QStringLiteral("127.0.0.1"),
                           m_lines.port(SimulatedLines::framingOf(protocol)), protocol);
        EXPECT_TRUE(devices.append(device));
        core::SensorTable sensors;
        core::SensorRecord sensor;
        sensor.Adr = device.record().NetAdress;
        sensor.Can = static_cast<qint16>(channel);
        sensor.Ind = 0;
        EXPECT_TRUE(sensors.append(sensor));
        return *ChannelTarget::of(devices, sensors, 0);
    }

    ChannelRegisterResult run(const std::shared_ptr<comm::BusJob>& job)
    {
        // runNextStep keeps returning true while the job has steps left, so the whole exchange
        // runs on this thread. The outcome is then read from m_result, which the job fills.
        while (job->runNextStep(m_bus)) {
        }
        return *m_result;
    }

    ChannelRegisterResult read(const ChannelTarget& t, quint16 base)
    {
        return run(ChannelRegisterJobs::read(t, base, m_result));
    }

    ChannelRegisterResult write(const ChannelTarget& t, quint16 base, quint16 value)
    {
        return run(ChannelRegisterJobs::write(t, base, value, m_result));
    }

    // Reads kRegulator's register straight from the model, bypassing the bus; an absent register
    // reads as 0.
    quint16 simulatorRegister(int address)
    {
        quint16 value = 0;
        m_lines.simulator().withInstrument(kRegulator, [&](sim::InstrumentModel& model) {
            value = model.readRegister(static_cast<quint16>(address), 0.0).value_or(0);
        });
        return value;
    }

    SimulatedLines m_lines{{regulator()}};
    comm::Bus m_bus{std::make_unique<comm::SerialTransport>(),
                    std::make_unique<comm::TcpTransport>()};
    // Shared with each job, so the outcome stays readable after the job is gone.
    std::shared_ptr<ChannelRegisterResult> m_result = std::make_shared<ChannelRegisterResult>();
};

using testing_support::LinkCase;

class SetpointOverLink : public SetpointOnSimulator, public ::testing::WithParamInterface<LinkCase>
{};

TEST_P(SetpointOverLink, readsTheSetpointThenWritesTheNewOneIntoTheChannel)
{
    // The second channel is used, so the write must land in that channel's register and leave
    // channel 1's unchanged.
    const ChannelTarget second = target(GetParam().serial, GetParam().protocol, kRegulator, 1);
    const quint16 base = SetpointWrite::registerBase(second);
    const auto current = SetpointWrite::valueOf(read(second, base), second.mas);
    ASSERT_TRUE(current);
    // 20.0 is the setpoint the regulator was configured with for channel 2.
    EXPECT_NEAR(*current, 20.0, 1e-4);

    const auto raw = SetpointWrite::rawFor(-12.5, second.mas);
    ASSERT_TRUE(raw);
    const ChannelRegisterResult written = write(second, base, *raw);
    ASSERT_TRUE(written.good()) << core::toCode(written.status);
    // The value the write returns is converted back through the same scale before it is compared.
    EXPECT_NEAR(SetpointWrite::valueOfRaw(*written.value, second.mas), -12.5, 1e-4);
    EXPECT_EQ(simulatorRegister(0x0400 + 0x0173), *raw) << "channel 2's page";
    // 3500 is the configured 350.0 at one decimal.
    EXPECT_EQ(simulatorRegister(0x0173), 3500) << "channel 1 keeps its setpoint";
    EXPECT_NEAR(*SetpointWrite::valueOf(read(second, base), second.mas), -12.5, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Links, SetpointOverLink, ::testing::ValuesIn(testing_support::kEveryLink),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(SetpointOnSimulator, silentDeviceGivesNoSetpointAndTheWriteFails)
{
    // Address 9 has no instrument, so the read gets NoReply and gives no setpoint.
    const ChannelTarget absent = target(false, core::LinkProtocol::ModbusRtu, kAbsent);
    const ChannelRegisterResult readBack = read(absent, SetpointWrite::registerBase(absent));
    EXPECT_EQ(readBack.status, core::ExchangeStatus::NoReply);
    EXPECT_FALSE(SetpointWrite::valueOf(readBack, absent.mas));
    EXPECT_FALSE(write(absent, SetpointWrite::registerBase(absent), 100).good());
}

TEST_F(SetpointOnSimulator, deviceRefusingTheRegisterIsAnExceptionNotASuccess)
{
    // Channel 3 of a two-channel instrument: the register does not exist.
    const ChannelTarget missing = target(false, core::LinkProtocol::ModbusTcp, kRegulator, 2);
    const ChannelRegisterResult written = write(missing, SetpointWrite::registerBase(missing), 5);
    EXPECT_FALSE(written.good());
    EXPECT_TRUE(written.exception);
    EXPECT_EQ(written.status, core::ExchangeStatus::Exception);
}

TEST_F(SetpointOnSimulator, serialPortThatCannotOpenSendsNothing)
{
    ChannelTarget lost = target(true, core::LinkProtocol::ModbusRtu);
    // The altered name matches no port, so opening fails and the result is flagged
    // portUnavailable.
    lost.serial->portName = m_lines.linePath() + QStringLiteral("-missing");
    const ChannelRegisterResult result = read(lost, SetpointWrite::registerBase(lost));
    EXPECT_TRUE(result.portUnavailable);
    EXPECT_FALSE(result.good());
}

TEST_F(SetpointOnSimulator, alarmTypeIsReadAndWrittenInItsRegister)
{
    const ChannelTarget first = target(false, core::LinkProtocol::ModbusRtu);
    const quint16 base = AlarmType::registerBase(first);
    const auto before = AlarmType::choiceOf(read(first, base));
    ASSERT_TRUE(before);
    // The write must change the register, or reading back 2 would prove nothing.
    ASSERT_NE(*before, 2) << "the write must change what the register holds";
    const ChannelRegisterResult written = write(first, base, 2);
    // With an empty text table, choice 2 shows the built-in text; a failed write to the absent
    // device shows " ? ".
    EXPECT_EQ(AlarmType::columnText(written, 2, core::TextTable()),
              QStringLiteral("T<SP переохлаждение"));
    EXPECT_EQ(AlarmType::choiceOf(read(first, base)), 2);

    const ChannelTarget absent = target(false, core::LinkProtocol::ModbusRtu, kAbsent);
    EXPECT_FALSE(AlarmType::choiceOf(read(absent, base)));
    EXPECT_EQ(AlarmType::columnText(write(absent, base, 1), 1, core::TextTable()),
              QStringLiteral(" ? "));
}

} // namespace
} // namespace vostrand::acquisition
