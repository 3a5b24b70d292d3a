// How long a device search takes on a pseudo-terminal where nothing answers, against its floor:
// 255 addresses × the wait of one probe (the reply time-out the framing waits: one time-out for
// RTU at 115200, three for ASCII). Then a line with instruments at 1 and 200: when each shows.
// Prints figures and ratios; asserts nothing.
#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "devices/device_search.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace vostrand;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kReplyTimeout = 20ms;
constexpr auto kDelayAfterReply = 50ms; // follows replies only; a silent line never pauses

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

// `silent`: the target applies; instruments that answer add their reads and pauses.
void report(const char* name, const Scan& scan, int waitFactor, bool silent)
{
    const double floor = 255.0 * waitFactor * std::chrono::duration<double>(kReplyTimeout).count();
    std::printf("%-34s %7.3f s   floor 255 x %3d ms = %7.3f s   ratio %.4f%s\n", name, scan.seconds,
                static_cast<int>(waitFactor * kReplyTimeout.count()), floor, scan.seconds / floor,
                silent ? " (target <= 1.05)" : "");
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
    report("Modbus RTU at 115200", search(pty.link, core::LinkProtocol::ModbusRtu), 1, true);
    report("Modbus ASCII (waits 3 time-outs)", search(pty.link, core::LinkProtocol::ModbusAscii), 3,
           true);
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
    report("Modbus RTU, instruments at 1, 200", scan, 1, false);
    for (const auto& [address, at] : scan.found)
        std::printf("  address %3d shown %.3f s after the start\n", address, at);
    return 0;
}
