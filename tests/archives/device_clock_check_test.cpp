/*
 * Runs DeviceClockCheck over a table of instruments simulated on a serial line and a Modbus TCP
 * port, collects the text it reports for each row, then reads clocks back with ModbusExchanges to
 * see what was really set. SetUp configures the bus on the simulated lines, so each test must run
 * after it. The device helper turns an address into a record reached over TCP or over the serial
 * line, and check drives the check's steps to the end. The simulated instruments differ only in
 * clock offset and in whether they refuse clock writes.
 */
#include "archives/device_clock_check.h"
#include "comm/bus.h"
#include "comm/modbus_exchanges.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "simulated_lines.h"
#include "test_application.h"

#include <gtest/gtest.h>
#include <map>

namespace vostrand::archives {
namespace {

using testing_support::SimulatedLines;

// Each address is used both for a simulated instrument and, in hex, as a record's NetAdress.
constexpr int kBehind = 0x11;   // a minute behind
constexpr int kRight = 0x12;    // right, on the serial line
constexpr int kRefusing = 0x13; // five minutes ahead, refuses to be set
// No instrument in m_lines has this address, so its record gets no answer.
constexpr int kSilent = 0x14;   // no instrument answers here
constexpr int kOwnProtocol = 0x15;

// One-channel instrument whose clock runs offsetSeconds from the computer's: -60 leaves it a
// minute behind, as behind() then measures about +60.
sim::InstrumentConfig instrument(int address, qint64 offsetSeconds, bool refusesWrites = false)
{
    sim::InstrumentConfig config;
    config.address = address;
    config.model = QStringLiteral("ТК-%1").arg(address);
    config.channels.resize(1);
    config.clockOffsetSeconds = offsetSeconds;
    config.clockRefusesWrites = refusesWrites;
    return config;
}

class DeviceClockCheckOnSimulator : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    void SetUp() override
    {
        ASSERT_FALSE(m_lines.error()) << m_lines.error()->toStdString();
        ASSERT_TRUE(m_lines.libraryLoaded());
        m_lines.configure(m_bus);
    }

    core::DeviceRecord device(int address, qint16 protocol = 2) const
    {
        core::DeviceRecord record;
        record.Name = QStringLiteral("ТК-%1").arg(address);
        record.NetAdress = QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper();
        record.Canals = 1;
        record.Modbus = protocol;
        if (protocol == 2) {
            record.YesRJ45 = true;
            record.IP = QStringLiteral("127.0.0.1");
            record.IPPort = QString::number(m_lines.port(SimulatedLines::TcpFraming::ModbusTcp));
        } else {
            record.Port = m_lines.linePath();
            record.BaudRate = QStringLiteral("115200");
        }
        return record;
    }

    // A row is only in the map if the check reported it, and a second report for the same row
    // replaces the first.
    std::map<int, QString> check(const core::DeviceTable& devices)
    {
        DeviceClockCheck check(devices);
        std::map<int, QString> rows;
        const auto report = [&rows](int index, const QString& text) {
            rows[index] = text;
        };
        // step does the work and returns false once the check is done; the loop body is empty on
        // purpose.
        while (check.step(m_bus, report)) {
        }
        return rows;
    }

    // Seconds the device's clock is behind the computer's; null when it does not answer.
    std::optional<qint64> behind(const core::DeviceTable& devices, int index)
    {
        comm::ModbusExchanges exchanges(m_bus, devices);
        const auto reply =
            exchanges.ReadDateTime(devices.at(index).NetAdress, DeviceClockCheck::kClock);
        if (!reply.dateTime)
            return std::nullopt;
        // Positive when the device's clock is behind the computer's, negative when ahead.
        return reply.dateTime->secsTo(QDateTime::currentDateTime());
    }

    SimulatedLines m_lines{{instrument(kBehind, -60), instrument(kRight, 0),
                            instrument(kRefusing, 300, true), instrument(kOwnProtocol, -60)}};
    comm::Bus m_bus{std::make_unique<comm::SerialTransport>(),
                    std::make_unique<comm::TcpTransport>()};
};

TEST_F(DeviceClockCheckOnSimulator, eachClockIsLeftSetOrReportedForItsRow)
{
    core::DeviceTable devices;
    EXPECT_TRUE(devices.append(device(kBehind)));
    EXPECT_TRUE(devices.append(device(kRight, 1)));
    EXPECT_TRUE(devices.append(device(kRefusing)));
    EXPECT_TRUE(devices.append(device(kSilent)));
    EXPECT_TRUE(devices.append(device(kOwnProtocol, 3)));
    core::DeviceRecord math = device(0xFF);
    EXPECT_TRUE(devices.append(math));

    const std::map<int, QString> rows = check(devices);

    // The minute behind is corrected, by the difference seen before the write.
    ASSERT_TRUE(rows.count(0));
    const QString corrected = rows.at(0);
    ASSERT_TRUE(corrected.startsWith(" коррекция ") && corrected.endsWith(" c"))
        << corrected.toStdString();
    // The prefix " коррекция " is 11 characters and the suffix " c" is 2, so mid takes just the
    // number: " коррекция 60 c" (15 long) gives mid(11, 2) = "60".
    const int seconds = corrected.mid(11, corrected.size() - 13).toInt();
    // 60 or 61, since a second may pass between reading the clock and the check's write.
    EXPECT_GE(seconds, 60);
    EXPECT_LE(seconds, 61);
    const auto nowBehind = behind(devices, 0);
    ASSERT_TRUE(nowBehind);
    // After the correction the clock is within 2 s of the computer's either way.
    EXPECT_LT(std::llabs(*nowBehind), 2);

    EXPECT_EQ(rows.at(1), QStringLiteral(" часы точны"));
    EXPECT_EQ(rows.at(2), QStringLiteral(" часы не синхр-тся"));
    const auto stillAhead = behind(devices, 2);
    ASSERT_TRUE(stillAhead);
    // The refused write leaves it still at least 299 s ahead.
    EXPECT_LE(*stillAhead, -299);
    EXPECT_EQ(rows.at(3), QStringLiteral(" нет связи ?"));
    // Neither the maker's protocol nor the virtual device has a clock to ask; the one on the
    // maker's protocol keeps its minute.
    EXPECT_EQ(rows.size(), 4u);
    // The same instrument read over Modbus TCP shows the check left its clock about a minute
    // behind.
    core::DeviceTable sameOverModbus;
    EXPECT_TRUE(sameOverModbus.append(device(kOwnProtocol)));
    const auto untouched = behind(sameOverModbus, 0);
    ASSERT_TRUE(untouched);
    EXPECT_GE(*untouched, 59);
}

} // namespace
} // namespace vostrand::archives
