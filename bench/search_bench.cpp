// How long a device search takes on a pseudo-terminal where nothing answers, against its floor:
// 255 addresses × the wait of one probe (the reply time-out the framing waits: one time-out for
// RTU at 115200, three for ASCII), in rounds that alternate with a measure of the timer's own
// overshoot on this machine: poll() on a descriptor that never becomes ready, for as long as
// a probe waits. The overshoot is printed beside, and the ratio without it says what the
// search itself adds. Then a line with instruments at 1 and 200: when each shows. Prints
// figures and ratios; asserts nothing.
#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "devices/device_search.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace vostrand;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kReplyTimeout = 20ms;
constexpr auto kDelayAfterReply = 50ms; // follows replies only; a silent line never pauses
constexpr int kRounds = 3;
constexpr int kOvershootWaits = 60;

struct Scan
{
    double seconds = 0.0;
    std::vector<std::pair<int, double>> found; // address, seconds after the start
};

Scan search(const QString& line, core::LinkProtocol protocol)
{
    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    bus.setTiming({kReplyTimeout, kDelayAfterReply});
    devices::SearchRequest request;
    request.serial = {line, 115200};
    request.protocol = protocol;
    auto searching = std::make_shared<devices::DeviceSearch>(request);
    Scan scan;
    const auto start = Clock::now();
    QObject::connect(searching.get(), &devices::DeviceSearch::deviceFound,
                     [&](const devices::FoundDevice& device) {
                         const std::chrono::duration<double> at = Clock::now() - start;
                         scan.found.emplace_back(device.address, at.count());
                     });
    const auto job = devices::DeviceSearch::makeJob(searching);
    while (job->runNextStep(bus)) {
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    scan.seconds = elapsed.count();
    return scan;
}

// Milliseconds a wait of `wait` lasts beyond it, per wait: poll() on a pipe nobody writes.
double overshootMs(std::chrono::milliseconds wait)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return 0.0;
    const auto start = Clock::now();
    for (int index = 0; index < kOvershootWaits; ++index) {
        pollfd fd{ends[0], POLLIN, 0};
        (void)::poll(&fd, 1, static_cast<int>(wait.count()));
    }
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    ::close(ends[0]);
    ::close(ends[1]);
    return elapsed.count() / kOvershootWaits - double(wait.count());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printFigure(const char* what, std::vector<double> values, int decimals, const char* target)
{
    std::sort(values.begin(), values.end());
    std::printf("  %s: median %.*f, spread %.*f..%.*f%s\n", what, decimals, median(values),
                decimals, values.front(), decimals, values.back(), target);
}

// Rounds of a silent search against the floor, each beside a measure of the overshoot.
void measureSilent(const char* name, const QString& line, core::LinkProtocol protocol,
                   int waitFactor)
{
    const double floorMs = 255.0 * waitFactor * double(kReplyTimeout.count());
    std::vector<double> ratios, seconds, overshoots, ratiosWithout;
    for (int round = 0; round < kRounds; ++round) {
        // A probe waits once, for its whole time-out.
        const double overshoot = overshootMs(kReplyTimeout * waitFactor);
        const Scan scan = search(line, protocol);
        const double overshootTotalMs = 255.0 * overshoot;
        seconds.push_back(scan.seconds);
        ratios.push_back(scan.seconds * 1000.0 / floorMs);
        overshoots.push_back(overshoot * 1000.0);
        ratiosWithout.push_back((scan.seconds * 1000.0 - overshootTotalMs) / floorMs);
    }
    std::printf("%s, %d rounds, floor 255 x %d ms = %.3f s:\n", name, kRounds,
                static_cast<int>(waitFactor * kReplyTimeout.count()), floorMs / 1000.0);
    printFigure("search, s", seconds, 3, "");
    printFigure("search against the floor", ratios, 3, " (target <= 1.05)");
    printFigure("the timer's overshoot per wait on this machine, us", overshoots, 0, "");
    printFigure("search against the floor, the overshoot taken out", ratiosWithout, 3,
                " (what the search adds)");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    sim::Simulator silent;
    sim::SimulatorHost silentHost(silent);
    sim::EndpointSpec pty;
    pty.kind = sim::EndpointSpec::Kind::Pty;
    pty.link = folder.filePath(QStringLiteral("ttySILENT"));
    if (const auto failed = silentHost.start({pty})) {
        std::fprintf(stderr, "search_bench: %s\n", qPrintable(*failed));
        return 1;
    }
    std::printf("device search over a pty, nothing answering, reply time-out %d ms\n",
                static_cast<int>(kReplyTimeout.count()));
    measureSilent("Modbus RTU at 115200", pty.link, core::LinkProtocol::ModbusRtu, 1);
    measureSilent("Modbus ASCII (waits 3 time-outs)", pty.link, core::LinkProtocol::ModbusAscii, 3);
    silentHost.stop();

    sim::Simulator plant;
    for (const int address : {1, 200}) {
        sim::InstrumentConfig config;
        config.address = address;
        config.channels.resize(4);
        plant.addInstrument(config);
    }
    sim::SimulatorHost plantHost(plant);
    pty.link = folder.filePath(QStringLiteral("ttyPLANT"));
    if (const auto failed = plantHost.start({pty})) {
        std::fprintf(stderr, "search_bench: %s\n", qPrintable(*failed));
        return 1;
    }
    const Scan scan = search(pty.link, core::LinkProtocol::ModbusRtu);
    std::printf("Modbus RTU, instruments at 1, 200: %.3f s\n", scan.seconds);
    for (const auto& [address, at] : scan.found)
        std::printf("  address %3d shown %.3f s after the start\n", address, at);
    return 0;
}
