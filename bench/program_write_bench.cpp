// A 20-step program written into every channel of a 4-channel regulator and read back, over
// RTU over TCP and over RTU on a pseudo-terminal: the exchanges the simulator saw against the
// number the write and its read-back need, and the mean time per exchange against a polling
// read of the same device on the same link. Prints figures and ratios; asserts nothing.
#include "comm/bus.h"
#include "comm/modbus_exchanges.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "panel/program_write.h"
#include "simulated_lines.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include <QCoreApplication>

namespace {

using namespace vostrand;
using Clock = std::chrono::steady_clock;
using testing_support::SimulatedLines;

constexpr int kAddress = 7;
constexpr int kChannels = 4;
constexpr int kPollReads = 400;

sim::InstrumentConfig regulator()
{
    sim::InstrumentConfig config;
    config.address = kAddress;
    config.model = QStringLiteral("ПР-04");
    config.channels.resize(kChannels);
    config.configurationWord = 0xE059; // 20 programs, every step type
    return config;
}

core::DeviceRecord device(const SimulatedLines& lines, bool serial)
{
    core::DeviceRecord record;
    record.Name = QStringLiteral("ПР-04");
    record.NetAdress = QStringLiteral("07");
    record.Canals = kChannels;
    record.Prcount = 20;
    record.Prtype = 2;
    record.Sttype = 1;
    record.setProtocol(core::LinkProtocol::ModbusRtu);
    if (serial) {
        record.Port = lines.linePath();
        record.BaudRate = QStringLiteral("115200");
    } else {
        record.YesRJ45 = true;
        record.IP = QStringLiteral("127.0.0.1");
        record.IPPort = QString::number(lines.port(SimulatedLines::TcpFraming::Rtu));
    }
    return record;
}

panel::SetpointProgram twentySteps()
{
    std::vector<panel::ProgramStep> steps;
    for (int index = 0; index < 20; ++index) {
        panel::ProgramStep step;
        step.ty = index % 2 == 0 ? 0 : 1;
        step.ti_v_n_pw = static_cast<quint16>(index % 2 == 0 ? 600 : 10 + index);
        step.sp = static_cast<qint16>(1000 + 50 * index);
        step.localpid = 1;
        step.kp = 120;
        step.ki = 40;
        step.kd = 30;
        step.kpw = 90;
        steps.push_back(step);
    }
    panel::SetpointProgram program;
    program.assign(steps, QStringLiteral("bench.vpg"));
    return program;
}

void measure(SimulatedLines& lines, bool serial, const char* name)
{
    std::atomic<int> seen{0};
    lines.simulator().setRequestLog([&seen](sim::Framing, QByteArrayView) { ++seen; });
    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    lines.configure(bus);
    const core::DeviceRecord target = device(lines, serial);
    if (serial)
        bus.selectPort({target.Port, 115200});

    panel::ProgramWriteRequest request;
    request.device = target;
    request.program = twentySteps();
    request.title = request.program.fileName();
    request.number = 4;
    request.allChannels = true;
    panel::ProgramWrite write(request);
    auto start = Clock::now();
    const panel::ProgramWriteResult& result = write.run(bus);
    const double writeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int written = seen.exchange(0);

    // A polling read of the device's four signals on the same link.
    const core::DeviceTable devices = core::DeviceTable::of(target);
    comm::ModbusExchanges exchanges(bus, devices);
    start = Clock::now();
    int good = 0;
    for (int read = 0; read < kPollReads; ++read)
        good += exchanges.ReadRegisterBlock(0, kChannels, 0).good() ? 1 : 0;
    const double pollSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    lines.simulator().setRequestLog({});

    const double perWrite = 1000.0 * writeSeconds / result.exchanges;
    const double perPoll = 1000.0 * pollSeconds / kPollReads;
    std::printf("%s: %s, exchanges %d (simulator saw %d) against %d needed (write + read-back); "
                "%.3f ms per exchange against %.3f ms per polling read (%d/%d good): ratio %.2f "
                "(target <= 1.10)\n",
                name, result.ok() ? "written and verified" : "NOT verified", result.exchanges,
                written, panel::ProgramWrite::plannedExchanges(request), perWrite, perPoll, good,
                kPollReads, perWrite / perPoll);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    SimulatedLines lines({regulator()});
    if (lines.error() || !lines.libraryLoaded()) {
        std::fprintf(stderr, "simulator or helper library missing\n");
        return 1;
    }
    measure(lines, false, "RTU over TCP");
    measure(lines, true, "RTU on a pty, 115200 baud");
    return 0;
}
