/*
 * Runs the device search, and the acceptance of its results, against a simulator that serves three
 * instruments over a pseudo-terminal. makeJob wraps DeviceSearch in a BusJob that the test steps
 * until runNextStep returns false. Its signals report each probed, found and skipped address,
 * while found() and end() hold the result. SearchAcceptance takes found devices and a service
 * zone, and its job reads channel descriptors over the same bus. apply() then merges devices and
 * sensors into a Station and reports counts and limit texts through SearchTexts.
 */
#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/text_codec.h"
#include "devices/device_parameter_file.h"
#include "devices/device_search.h"
#include "devices/search_acceptance.h"
#include "devices/search_texts.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace vostrand::devices {
namespace {

using namespace std::chrono_literals;

// Builds a simulated instrument whose channels all share one unit code and have two decimals,
// which acceptance turns into a scale of 0.01.
sim::InstrumentConfig instrument(int address, int channels, const QString& model, int unitCode)
{
    sim::InstrumentConfig config;
    config.address = address;
    config.model = model;
    config.channels.resize(static_cast<std::size_t>(channels));
    for (sim::ChannelConfig& channel : config.channels) {
        channel.unitCode = unitCode;
        channel.decimals = 2;
    }
    config.configurationWord = 0xC001; // Regtype 2
    return config;
}

// Instruments at 1 and 5 and one at 9 reporting 70 channels, on one pty; a Bus on the test
// thread runs the jobs step by step.
class DeviceSearchTest : public ::testing::Test
{
protected:
    // Creates the application object once for the whole suite, before any fixture runs.
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // addInstrument and start() give an empty value on success and an error otherwise, hence
        // the false assertions.
        ASSERT_FALSE(m_simulator.addInstrument(instrument(1, 3, QStringLiteral("  ТК-3 "), 3)));
        ASSERT_FALSE(m_simulator.addInstrument(instrument(5, 10, QStringLiteral("ТК-10"), 8)));
        // Address 9 answers but claims 70 channels, which the search must skip rather than add.
        sim::InstrumentConfig claiming = instrument(9, 2, QStringLiteral("Чужой"), 0);
        claiming.reportedChannels = 70;
        ASSERT_FALSE(m_simulator.addInstrument(claiming));
        // Records the address byte of each RTU request whose starting-register bytes are 0x01
        // 0x30, so m_probed holds the order in which addresses were probed.
        m_simulator.setRequestLog([this](sim::Framing framing, QByteArrayView request) {
            if (framing == sim::Framing::ModbusRtu && request.size() > 3 &&
                static_cast<quint8>(request[2]) == 0x01 && static_cast<quint8>(request[3]) == 0x30)
                m_probed.push_back(static_cast<quint8>(request[0]));
        });
        sim::EndpointSpec pty;
        pty.kind = sim::EndpointSpec::Kind::Pty;
        pty.link = m_folder.filePath(QStringLiteral("ttySIM0"));
        const auto failed = m_host.start({pty});
        ASSERT_FALSE(failed) << failed->toStdString();
        // RTU at 115200 waits one reply time-out per silent address.
        m_bus.setTiming({20ms, 0ms});
    }

    void TearDown() override
    {
        // The host is stopped first, so the request log is cleared only once the simulator thread
        // no longer runs.
        m_host.stop();
        m_simulator.setRequestLog({});
    }

    SearchRequest request() const
    {
        SearchRequest made;
        // Points at the pty link that the host created, at 115200 baud with Modbus RTU.
        made.serial = {m_host.endpoints().front().link, 115200};
        made.protocol = core::LinkProtocol::ModbusRtu;
        return made;
    }

    static void runToEnd(comm::BusJob& job, comm::Bus& bus)
    {
        // Steps the job on the calling thread with no event loop, so every signal is delivered
        // during runNextStep.
        while (job.runNextStep(bus)) {
        }
    }

    QTemporaryDir m_folder;
    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
    std::vector<int> m_probed; // written by the simulator's thread, read after stop()
    comm::Bus m_bus{std::make_unique<comm::SerialTransport>(),
                    std::make_unique<comm::TcpTransport>()};
};

TEST_F(DeviceSearchTest, findsTheInstrumentsAsTheyAnswerAndSkipsSeventyChannels)
{
    auto search = std::make_shared<DeviceSearch>(request());
    std::vector<int> foundOrder;
    std::vector<std::pair<int, int>> skipped;
    int probedSoFar = 0;
    // Counts probes so that the found handler can show devices are reported while the scan is
    // still running.
    QObject::connect(search.get(), &DeviceSearch::addressProbed, [&](int, bool) { ++probedSoFar; });
    QObject::connect(search.get(), &DeviceSearch::deviceFound, [&](const FoundDevice& device) {
        foundOrder.push_back(device.address);
        EXPECT_LT(probedSoFar, 10) << "told as it answers, not at the end";
    });
    QObject::connect(search.get(), &DeviceSearch::deviceSkipped,
                     [&](int address, int channels) { skipped.emplace_back(address, channels); });
    runToEnd(*DeviceSearch::makeJob(search), m_bus);

    EXPECT_EQ(search->end(), SearchEnd::Completed);
    EXPECT_EQ(foundOrder, (std::vector<int>{1, 5}));
    EXPECT_EQ(skipped, (std::vector<std::pair<int, int>>{{9, 70}}));
    // The total is 3 + 10 from the two accepted instruments; the 70 channels claimed by address 9
    // are not counted.
    EXPECT_EQ(search->channelTotal(), 13);
    const std::vector<FoundDevice> found = search->found();
    ASSERT_EQ(found.size(), 2u);
    const core::DeviceRecord& five = found[1].record;
    // The network address is written as two hex digits, and the model name comes back without its
    // surrounding spaces.
    EXPECT_EQ(five.NetAdress, QStringLiteral("05"));
    EXPECT_EQ(five.Name, QStringLiteral("ТК-10"));
    EXPECT_EQ(found[0].record.Name, QStringLiteral("ТК-3")) << "trimmed";
    EXPECT_EQ(five.Canals, 10);
    EXPECT_EQ(five.protocol(), core::LinkProtocol::ModbusRtu);
    EXPECT_EQ(five.Regtype, 2);
    EXPECT_EQ(five.Port, request().serial.portName);
    EXPECT_EQ(five.BaudRate, QStringLiteral("115200"));
    EXPECT_FALSE(five.YesRJ45);
    // The found record carries stim 1 and sti 60 with no instrument setting them.
    EXPECT_EQ(five.stim, 1);
    EXPECT_EQ(five.sti, 60);
    m_host.stop();
    // Addresses 1 through 255 are each probed once, in rising order.
    ASSERT_EQ(m_probed.size(), 255u) << "every address, 255 included";
    EXPECT_EQ(m_probed.back(), 255);
}

TEST_F(DeviceSearchTest, stopAtAddressFortyKeepsWhatWasFoundBefore)
{
    // An instrument at 45 lies beyond the stop point and must not be found.
    ASSERT_FALSE(m_simulator.addInstrument(instrument(45, 1, QStringLiteral("Дальний"), 0)));
    auto search = std::make_shared<DeviceSearch>(request());
    const auto job = DeviceSearch::makeJob(search);
    // abort() is called from inside the signal for address 40, and no later address is probed.
    QObject::connect(search.get(), &DeviceSearch::addressProbed, [&](int address, bool) {
        if (address == 40)
            job->abort(); // "Закончить"
    });
    std::optional<comm::BusJob::Outcome> outcome;
    QObject::connect(job.get(), &comm::BusJob::finished,
                     [&](comm::BusJob::Outcome how) { outcome = how; });
    runToEnd(*job, m_bus);

    EXPECT_EQ(outcome, comm::BusJob::Outcome::Aborted);
    const std::vector<FoundDevice> found = search->found();
    // Only the instruments at 1 and 5 are kept: 9 is skipped and 45 is never reached.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].address, 5);
    m_host.stop();
    EXPECT_EQ(m_probed.back(), 40) << "no address after the stop was asked";
}

TEST_F(DeviceSearchTest, aPortThatWillNotOpenSendsNothing)
{
    SearchRequest missing = request();
    // A path in the temporary folder that nothing created, so opening it fails before any request
    // is sent.
    missing.serial.portName = m_folder.filePath(QStringLiteral("no-such-port"));
    auto search = std::make_shared<DeviceSearch>(missing);
    runToEnd(*DeviceSearch::makeJob(search), m_bus);
    EXPECT_EQ(search->end(), SearchEnd::PortUnavailable);
    EXPECT_TRUE(search->found().empty());
}

// Accepting: the found devices go into a station that already lists device 05.
class SearchAcceptanceTest : public DeviceSearchTest
{
protected:
    void SetUp() override
    {
        DeviceSearchTest::SetUp();
        // Every device asked here answers: a busy machine must not turn a late reply into
        // a failed descriptor read.
        m_bus.setTiming({500ms, 0ms});
        // The data folder is where apply() looks for device parameter files.
        m_station.settings().set(core::SettingKey::DataFolder, m_folder.path());
        // Device 05 is already listed with its own name, channel count, timings and flags, and two
        // sensors with an old unit; the tests check which of these survive.
        core::DeviceRecord listed;
        listed.Name = QStringLiteral("Старое имя");
        listed.NetAdress = QStringLiteral("05");
        listed.Canals = 2;
        listed.YesRJ45 = true;
        listed.ltim = 45000.5;
        listed.rtim = 45001.25;
        listed.stim = 7;
        listed.ybase = true;
        listed.Err = 2;
        EXPECT_TRUE(m_station.devices().append(listed));
        for (qint16 can = 0; can < 2; ++can) {
            core::SensorRecord sensor;
            sensor.Name = QStringLiteral("Печь %1").arg(can);
            sensor.Adr = QStringLiteral("05");
            sensor.Can = can;
            sensor.Ind = 0;
            sensor.Dimension = QStringLiteral("old");
            EXPECT_TRUE(m_station.sensors().append(sensor));
        }
    }

    std::vector<FoundDevice> found() const
    {
        // Builds the found list directly with foundRecord, so acceptance runs without a search;
        // both records use configuration word 0xC001.
        return {{1, DeviceSearch::foundRecord(request(), 1, 3, QStringLiteral("ТК-3"), 0xC001)},
                {5, DeviceSearch::foundRecord(request(), 5, 10, QStringLiteral("ТК-10"), 0xC001)}};
    }

    core::Station m_station{QString()};
    core::Lang m_lang;
    SearchTexts m_texts{m_lang.table()};
};

TEST_F(SearchAcceptanceTest, refreshKeepsNamesAndIntervalsAndNewDevicesTakeDescriptors)
{
    // 32000 is the service zone passed on to descriptor decoding.
    auto acceptance = std::make_shared<SearchAcceptance>(found(), 32000);
    runToEnd(*SearchAcceptance::makeJob(acceptance), m_bus);
    const AcceptResult result = acceptance->apply(m_station, m_texts);

    EXPECT_EQ(result.devicesRefreshed, 1);
    EXPECT_EQ(result.devicesAdded, 1);
    EXPECT_FALSE(result.limitText);
    ASSERT_EQ(m_station.devices().Devcount(), 2);
    const core::DeviceRecord& refreshed = m_station.devices().at(0);
    // Device 05 takes the found name, channel count and link flag but keeps its ltim, rtim, stim,
    // ybase and Err.
    EXPECT_EQ(refreshed.Name, QStringLiteral("ТК-10"));
    EXPECT_EQ(refreshed.Canals, 10);
    EXPECT_FALSE(refreshed.YesRJ45);
    EXPECT_DOUBLE_EQ(refreshed.ltim, 45000.5);
    EXPECT_DOUBLE_EQ(refreshed.rtim, 45001.25);
    EXPECT_EQ(refreshed.stim, 7);
    EXPECT_TRUE(refreshed.ybase);
    EXPECT_EQ(refreshed.Err, 2);

    const core::SensorTable& sensors = m_station.sensors();
    // Two old sensors of device 05, eight more to reach its ten channels, and three for device 1.
    ASSERT_EQ(sensors.SensCount(), 2 + 8 + 3);
    // Old sensors keep their names but take the freshly read unit and scale: unit code 8 with two
    // decimals.
    EXPECT_EQ(sensors.at(0).Name, QStringLiteral("Печь 0"));
    EXPECT_EQ(sensors.at(0).Dimension, QStringLiteral("мм рт.ст.")) << "unit code 8";
    EXPECT_FLOAT_EQ(sensors.at(0).Mas, 0.01f);
    // Address order: device 1 is appended first, then device 5's new channels.
    EXPECT_EQ(sensors.at(2).Name, QStringLiteral("Датчик 1.1"));
    // New sensors are named by address and one-based channel number. Ind is the device's table
    // position: device 1 was appended at 1, and device 05 stays at 0.
    EXPECT_EQ(sensors.at(2).Dimension, QStringLiteral("Па"));
    EXPECT_EQ(sensors.at(2).Ind, 1);
    EXPECT_TRUE(sensors.at(2).AktivBase);
    EXPECT_EQ(sensors.at(5).Name, QStringLiteral("Датчик 5.3"));
    EXPECT_EQ(sensors.at(5).Ind, 0);
    EXPECT_EQ(result.sensorCountText, QStringLiteral(" Датчиков 13"));
}

TEST_F(SearchAcceptanceTest, failedDescriptorReadsKeepWhatSensorsHadAndGiveNewOnesUnknownUnits)
{
    // No job ran: every descriptor read counts as failed.
    const SearchAcceptance acceptance(found(), 32000);
    acceptance.apply(m_station, m_texts);
    const core::SensorTable& sensors = m_station.sensors();
    // The old sensor is left as it was, while a new channel of a refreshed device gets the unit 0
    // text and scale defaults.
    EXPECT_EQ(sensors.at(0).Dimension, QStringLiteral("old"));
    EXPECT_EQ(sensors.at(5).Dimension, QStringLiteral("°C")) << "new sensor of a refreshed device";
    EXPECT_EQ(sensors.at(2).Dimension, QStringLiteral("?")) << "sensor of a new device";
    EXPECT_EQ(sensors.at(2).CanType, 1);
    EXPECT_FLOAT_EQ(sensors.at(2).Mas, 0.1f);
}

TEST_F(SearchAcceptanceTest, parameterFileInOptionsOverridesWhatTheDeviceSaid)
{
    // The parameter file sits in kFolderName inside the data folder and is named from the model
    // text; it has a [Device] section and one section per channel.
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(DeviceParameterFile::kFolderName));
    const QString path = DeviceParameterFile::path(m_folder.path(), u"ТК-3");
    // Mas uses a comma as its decimal separator and still reads as 0.001.
    ASSERT_TRUE(core::TextCodec::writeLines(path, {"[Device]", "RegType=3", "MSp0030=0173", "[1]",
                                                   "Dimension=bar", "Mas=0,001", "CanType=16"})
                    .ok);
    const SearchAcceptance acceptance(found(), 32000);
    const AcceptResult result = acceptance.apply(m_station, m_texts);

    EXPECT_EQ(result.filesUsed, QStringList{path});
    const core::DeviceRecord& added = m_station.devices().at(1);
    EXPECT_EQ(added.Regtype, 3);
    EXPECT_EQ(added.registers.at(core::RegisterMap::MSp0030), 0x0173);
    EXPECT_EQ(added.ParamFromDriver, 1);
    // Section [1] lands on device 1's second channel, sensor 3, after channel 0 at sensor 2.
    const core::SensorRecord& channel2 = m_station.sensors().at(3);
    EXPECT_EQ(channel2.Dimension, QStringLiteral("bar"));
    EXPECT_FLOAT_EQ(channel2.Mas, 0.001f);
    EXPECT_EQ(channel2.CanType, 16);
    // The refreshed device had no file, so ParamFromDriver stays 0.
    EXPECT_EQ(m_station.devices().at(0).ParamFromDriver, 0);
    EXPECT_TRUE(m_texts.filesUsed(result.filesUsed).contains(path));
}

TEST_F(SearchAcceptanceTest, fullTablesStopWithTheirLimitTexts)
{
    // Room for one more sensor only: the new device gets its first channel.
    while (m_station.sensors().SensCount() < core::SensorTable::kCapacity - 1) {
        core::SensorRecord filler;
        filler.Adr = QStringLiteral("F0");
        filler.Can = static_cast<qint16>(m_station.sensors().SensCount());
        EXPECT_TRUE(m_station.sensors().append(filler));
    }
    // Device 1 has three channels but only one more sensor fits; the device itself is still added.
    const SearchAcceptance acceptance(
        {{1, DeviceSearch::foundRecord(request(), 1, 3, QStringLiteral("ТК-3"), 0xC001)}}, 32000);
    AcceptResult result = acceptance.apply(m_station, m_texts);
    EXPECT_EQ(result.limitText, QStringLiteral(" Лимит  778 Датчиков"));
    EXPECT_EQ(m_station.sensors().SensCount(), core::SensorTable::kCapacity);
    EXPECT_EQ(m_station.devices().Devcount(), 2);

    // Devices are then filled to capacity, so device 7 is refused outright and the device limit
    // text is given.
    while (!m_station.devices().isFull()) {
        core::DeviceRecord filler;
        filler.NetAdress = QStringLiteral("F1");
        EXPECT_TRUE(m_station.devices().append(filler));
    }
    const SearchAcceptance more(
        {{7, DeviceSearch::foundRecord(request(), 7, 1, QStringLiteral("x"), std::nullopt)}},
        32000);
    result = more.apply(m_station, m_texts);
    EXPECT_EQ(result.limitText, QStringLiteral(" Лимит  255 Приборы"));
    EXPECT_EQ(result.devicesAdded, 0);
}

TEST(SearchTexts, captionsTotalsAndColumns)
{
    const core::Lang lang;
    const SearchTexts texts(lang.table());
    // The caption shows the address in decimal, then two hex digits with 'h', then the answer; an
    // answering address adds the Mod_Bus prefix and a different ending.
    EXPECT_EQ(texts.probeCaption(12, false), QStringLiteral("(12)0Ch Нет"));
    EXPECT_EQ(texts.probeCaption(5, true), QStringLiteral("Mod_Bus (5)05 Да."));
    EXPECT_EQ(texts.totals(3, 12), QStringLiteral("Приборы 3   Датчиков 12"));
    EXPECT_EQ(SearchTexts::addressText(200), QStringLiteral("200  (C8h)"));
    EXPECT_EQ(texts.typeText(3), QStringLiteral("программный ПИД регулятор"));
    // Type -1, which an undecodable configuration word gives, has its own text.
    EXPECT_EQ(texts.typeText(-1), QStringLiteral("не определено"));
}

} // namespace
} // namespace vostrand::devices
