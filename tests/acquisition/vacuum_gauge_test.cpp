// Multi-channel vacuum gauges polled over Modbus TCP against the simulated instruments.
#include "acquisition/bus_poll_exchanges.h"
#include "acquisition/polling_cycle.h"
#include "comm/bus.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "simulated_lines.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace vostrand::acquisition {
namespace {

using testing_support::SimulatedLines;

// One constant reading per channel, shared by both gauges and spanning about nine decades.
const std::vector<double> kReadings{1.5e-3, 760.0, 4.2e-6};

sim::InstrumentConfig gauge(int address, int kind)
{
    sim::InstrumentConfig made;
    made.address = address;
    // Kind 1 and kind 2 pick the model text, and the same kind is set as the instrument's lumirex.
    made.model = kind == 1 ? QStringLiteral("Lumirex ВТ-3") : QStringLiteral("Lumirex ВИТ-3");
    made.lumirex = kind;
    for (const double reading : kReadings) {
        sim::ChannelConfig channel;
        // With no decimals and a constant shape, each channel keeps its reading exactly.
        channel.decimals = 0;
        channel.shape = sim::ValueShape(sim::ValueShape::Kind::Constant, reading);
        made.channels.push_back(channel);
    }
    return made;
}

TEST(VacuumGauge, everyChannelOfAThreeChannelGaugeReadsItsOwnValue)
{
    testing_support::ensureApplication();
    // Addresses 3 and 4 get kinds 1 and 2, matching Lumirex = address - 2 below.
    SimulatedLines lines({gauge(3, 1), gauge(4, 2)});
    ASSERT_FALSE(lines.error()) << lines.error()->toStdString();
    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    lines.configure(bus);

    QTemporaryDir folder;
    core::Station station{QString()};
    station.settings().set(core::SettingKey::DataFolder, folder.path());
    station.settings().set(core::SettingKey::DataSource, 0);
    for (const int address : {3, 4}) {
        core::DeviceRecord device;
        device.Name =
            address == 3 ? QStringLiteral("Lumirex ВТ-3") : QStringLiteral("Lumirex ВИТ-3");
        // "0%1" gives "03" and "04"; it fits only single-digit addresses.
        device.NetAdress = QStringLiteral("0%1").arg(address);
        device.Canals = 3;
        device.Modbus = 2;
        device.Lumirex = static_cast<qint16>(address - 2);
        device.YesRJ45 = true;
        device.IP = QStringLiteral("127.0.0.1");
        // Both devices share the one loopback port of the Modbus TCP framing.
        device.IPPort = QString::number(lines.port(SimulatedLines::TcpFraming::ModbusTcp));
        ASSERT_TRUE(station.devices().append(device));
        for (qint16 can = 0; can < 3; ++can) {
            core::SensorRecord sensor;
            sensor.Aktiv = true;
            sensor.Adr = device.NetAdress;
            sensor.Can = can;
            // The sensor's Ind is the row of the device just appended.
            sensor.Ind = static_cast<qint16>(station.devices().Devcount() - 1);
            sensor.Mas = 1.0f;
            ASSERT_TRUE(station.sensors().append(sensor));
        }
    }

    BusPollExchanges exchanges(bus, station.devices());
    // The scheduler runs each pass at once, so the sensors hold their values as soon as tick()
    // returns.
    PollingCycle cycle({station, exchanges, core::RegionalFormat::dotDecimal(), core::TextTable{},
                        [] { return QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7)); },
                        [](std::function<void()> pass) {
                            pass();
                        }});
    cycle.setTimerDriven(false);
    // start() gives no value on success.
    ASSERT_FALSE(cycle.start());
    cycle.tick();

    for (int s = 0; s < station.sensors().SensCount(); ++s) {
        const core::SensorRecord& sensor = station.sensors().at(s);
        SCOPED_TRACE(sensor.Adr.toStdString() + " channel " + std::to_string(*sensor.Can + 1));
        const double expected = kReadings[static_cast<std::size_t>(*sensor.Can)];
        // The tolerance is relative, so a reading as small as 4.2e-6 and one as large as 760 are
        // both checked to 0.1%.
        EXPECT_NEAR(sensor.T, expected, expected * 1e-3);
    }
    // An error count of 0 on both devices shows that each exchange succeeded.
    EXPECT_EQ(station.devices().at(0).Err, 0);
    EXPECT_EQ(station.devices().at(1).Err, 0);
    cycle.stop();
}

} // namespace
} // namespace vostrand::acquisition
