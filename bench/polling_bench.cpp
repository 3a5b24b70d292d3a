// How long a polling pass takes beyond the delays it is configured to wait: 254 simulated
// instruments of 30 channels behind one RTU-over-TCP gateway, signals, setpoints and powers
// read, with the smallest delay after reply. The reference, measured in the same run, is the
// same blocks read by bare ModbusExchanges calls without the cycle around them. Rounds
// alternate which of the two goes first; every pause of the Bus is timed where it happens,
// and its time is taken out of both, so that the ratio says what the cycle adds to the
// exchanges; the pauses' overshoot on this machine is printed beside. Prints figures and the
// median ratio with its spread; asserts nothing.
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
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace vostrand;
using Clock = std::chrono::steady_clock;

constexpr int kDevices = 254;
constexpr int kChannels = 30;
constexpr int kSensorsPerDevice = 3; // the sensor table holds 777: the blocks stay 30 wide
constexpr int kBlocksPerDevice = 3;  // signals, setpoints, powers
constexpr int kPasses = 7;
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

// The Bus's pauses, timed: each sleeps as the Bus's own does (timer slack tightened) and adds
// what it really lasted, so that a pass's exchange cost is its time less its pauses.
struct TimedPauses
{
    double ms = 0.0;
    int count = 0;

    void operator()(std::chrono::milliseconds duration)
    {
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
        const auto start = Clock::now();
        std::this_thread::sleep_for(duration);
        ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ++count;
    }
};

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
    auto pauses = std::make_shared<TimedPauses>();
    bus.setPauser([pauses](std::chrono::milliseconds duration) { (*pauses)(duration); });
    std::vector<double> passUs, bareUs, overshootUs, ratios, wholeRatios;
    int failed = 0;
    comm::ModbusExchanges bare(bus, station.devices());
    struct Round
    {
        double exchangeUs = 0.0; // per exchange, the pauses taken out
        double wholeMs = 0.0;
        double overshootUs = 0.0; // per pause, beyond what it was asked
    };
    const auto timed = [&](const auto& work) {
        *pauses = {};
        const auto start = Clock::now();
        work();
        const double wholeMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return Round{(wholeMs - pauses->ms) * 1000.0 / exchangesPerPass, wholeMs,
                     pauses->count > 0 ? (pauses->ms / pauses->count - kSmallestDelayMs) * 1000.0
                                       : 0.0};
    };
    const auto pollingPass = [&] {
        const Round round = timed([&] { cycle.tick(); });
        for (const auto& device : station.devices().records())
            failed += device.Err != 0 ? 1 : 0;
        return round;
    };
    // The same blocks and pauses without the cycle.
    const auto bareReads = [&] {
        return timed([&] {
            for (int d = 0; d < kDevices; ++d) {
                for (const int first : {0x0000, 0x0030, 0x0060}) {
                    failed += bare.ReadRegisterBlock(d, kChannels, first).good() ? 0 : 1;
                    bus.pause(std::chrono::milliseconds(kSmallestDelayMs));
                }
            }
        });
    };
    for (int round = 0; round < kPasses; ++round) {
        Round pass;
        Round reference;
        if (round % 2 == 0) {
            pass = pollingPass();
            reference = bareReads();
        } else {
            reference = bareReads();
            pass = pollingPass();
        }
        passUs.push_back(pass.exchangeUs);
        bareUs.push_back(reference.exchangeUs);
        overshootUs.push_back((pass.overshootUs + reference.overshootUs) / 2.0);
        ratios.push_back(pass.exchangeUs / reference.exchangeUs);
        wholeRatios.push_back(pass.wholeMs / reference.wholeMs);
    }
    cycle.stop();

    std::printf("Polling pass: %d devices x %d channels over RTU over TCP, %d exchanges, "
                "delay after reply %d ms, %d rounds:\n",
                kDevices, kChannels, exchangesPerPass, kSmallestDelayMs, kPasses);
    printFigure("the pause's overshoot on this machine, us per pause (timed in the passes)",
                overshootUs, 0, "");
    printFigure("pass, per exchange with its pause taken out, us", passUs, 1, "");
    printFigure("bare exchanges, the same, us", bareUs, 1, "");
    printFigure("exchange cost pass/bare", ratios, 2, " (target <= 1.10)");
    printFigure("whole pass/bare, pauses and their overshoot included", wholeRatios, 3, "");
    std::printf("  failed exchanges %d\n", failed);
    return 0;
}
