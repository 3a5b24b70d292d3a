// A 20-step program written into every channel of a 4-channel regulator and read back, over
// RTU over TCP and over RTU on a pseudo-terminal: the exchanges the simulator saw against the
// number the write and its read-back need, and the mean time per exchange against a polling
// read of the same device on the same link, in alternating rounds. Prints figures and the
// median ratio with its spread; asserts nothing.
#include "comm/bus.h"
#include "comm/modbus_exchanges.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "panel/program_write.h"
#include "panel_bench_rig.h"
#include "simulated_lines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QCoreApplication>

namespace {

using namespace vostrand;
using Clock = std::chrono::steady_clock;
using testing_support::SimulatedLines;

constexpr int kChannels = bench::kRegulatorChannels;
constexpr int kPollReads = 400;
constexpr int kRounds = 5;

panel::SetpointProgram twentyStepProgram()
{
    panel::SetpointProgram program;
    program.assign(bench::twentySteps(), QStringLiteral("bench.vpg"));
    return program;
}

// One round of the write with its read-back: seconds per exchange.
double writeRound(comm::Bus& bus, const panel::ProgramWriteRequest& request, bool& verified,
                  int& exchanges)
{
    panel::ProgramWrite write(request);
    const auto start = Clock::now();
    const panel::ProgramWriteResult& result = write.run(bus);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    verified = verified && result.ok();
    exchanges = result.exchanges;
    return seconds / result.exchanges;
}

// One round of the reference: a polling read of the device's four signals, seconds each.
double pollRound(comm::Bus& bus, const core::DeviceRecord& target, int& good)
{
    const core::DeviceTable devices = core::DeviceTable::of(target);
    comm::ModbusExchanges exchanges(bus, devices);
    const auto start = Clock::now();
    for (int read = 0; read < kPollReads; ++read)
        good += exchanges.ReadRegisterBlock(0, kChannels, 0).good() ? 1 : 0;
    return std::chrono::duration<double>(Clock::now() - start).count() / kPollReads;
}

void measure(SimulatedLines& lines, bool serial, const char* name)
{
    std::atomic<int> seen{0};
    lines.simulator().setRequestLog([&seen](sim::Framing, QByteArrayView) { ++seen; });
    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    lines.configure(bus);
    const core::DeviceRecord target = bench::regulatorRecord(lines, serial);
    if (serial)
        bus.selectPort({target.Port, 115200});

    panel::ProgramWriteRequest request;
    request.device = target;
    request.program = twentyStepProgram();
    request.title = request.program.fileName();
    request.number = 4;
    request.allChannels = true;

    // Rounds alternate so that a noisy neighbour weighs on both sides alike.
    std::vector<double> ratios;
    bool verified = true;
    int exchanges = 0;
    int simulatorSaw = 0;
    int good = 0;
    double perWrite = 0;
    double perPoll = 0;
    for (int round = 0; round < kRounds; ++round) {
        seen.store(0);
        perWrite = writeRound(bus, request, verified, exchanges);
        simulatorSaw = seen.load();
        perPoll = pollRound(bus, target, good);
        ratios.push_back(perWrite / perPoll);
    }
    lines.simulator().setRequestLog({});
    std::sort(ratios.begin(), ratios.end());

    std::printf("%s: %s, exchanges %d (simulator saw %d) against %d needed (write + read-back); "
                "last round %.3f ms per exchange against %.3f ms per polling read (%d/%d good); "
                "ratio over %d rounds: median %.2f, spread %.2f..%.2f (target <= 1.10)\n",
                name, verified ? "written and verified" : "NOT verified", exchanges, simulatorSaw,
                panel::ProgramWrite::plannedExchanges(request), 1000 * perWrite, 1000 * perPoll,
                good, kRounds * kPollReads, kRounds, ratios[ratios.size() / 2], ratios.front(),
                ratios.back());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    SimulatedLines lines({bench::regulator()});
    if (lines.error() || !lines.libraryLoaded()) {
        std::fprintf(stderr, "simulator or helper library missing\n");
        return 1;
    }
    measure(lines, false, "RTU over TCP");
    measure(lines, true, "RTU on a pty, 115200 baud");
    return 0;
}
