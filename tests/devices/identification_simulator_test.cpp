/*
 * Runs device identification against a simulator that serves two instruments: one with descriptors
 * and a configuration word, one without, plus an address that never answers. The fixture builds
 * the simulated lines from instruments() and connects the test-thread Bus to them in SetUp. It
 * then builds TCP or serial requests, which identify() runs through DeviceIdentification.
 * Parameterised tests repeat the core cases on every link. The remaining tests drive the job step
 * by step, run it on a separate bus thread, or go on to add the device to a Station through a
 * parameter file or a URI.
 */
#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/modbus_exchanges.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/text_codec.h"
#include "devices/device_add_texts.h"
#include "devices/device_addition.h"
#include "devices/device_identification.h"
#include "devices/device_parameter_file.h"
#include "devices/device_table_edits.h"
#include "devices/device_uri.h"
#include "simulated_lines.h"
#include "test_application.h"

#include <atomic>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

namespace vostrand::devices {
namespace {

using namespace std::chrono_literals;
using testing_support::SimulatedLines;

constexpr int kDescribed = 5; // descriptors, valid configuration word
constexpr int kPlain = 7;     // neither
// No instrument is configured at this address, so requests to it get no reply and identification
// reports NoAnswer.
constexpr int kAbsent = 9;

// Builds a channel whose value stays at 12.0; the decimals count comes back as the descriptor
// scale, so 2 decimals is expected as 0.01f and 0 as 1.0f.
sim::ChannelConfig channel(int unitCode, int dataType, int decimals)
{
    sim::ChannelConfig config;
    config.unitCode = unitCode;
    config.dataType = dataType;
    config.decimals = decimals;
    config.shape = sim::ValueShape(sim::ValueShape::Kind::Constant, 12.0);
    return config;
}

// The simulator on loopback TCP in the three framings and on a pty, and a Bus on the test
// thread (exchanges block it, the simulator answers from its own thread).
class IdentificationOnSimulator : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    // The two instruments differ in what identification can read. The first reports descriptor
    // support and a configuration word, so it yields two descriptors and a non-default layout. The
    // second reports no descriptor support and has four identical channels, so its result keeps
    // the defaults.
    static std::vector<sim::InstrumentConfig> instruments()
    {
        sim::InstrumentConfig described;
        described.address = kDescribed;
        described.model = QStringLiteral("ТРМ-Lumirex ВИТ");
        described.channels = {channel(3, 1, 2), channel(0, 16, 0)};
        described.configurationWord = 0x8003;
        described.descriptorSupport = 0xF000;
        sim::InstrumentConfig plain;
        plain.address = kPlain;
        plain.model = QStringLiteral("TM");
        plain.channels = {channel(5, 1, 1), channel(5, 1, 1), channel(5, 1, 1), channel(5, 1, 1)};
        plain.configurationWord = 0x7FFF;
        plain.descriptorSupport = 0x0000;
        return {described, plain};
    }

    // m_lines.configure is reached only once the folder is valid, the lines report no error and
    // the helper library is loaded; a failed ASSERT returns from SetUp before it.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_FALSE(m_lines.error()) << m_lines.error()->toStdString();
        ASSERT_TRUE(m_lines.libraryLoaded()) << "the helper library is built with this suite";
        m_lines.configure(m_bus);
    }

    quint16 tcpPort(SimulatedLines::TcpFraming framing) const { return m_lines.port(framing); }

    DeviceRequest tcpRequest(int address, core::LinkProtocol protocol) const
    {
        DeviceRequest request;
        request.link = DeviceLink::Tcp;
        request.address = address;
        request.protocol = protocol;
        // framingOf picks the simulator listener whose framing matches the protocol, so each
        // protocol reaches its own loopback port.
        request.tcp = {QStringLiteral("127.0.0.1"), tcpPort(SimulatedLines::framingOf(protocol))};
        return request;
    }

    DeviceRequest serialRequest(int address, core::LinkProtocol protocol) const
    {
        DeviceRequest request;
        request.link = DeviceLink::Serial;
        request.address = address;
        request.protocol = protocol;
        // Serial requests use the simulator's pty path at 115200 baud.
        request.serial = {m_lines.linePath(), 115200};
        return request;
    }

    // Runs the whole sequence synchronously on the test thread's Bus; the simulator answers from
    // its own thread, so the blocking exchanges still get replies.
    IdentificationResult identify(const DeviceRequest& request)
    {
        DeviceIdentification identification(request, 32000);
        return identification.run(m_bus);
    }

    QTemporaryDir m_folder;
    SimulatedLines m_lines{instruments()};
    // Members are destroyed in reverse order, so the Bus is torn down before the simulated lines
    // and the temporary folder.
    comm::Bus m_bus{std::make_unique<comm::SerialTransport>(),
                    std::make_unique<comm::TcpTransport>()};
};

using testing_support::LinkCase;

class IdentificationOverLink : public IdentificationOnSimulator,
                               public ::testing::WithParamInterface<LinkCase>
{
protected:
    // The parameter chooses the transport: serial cases go over the pty, the others over loopback
    // TCP with the same protocol.
    DeviceRequest request(int address) const
    {
        return GetParam().serial ? serialRequest(address, GetParam().protocol)
                                 : tcpRequest(address, GetParam().protocol);
    }
};

TEST_P(IdentificationOverLink, readsChannelsModelDescriptorsAndConfiguration)
{
    const IdentificationResult result = identify(request(kDescribed));
    ASSERT_EQ(result.outcome, IdentificationOutcome::Identified);
    EXPECT_EQ(result.channelCount, 2);
    EXPECT_EQ(result.model, QStringLiteral("ТРМ-Lumirex ВИТ"));
    EXPECT_TRUE(result.descriptorSupport);
    EXPECT_EQ(result.configurationWord, 0x8003);
    EXPECT_EQ(result.layout, (RegulatorLayout{0, 80, 0, 0, 0}));
    ASSERT_EQ(result.descriptors.size(), 2u);
    // Descriptors follow the channel configs: channel(3, 1, 2) gives index 0, unit code 3, data
    // type 1 and scale 0.01 from two decimals; channel(0, 16, 0) gives scale 1.0.
    EXPECT_EQ(result.descriptors[0], (ChannelDescriptor{0, 3, 1, 0.01f}));
    EXPECT_EQ(result.descriptors[1], (ChannelDescriptor{1, 0, 16, 1.0f}));
    EXPECT_FALSE(m_bus.identificationProtocol()) << "identification mode ends with the sequence";
}

TEST_P(IdentificationOverLink, deviceWithoutDescriptorsKeepsTheDefaults)
{
    const IdentificationResult result = identify(request(kPlain));
    ASSERT_EQ(result.outcome, IdentificationOutcome::Identified);
    EXPECT_EQ(result.channelCount, 4);
    EXPECT_EQ(result.model, QStringLiteral("TM"));
    EXPECT_FALSE(result.descriptorSupport);
    // With descriptor support 0x0000 the descriptor stage reads nothing, so the list stays empty
    // and the layout equals a default-constructed one.
    EXPECT_TRUE(result.descriptors.empty());
    EXPECT_EQ(result.layout, RegulatorLayout{});
}

TEST_P(IdentificationOverLink, silentAddressDoesNotAnswer)
{
    const IdentificationResult result = identify(request(kAbsent));
    EXPECT_EQ(result.outcome, IdentificationOutcome::NoAnswer);
    EXPECT_FALSE(result.model);
}

// The third argument names each instantiation after the LinkCase name, so a failure shows which
// link and framing broke.
INSTANTIATE_TEST_SUITE_P(Links, IdentificationOverLink,
                         ::testing::ValuesIn(testing_support::kEveryLink),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The maker's protocol runs over the serial line only; its reply gives the channel count but no
// model, descriptors or layout.
TEST_F(IdentificationOnSimulator, makersProtocolCountsChannelsFromTheReply)
{
    const IdentificationResult result =
        identify(serialRequest(kDescribed, core::LinkProtocol::Maker));
    ASSERT_EQ(result.outcome, IdentificationOutcome::Identified);
    EXPECT_EQ(result.channelCount, 2);
    EXPECT_FALSE(result.model) << "the record takes No_name";
    EXPECT_FALSE(result.descriptorSupport);
    EXPECT_EQ(result.layout, RegulatorLayout{});

    EXPECT_EQ(identify(serialRequest(kAbsent, core::LinkProtocol::Maker)).outcome,
              IdentificationOutcome::NoAnswer);
}

TEST_F(IdentificationOnSimulator, portThatWillNotOpenSendsNothing)
{
    // The port name points into the temporary folder, where nothing was created, so opening fails
    // before anything is sent and identification mode is not left set on the Bus.
    DeviceRequest request = serialRequest(kDescribed, core::LinkProtocol::ModbusRtu);
    request.serial.portName = m_folder.filePath(QStringLiteral("no-such-tty"));
    EXPECT_EQ(identify(request).outcome, IdentificationOutcome::PortUnavailable);
    EXPECT_FALSE(m_bus.identificationProtocol());
}

// TCP cannot carry the maker's protocol, and the expected outcome is NoAnswer rather than a
// separate refusal.
TEST_F(IdentificationOnSimulator, protocolTheLinkCannotCarryIsNoAnswer)
{
    EXPECT_EQ(identify(tcpRequest(kDescribed, core::LinkProtocol::Maker)).outcome,
              IdentificationOutcome::NoAnswer);
}

TEST_F(IdentificationOnSimulator, jobOnTheBusThreadDeliversTheResult)
{
    QThread thread;
    // A second Bus is needed because m_bus lives on the test thread; this one is moved before the
    // thread starts, so submitted work runs there.
    auto bus = std::make_unique<comm::Bus>(std::make_unique<comm::SerialTransport>(),
                                           std::make_unique<comm::TcpTransport>());
    bus->setTiming({300ms, 0ms});
    bus->moveToThread(&thread);
    thread.start();

    auto identification = std::make_shared<DeviceIdentification>(
        serialRequest(kDescribed, core::LinkProtocol::ModbusRtu), 32000);
    const auto job = DeviceIdentification::makeJob(identification);
    // The flags are atomic because the lambdas have no context object: they run on the emitting
    // bus thread while the test thread reads them.
    std::atomic<bool> done{false};
    std::atomic<int> steps{0};
    QObject::connect(job.get(), &comm::BusJob::progress, [&](int, int) { ++steps; });
    QObject::connect(job.get(), &comm::BusJob::finished,
                     [&](comm::BusJob::Outcome) { done = true; });
    bus->submit(job);
    // Polls every 10 ms for at most 10 s; on timeout done stays false, and the ASSERT below fails
    // only after the thread has been stopped.
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QThread::msleep(10);
    // release gives up unique_ptr ownership, so the test thread never deletes the Bus itself.
    bus.release()->deleteLater(); // on its own thread, which owns its port
    thread.quit();
    thread.wait();

    ASSERT_TRUE(done);
    // Each step emits progress once, so the count seen on the bus thread must equal the job's step
    // count.
    EXPECT_EQ(steps, job->stepCount());
    EXPECT_EQ(identification->result().outcome, IdentificationOutcome::Identified);
    EXPECT_EQ(identification->result().descriptors.size(), 2u);
}

// Faults that come and go between stages, as on a noisy line: a model reply that fails its
// check gives no text rather than a garbled one, and descriptors that cannot be read give
// "?" with the channel's own index rather than channel 0 with scale 0.
TEST_F(IdentificationOnSimulator, failedReadsGiveNoGarbage)
{
    auto identification = std::make_shared<DeviceIdentification>(
        tcpRequest(kDescribed, core::LinkProtocol::ModbusRtu), 32000);
    const auto job = DeviceIdentification::makeJob(identification);
    ASSERT_TRUE(job->runNextStep(m_bus)); // link
    ASSERT_TRUE(job->runNextStep(m_bus)); // channel count
    // The checksum fault covers only the model request; its invalid reply must leave the model
    // empty rather than decoded from bad bytes.
    m_lines.simulator().addFault(kDescribed, {sim::FaultKind::BadChecksum});
    ASSERT_TRUE(job->runNextStep(m_bus)); // model
    // Faults are cleared before the support stage so descriptor support reads as true; otherwise
    // the descriptor stage would read nothing.
    m_lines.simulator().clearFaults(kDescribed);
    ASSERT_TRUE(job->runNextStep(m_bus)); // descriptor support, configuration word
    // From here every request draws an exception reply, so each descriptor read fails and is
    // replaced by unknownDescriptor with its own index.
    m_lines.simulator().addFault(kDescribed, {sim::FaultKind::Exception});
    // runNextStep returns false once no steps remain.
    while (job->runNextStep(m_bus)) {
    }

    const IdentificationResult& result = identification->result();
    ASSERT_TRUE(result.identified());
    EXPECT_EQ(result.model, QString());
    ASSERT_TRUE(result.descriptorSupport);
    EXPECT_EQ(result.descriptors,
              (std::vector<ChannelDescriptor>{DeviceIdentification::unknownDescriptor(0),
                                              DeviceIdentification::unknownDescriptor(1)}));
    EXPECT_EQ(result.descriptors[1].units(), QStringLiteral("?"));
}

// A pass between two stages may leave the line on another port and must not find the
// identification mode set; the next stage takes the chosen port again.
TEST_F(IdentificationOnSimulator, stagesSurviveAPassInBetween)
{
    auto identification = std::make_shared<DeviceIdentification>(
        serialRequest(kDescribed, core::LinkProtocol::ModbusAscii), 32000);
    const auto job = DeviceIdentification::makeJob(identification);
    ASSERT_TRUE(job->runNextStep(m_bus));
    ASSERT_TRUE(job->runNextStep(m_bus));
    // After the first two stages, identification mode must already be cleared before control
    // returns to the caller.
    EXPECT_FALSE(m_bus.identificationProtocol());
    // A pass in between switches the Bus to a different port path at 9600 baud; the remaining
    // stages must select the requested pty again.
    m_bus.selectPort({m_folder.filePath(QStringLiteral("other-line")), 9600});
    while (job->runNextStep(m_bus)) {
        EXPECT_FALSE(m_bus.identificationProtocol());
    }
    EXPECT_EQ(identification->result().model, QStringLiteral("ТРМ-Lumirex ВИТ"));
    EXPECT_EQ(identification->result().descriptors.size(), 2u);
    // After the loop the Bus stays on the identified device's port, not on the one the interleaved
    // pass chose.
    EXPECT_EQ(m_bus.serialEndpoint().portName,
              serialRequest(kDescribed, core::LinkProtocol::ModbusAscii).serial.portName);
}

// From the device to the tables: identified over Modbus TCP, added with a device parameter
// file that moves the setpoint block to 0x0130, where the channel count answers.
TEST_F(IdentificationOnSimulator, parameterFileMovesTheSetpointRegister)
{
    // The Station and its data folder both live in the temporary folder, so the parameter file
    // written below is the one addDevice reports.
    core::Station station(m_folder.path());
    station.settings().set(core::SettingKey::DataFolder, m_folder.path());
    const DeviceRequest request = tcpRequest(kDescribed, core::LinkProtocol::ModbusTcp);
    const IdentificationResult result = identify(request);
    ASSERT_TRUE(result.identified());

    // The file path is derived from the identified model; value_or gives an empty name if no model
    // was read.
    const QString path =
        DeviceParameterFile::path(m_folder.path(), result.model.value_or(QString()));
    ASSERT_TRUE(QDir().mkpath(DeviceParameterFile::folder(m_folder.path())));
    // The value 0130 is read as hexadecimal, which the assertion below checks as 0x0130.
    ASSERT_TRUE(core::TextCodec::writeLines(path, {"[Device]", "MSp0030=0130"}).ok);

    // Adding with the identification result applies the file: ParamFromDriver becomes 1 and the
    // register map takes the moved address.
    const AddDeviceResult added = DeviceTableEdits::addDevice(station, request, result, {});
    ASSERT_TRUE(added.added());
    EXPECT_EQ(added.parameterFile, path);
    const core::DeviceRecord& device = station.devices().at(*added.deviceIndex);
    EXPECT_EQ(device.ParamFromDriver, 1);
    EXPECT_EQ(device.Lumirex, 0) << "the file's Device section sets it (default 0)";
    ASSERT_EQ(device.registers.at(core::RegisterMap::MSp0030), 0x0130);

    // A real exchange then reads one register at the moved address; the simulator answers there
    // with the channel count, 2 for this instrument.
    comm::ModbusExchanges exchanges(m_bus, station.devices());
    const comm::BlockReply setpoints = exchanges.ReadRegisterBlock(
        *added.deviceIndex, 1, device.registers.at(core::RegisterMap::MSp0030));
    ASSERT_TRUE(setpoints.good());
    EXPECT_EQ(comm::ModbusCodec::registerValue(setpoints.reply, 0), 2);
}

// The command line's way: a URI, then the whole sequence without questions.
TEST_F(IdentificationOnSimulator, deviceUriIsAddedIdentifiedOrRefused)
{
    core::Station station(m_folder.path());
    station.settings().set(core::SettingKey::DataFolder, m_folder.path());
    const core::Lang lang;
    const DeviceAddTexts messages(lang);
    // Each call parses the URI, runs the full add sequence on the shared Bus and collects the
    // user-facing messages for the outcome.
    const auto add = [&](const QString& uri) {
        const DeviceUriResult parsed = DeviceUri::parse(uri);
        EXPECT_TRUE(parsed.ok()) << parsed.error.toStdString();
        const DeviceAdditionResult result =
            DeviceAddition::run(station, m_bus, *parsed.request, {});
        return std::pair{result, messages.messagesFor(*parsed.request, result)};
    };
    const QString tcp =
        QStringLiteral("tcp:127.0.0.1:%1/rtu/").arg(tcpPort(SimulatedLines::TcpFraming::Rtu));

    // Address 7 is the plain instrument, so the record takes its model name TM and gets four
    // sensors, one per channel.
    const auto [added, none] = add(tcp + QStringLiteral("7"));
    ASSERT_TRUE(added.ok());
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(station.devices().at(0).Name, QStringLiteral("TM"));
    EXPECT_EQ(station.sensors().SensCount(), 4);

    // The same address over another link and framing is refused as a duplicate, so the duplicate
    // check goes by address, not by link.
    const auto [duplicate, duplicateMessages] =
        add(QStringLiteral("serial:%1@9600/ascii/7")
                .arg(serialRequest(7, core::LinkProtocol::ModbusAscii).serial.portName));
    EXPECT_EQ(duplicate.added.refusal, AddRefusal::DuplicateAddress);
    ASSERT_EQ(duplicateMessages.size(), 1u);
    EXPECT_EQ(duplicateMessages[0].text, messages.duplicateAddress(7).text);

    // Address 9 has no instrument; identification fails and the add is refused with a single
    // no-reply message.
    const auto [silent, silentMessages] = add(tcp + QStringLiteral("9"));
    EXPECT_EQ(silent.added.refusal, AddRefusal::NotIdentified);
    ASSERT_EQ(silentMessages.size(), 1u);
    EXPECT_EQ(silentMessages[0].text, messages.noReply(9).text);

    // A path that does not exist fails at opening; the single message joins the port name with the
    // system's reason, rendered through Lang.
    const auto [unplugged, unpluggedMessages] =
        add(QStringLiteral("serial:/nonexistent/tty@9600/rtu/5"));
    EXPECT_EQ(unplugged.identification.outcome, IdentificationOutcome::PortUnavailable);
    // One message: the port, and the system's reason in the window's language.
    ASSERT_EQ(unpluggedMessages.size(), 1u);
    EXPECT_FALSE(unplugged.identification.linkError.isEmpty());
    EXPECT_EQ(unpluggedMessages[0].text,
              QStringLiteral("Порт /nonexistent/tty не открывается: нет такого порта"));

    // A math URI adds a formula device without any exchange. It takes address FF, and its sensor
    // follows the four from address 7 at index 4. Only two devices exist because the refused adds
    // added nothing.
    const auto [formulas, formulaMessages] = add(QStringLiteral("math:7.1+7.2"));
    ASSERT_TRUE(formulas.ok());
    EXPECT_EQ(station.devices().at(1).NetAdress, QStringLiteral("FF"));
    EXPECT_EQ(station.sensors().at(4).Name, QStringLiteral("7.1+7.2"));
    EXPECT_EQ(station.devices().Devcount(), 2);
}

} // namespace
} // namespace vostrand::devices
