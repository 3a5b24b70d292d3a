// How long a polling pass takes beyond the delays it is configured to wait: 254 simulated
// instruments of 30 channels behind one RTU-over-TCP gateway, signals, setpoints and powers
// read, with the smallest delay after reply. The reference, measured in the same run, is the
// same blocks read by bare ModbusExchanges calls without the cycle around them. Rounds
// alternate which of the two goes first, and each measures the Bus's own pause alone: what it
// overshoots on this machine is printed beside and taken out of both, so that the ratio says
// what the cycle adds to the exchanges. Prints figures and the median ratio with its spread;
// asserts nothing.
#include "acquisition/bus_poll_exchanges.h"
#include "acquisition/polling_cycle.h"
#include "comm/bus.h"
#include "comm/modbus_exchanges.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "core/station.h"
#include "sim/sim_command_line.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace vostrand;
using Clock = std::chrono::steady_clock;

constexpr int kDevices = 254;
constexpr int kChannels = 30;
constexpr int kSensorsPerDevice = 3; // the sensor table holds 777: the blocks stay 30 wide
constexpr int kBlocksPerDevice = 3;  // signals, setpoints, powers
constexpr int kPasses = 5;
constexpr int kPausesMeasured = 100;
constexpr int kSmallestDelayMs = 15;

QString hexAddress(int address)
{
    return QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper();
}

void configure(core::Station& station, const QString& dataFolder, quint16 port)
{
    core::Settings& settings = station.settings();
    settings.set(core::SettingKey::DataFolder, dataFolder);
    settings.set(core::SettingKey::DelayAfterReply, kSmallestDelayMs);
    settings.set(core::SettingKey::ReadPower, true);
    settings.set(core::SettingKey::ReadSetpoint, true);
    settings.set(core::SettingKey::DataSource, 0);
    for (int d = 0; d < kDevices; ++d) {
        core::DeviceRecord device;
        device.Name = QStringLiteral("ТК-%1").arg(d + 1);
        device.NetAdress = hexAddress(d + 1);
        device.Canals = kChannels;
        device.Modbus = 1;
        device.YesRJ45 = true;
        device.IP = QStringLiteral("127.0.0.1");
        device.IPPort = QString::number(port);
        if (!station.devices().append(device))
            break;
        for (int c = 0; c < kSensorsPerDevice; ++c) {
            core::SensorRecord sensor;
            sensor.Aktiv = true;
            sensor.Adr = device.NetAdress;
            sensor.Can = static_cast<qint16>(c);
            sensor.Ind = static_cast<qint16>(d);
            if (!station.sensors().append(sensor))
                qFatal("the sensor table is full");
        }
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void printFigure(const char* what, std::vector<double> values, int decimals, const char* target)
{
    std::sort(values.begin(), values.end());
    std::printf("  %s: median %.*f, spread %.*f..%.*f%s\n", what, decimals, median(values),
                decimals, values.front(), decimals, values.back(), target);
}

// Milliseconds the Bus's pause after a reply lasts beyond what it was asked, per pause.
double pauseOvershootMs(comm::Bus& bus)
{
    const auto start = Clock::now();
    for (int index = 0; index < kPausesMeasured; ++index)
        bus.pause(std::chrono::milliseconds(kSmallestDelayMs));
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    return elapsed.count() / kPausesMeasured - kSmallestDelayMs;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    sim::Simulator simulator;
    for (int address = 1; address <= kDevices; ++address) {
        QString error;
        const auto config = sim::SimCommandLine::parseDevice(
            QStringLiteral("%1:%2:shape=sine,base=100,amplitude=5,period=60,sp=100,pw=50")
                .arg(address)
                .arg(kChannels),
            error);
        if (!config || simulator.addInstrument(*config)) {
            std::printf("cannot simulate instrument %d: %s\n", address, qPrintable(error));
            return 1;
        }
    }
    sim::SimulatorHost host(simulator);
    QString error;
    const auto listen =
        sim::SimCommandLine::parseListen(QStringLiteral("tcp:127.0.0.1:0:rtu"), error);
    if (!listen || host.start({*listen})) {
        std::printf("cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir folder;
    core::Station station(folder.path());
    configure(station, folder.path(), host.endpoints().front().port);

    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    bus.setTiming(comm::ExchangeTiming::fromSettings(station.settings()));
    acquisition::BusPollExchanges exchanges(bus, station.devices());
    acquisition::PollingCycle cycle({station,
                                     exchanges,
                                     core::RegionalFormat::dotDecimal(),
                                     {},
                                     [] { return QDateTime::currentDateTime(); },
                                     [](std::function<void()> pass) {
                                         pass();
                                     }});
    cycle.setTimerDriven(false);
    if (cycle.start()) {
        std::printf("polling did not start\n");
        return 1;
    }

    const int exchangesPerPass = kDevices * kBlocksPerDevice;
    std::vector<double> passUs, bareUs, overshootUs, ratios;
    int failed = 0;
    comm::ModbusExchanges bare(bus, station.devices());
    // Microseconds per exchange beyond its pause and the pause's overshoot.
    const auto beyond = [&](auto started, double overshootMs) {
        const std::chrono::duration<double, std::milli> elapsed = Clock::now() - started;
        const double paused = double(exchangesPerPass) * (kSmallestDelayMs + overshootMs);
        return (elapsed.count() - paused) * 1000.0 / exchangesPerPass;
    };
    const auto pollingPass = [&](double overshootMs) {
        const auto start = Clock::now();
        cycle.tick();
        const double cost = beyond(start, overshootMs);
        for (const auto& device : station.devices().records())
            failed += device.Err != 0 ? 1 : 0;
        return cost;
    };
    // The same blocks and pauses without the cycle.
    const auto bareReads = [&](double overshootMs) {
        const auto start = Clock::now();
        for (int d = 0; d < kDevices; ++d) {
            for (const int first : {0x0000, 0x0030, 0x0060}) {
                failed += bare.ReadRegisterBlock(d, kChannels, first).good() ? 0 : 1;
                bus.pause(std::chrono::milliseconds(kSmallestDelayMs));
            }
        }
        return beyond(start, overshootMs);
    };
    for (int round = 0; round < kPasses; ++round) {
        const double overshoot = pauseOvershootMs(bus);
        double pass = 0;
        double reference = 0;
        if (round % 2 == 0) {
            pass = pollingPass(overshoot);
            reference = bareReads(overshoot);
        } else {
            reference = bareReads(overshoot);
            pass = pollingPass(overshoot);
        }
        passUs.push_back(pass);
        bareUs.push_back(reference);
        overshootUs.push_back(overshoot * 1000.0);
        ratios.push_back(reference > 0 ? pass / reference : 0.0);
    }
    cycle.stop();

    std::printf("Polling pass: %d devices x %d channels over RTU over TCP, %d exchanges, "
                "delay after reply %d ms, %d rounds:\n",
                kDevices, kChannels, exchangesPerPass, kSmallestDelayMs, kPasses);
    printFigure("the pause's overshoot on this machine, us per pause", overshootUs, 0, "");
    printFigure("pass, per exchange beyond the pause and its overshoot, us", passUs, 1, "");
    printFigure("bare exchanges, the same, us", bareUs, 1, "");
    printFigure("ratio pass/bare", ratios, 2, " (target <= 1.10)");
    std::printf("  failed exchanges %d\n", failed);
    return 0;
}
