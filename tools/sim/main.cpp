// vostrand-sim: simulated instruments on TCP and pseudo-terminals, for tests and demos.
#include "archive_copy_writer.h"
#include "sim_command_line.h"
#include "simulator.h"
#include "simulator_host.h"

#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

namespace {

using namespace vostrand::sim;

// Converts to the local 8-bit encoding and flushes at once, so a process reading this program's
// output sees each line as soon as it is printed, not when a buffer fills.
void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// SIGINT and SIGTERM arrive through a descriptor the event loop watches: no handler runs in
// signal context and no flag is shared. Blocked before any thread starts, so all inherit it.
int blockStopSignals()
{
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGTERM);
    // With the two signals blocked, they no longer end the process; they queue on the signalfd
    // instead. The function returns −1 when signalfd fails, and main reports that only after the
    // help and archive-copy paths, which never watch the descriptor.
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
    return signalfd(-1, &stopSet, SFD_CLOEXEC | SFD_NONBLOCK);
}

// Instruments, faults, the late-reply delay and the fault seed all come from the parsed setup and
// are handed to the simulator before any endpoint starts.
void configure(Simulator& simulator, const SimSetup& setup)
{
    for (const InstrumentConfig& instrument : setup.instruments)
        simulator.addInstrument(instrument);
    for (const auto& [address, fault] : setup.faults)
        simulator.addFault(address, fault);
    simulator.setLateReplyMs(setup.lateReplyMs);
    simulator.setFaultSeed(setup.faultSeed);
}

// Returns 1 at the first write error. It also returns 1 when no instrument has an archive, so the
// process fails even if nothing else went wrong. Each folder written is printed on stdout, one per
// line.
int writeArchiveCopies(const SimSetup& setup)
{
    int written = 0;
    for (const InstrumentConfig& instrument : setup.instruments) {
        if (!instrument.archive)
            continue;
        if (const auto error = ArchiveCopyWriter::write(instrument, setup.archiveCopies)) {
            print(stderr, QStringLiteral("vostrand-sim: %1\n").arg(*error));
            return 1;
        }
        print(stdout, ArchiveCopyWriter::folderFor(setup.archiveCopies, instrument.address) +
                          QLatin1Char('\n'));
        ++written;
    }
    if (written == 0)
        print(stderr, QStringLiteral("vostrand-sim: no --device has an archive\n"));
    return written == 0 ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const int signalDescriptor = blockStopSignals();
    QCoreApplication application(argc, argv);
    const SimCommandLineResult parsed = SimCommandLine::parse(application.arguments().mid(1));
    if (!parsed.setup) {
        print(stderr,
              QStringLiteral("vostrand-sim: %1\n(--help lists the options)\n").arg(parsed.error));
        // Exit status 2 marks a command-line error; runtime failures below return 1.
        return 2;
    }
    if (parsed.setup->help) {
        print(stdout, SimCommandLine::usage());
        return 0;
    }
    if (!parsed.setup->archiveCopies.isEmpty())
        return writeArchiveCopies(*parsed.setup);
    if (signalDescriptor < 0) {
        print(stderr, QStringLiteral("vostrand-sim: cannot watch the stop signals\n"));
        return 1;
    }

    Simulator simulator;
    configure(simulator, *parsed.setup);
    // The QFile exists even when no log is asked for, because the callback captures it by
    // reference. It must stay open until the callback is cleared.
    QFile requestLog(parsed.setup->requestLog);
    if (!parsed.setup->requestLog.isEmpty()) {
        if (!requestLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            print(stderr, QStringLiteral("vostrand-sim: %1: %2\n")
                              .arg(parsed.setup->requestLog, requestLog.errorString()));
            return 1;
        }
        // Written as each request comes, so that a test reads what was sent so far.
        simulator.setRequestLog([&requestLog](Framing framing, QByteArrayView request) {
            requestLog.write(Simulator::describe(framing, request).toUtf8() + '\n');
            requestLog.flush();
        });
    }
    SimulatorHost host(simulator);
    if (const std::optional<QString> error = host.start(parsed.setup->endpoints)) {
        print(stderr, QStringLiteral("vostrand-sim: %1\n").arg(*error));
        return 1;
    }
    QString banner;
    for (const EndpointInfo& endpoint : host.endpoints())
        banner += QStringLiteral("listening %1\n").arg(endpoint.description);
    // "ready" comes only after every endpoint line, so a reader can wait for it before connecting.
    print(stdout, banner + QStringLiteral("ready\n"));

    QSocketNotifier stopSignals(signalDescriptor, QSocketNotifier::Read);
    QObject::connect(&stopSignals, &QSocketNotifier::activated, &application, [signalDescriptor] {
        signalfd_siginfo info{};
        // Drains every queued signal record so the non-blocking descriptor stops reporting
        // readable. The loop ends when read returns a short count, or −1 once the descriptor is
        // empty.
        while (read(signalDescriptor, &info, sizeof info) == sizeof info) {
        }
        QCoreApplication::quit();
    });
    const int status = application.exec();
    host.stop(); // closes every endpoint and removes the pty links
    // requestLog was declared after simulator, so it is destroyed first. Clearing the callback
    // here keeps it from writing through a dangling reference.
    simulator.setRequestLog({});
    close(signalDescriptor);
    return status;
}
