// The polling cycle on scripted exchanges, a fake clock and hand-run passes, for the
// poller's, the recorder's and the cycle's tests.
#pragma once

#include "acquisition/data_line_list.h"
#include "acquisition/poll_exchanges.h"
#include "acquisition/polling_cycle.h"
#include "comm/modbus_codec.h"
#include "core/no_value.h"
#include "station_builder.h"
#include "test_application.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vostrand::acquisition {

using comm::ModbusCodec;
using core::ExchangeStatus;
using core::NO_VALUE;
using core::StatusKind;

// First registers of the three blocks a device is read in. readBlock picks the scripted reply by
// comparing its firstRegister with these, and any start register other than the first two gets the
// power block.
inline constexpr int kSignals = 0x0000;
inline constexpr int kSetpoints = 0x0030;
inline constexpr int kPowers = 0x0060;

using vostrand::testing_support::ensureApplication;

// A normalised read reply holding the given registers.
inline QString block(const std::vector<int>& registers)
{
    // Builds "01", "03", the byte count (two per register), then each register as four hex digits.
    // For example, {205, 210} gives a count of 4, followed by 205 and 210, then the checksum.
    QString pairs = QStringLiteral("0103") + ModbusCodec::hex8(2 * int(registers.size()));
    for (const int value : registers)
        pairs += ModbusCodec::hex16(value);
    // The checksum is taken over the text with a leading ':', but the returned reply carries no
    // colon.
    return pairs + ModbusCodec::hex8(*ModbusCodec::lrc(QStringLiteral(":") + pairs));
}

// What one device answers: a status per block, and register values (raw, ×0.1 by `Mas`).
struct DeviceScript
{
    // Every status defaults to Good, so an unscripted device answers every block. A non-Good
    // status makes readBlock return that status with empty text.
    ExchangeStatus signal = ExchangeStatus::Good;
    ExchangeStatus setpoint = ExchangeStatus::Good;
    ExchangeStatus power = ExchangeStatus::Good;
    // Raw register contents: at Mas 0.1, 205 reads as 20.5. Each list has two entries, so the
    // defaults suit two-channel devices.
    std::vector<int> signalValues{205, 210};
    std::vector<int> setpoints{250, 250};
    std::vector<int> powers{500, 600};
};

// The exchanges of a pass, scripted per device; every request is noted.
class FakeExchanges : public PollExchanges
{
public:
    // One block request, comparable with == so a test can check calls against an expected list.
    struct Call
    {
        int device;
        int firstRegister;
        int count;
        bool operator==(const Call&) const = default;
    };

    // Keyed by device index. readBlock uses operator[], so reading an unscripted device inserts a
    // default script for it.
    std::map<int, DeviceScript> scripts;
    std::vector<Call> calls;
    std::vector<QString> registerReads; // netAdress of each run-state read
    int pauses = 0;
    // Called after the request is noted and before the script is looked up, so a change to scripts
    // made here already shapes this reply.
    std::function<void()> duringRead; // runs inside each block read

    // The port hooks do nothing, and both port checks succeed, so no device is ever skipped for
    // its link.
    void beginPass() override {}
    std::optional<comm::PortSummary> endOfPass() override { return std::nullopt; }
    void resetPortFlags() override {}
    bool portSelected(const comm::SerialEndpoint&) const override { return true; }
    bool selectPort(const comm::SerialEndpoint&) override { return true; }

    comm::BlockReply readBlock(int deviceIndex, int count, int firstRegister) override
    {
        calls.push_back({deviceIndex, firstRegister, count});
        if (duringRead)
            duringRead();
        const DeviceScript& script = scripts[deviceIndex];
        // Chooses the block by start register only. The requested count is not compared with the
        // length of the scripted list.
        const auto [status, values] =
            firstRegister == kSignals     ? std::pair(script.signal, script.signalValues)
            : firstRegister == kSetpoints ? std::pair(script.setpoint, script.setpoints)
                                          : std::pair(script.power, script.powers);
        if (status != ExchangeStatus::Good)
            return {status, {}};
        return {status, block(values)};
    }
    // Notes which device's run state was asked for and always answers Good with value 1.
    comm::RegisterReply readRegister(QStringView netAdress, int, int) override
    {
        registerReads.push_back(netAdress.toString());
        return {ExchangeStatus::Good, 1};
    }
    // Answers `count` zero registers: count 3 gives "010306", twelve zeros and the checksum.
    comm::BlockReply readRegisters(QStringView, int, int count) override
    {
        return {ExchangeStatus::Good, block(std::vector<int>(static_cast<std::size_t>(count), 0))};
    }
    comm::MakerReply maker(QStringView, QChar, bool) override { return {}; }
    void pauseAfterReply() override { ++pauses; }

    // Counts block reads of one device over every pass since the fixture was set up.
    int readsOf(int device) const
    {
        return static_cast<int>(std::count_if(
            calls.begin(), calls.end(), [device](const Call& c) { return c.device == device; }));
    }
};

class PollingFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // Each test gets a fresh temporary data folder and a fixed wall-clock start, so every run sees
    // the same time.
    void SetUp() override
    {
        // Without a folder the test stops here, before any setting points at a missing path.
        ASSERT_TRUE(m_folder.isValid());
        settings().set(core::SettingKey::DataFolder, m_folder.path());
        // With month subfolders off, files land directly in the temporary folder.
        settings().set(core::SettingKey::MonthSubfolders, false);
        // A polling period of 3 matches the default step of pass().
        settings().set(core::SettingKey::PollingPeriod, 3);
        settings().set(core::SettingKey::DiskWritePeriod, 60);
        settings().set(core::SettingKey::DataSource, 0);
        m_now = QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7));
    }

    core::Settings& settings() { return m_station.settings(); }

    // A Modbus TCP device with one active sensor per channel.
    testing_support::DeviceBuilder tcpDevice(int address, int channels) const
    {
        // The address becomes two upper-case hex digits, so 10 gives "0A". The host and port stay
        // empty because the fake exchanges never use them.
        return testing_support::DeviceBuilder(
                   QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper(), channels)
            .named(QStringLiteral("Печь %1").arg(address))
            .overTcp(QString(), QString(), core::LinkProtocol::ModbusTcp);
    }
    void addDevice(int address, int channels) { addDevice(tcpDevice(address, channels)); }
    // Adds the device and one sensor per channel, named "Канал 1", "Канал 2" and so on.
    void addDevice(const core::DeviceRecord& device)
    {
        testing_support::StationBuilder(m_station).device(device).sensors(
            [](core::SensorRecord& sensor, int channel) {
                sensor.Name = QStringLiteral("Канал %1").arg(channel + 1);
            });
    }

    // `ind` must be the device's row in the device table. Without a name, the sensor is named
    // after its one-based channel.
    void addSensor(const QString& adr, int can, int ind, const QString& name = {})
    {
        core::SensorRecord sensor;
        sensor.Name = name.isEmpty() ? QStringLiteral("Канал %1").arg(can + 1) : name;
        sensor.Aktiv = true;
        sensor.Adr = adr;
        sensor.Can = static_cast<qint16>(can);
        sensor.Ind = static_cast<qint16>(ind);
        sensor.Dimension = QStringLiteral("°C");
        EXPECT_TRUE(m_station.sensors().append(sensor));
    }

    // Each formula becomes the name of one channel of an "FF" device. Devcount() - 1 is the row
    // just appended, so the sensors are added only after the device.
    void addMathDevice(const QStringList& formulas)
    {
        core::DeviceRecord math;
        math.NetAdress = QStringLiteral("FF");
        math.Canals = static_cast<qint16>(formulas.size());
        EXPECT_TRUE(m_station.devices().append(math));
        for (int f = 0; f < formulas.size(); ++f)
            addSensor(math.NetAdress, f, m_station.devices().Devcount() - 1, formulas[f]);
    }

    // Built on first use, so a test can add devices and change settings before the cycle sees the
    // station.
    PollingCycle& cycle()
    {
        if (!m_cycle) {
            // Passes are queued in m_pending rather than run, and both clocks are the fixture's
            // fields. The lambdas capture this; m_cycle is declared last, so it is destroyed
            // before the fields they read.
            m_cycle = std::make_unique<PollingCycle>(PollingCycle::Dependencies{
                m_station, m_exchanges, core::RegionalFormat::dotDecimal(), core::TextTable{},
                [this] { return m_now; },
                [this](std::function<void()> pass) { m_pending.push_back(std::move(pass)); },
                [this] {
                    return m_elapsedMs;
                }});
            // With the timer off, passes happen only when a test calls tick().
            m_cycle->setTimerDriven(false);
            QObject::connect(m_cycle.get(), &PollingCycle::statusChanged,
                             [this](core::StatusKind kind, const QString& text) {
                                 // Only Activity texts are kept, in the order they arrive.
                                 if (kind == core::StatusKind::Activity)
                                     m_panel2.append(text);
                             });
        }
        return *m_cycle;
    }

    // start() returns a value only when it fails.
    void start() { ASSERT_FALSE(cycle().start().has_value()); }

    // One tick and its pass, then the clock moves on by `stepS`.
    void pass(int stepS = 3)
    {
        // tick() only queues the pass, and runPending() runs it. The wall clock then moves by
        // `stepS` seconds, while m_elapsedMs stays put.
        cycle().tick();
        runPending();
        m_now = m_now.addSecs(stepS);
    }

    void runPending()
    {
        // The queue is moved out first, so a pass queued while these run waits for the next call.
        // It is not run in this loop, which would also disturb the vector being iterated. clear()
        // makes the moved-from vector surely empty.
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (auto& run : pending)
            run();
    }

    QStringList fileLines(const QString& path) const
    {
        QFile file(path);
        // A missing or unreadable file yields no lines.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Decoded as Latin-1 and split on CRLF, with empty lines dropped.
        return QString::fromLatin1(file.readAll())
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_folder;
    core::Station m_station{QString()};
    FakeExchanges m_exchanges;
    QDateTime m_now;
    qint64 m_elapsedMs = 0; // the steady clock of the tick schedule; moves only when told
    std::vector<std::function<void()>> m_pending;
    QStringList m_panel2;
    std::unique_ptr<PollingCycle> m_cycle;
};

} // namespace vostrand::acquisition
