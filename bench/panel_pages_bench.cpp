// The programs tab's watch and the parameter pages of an 8-channel program regulator over RTU
// over TCP: the exchanges a watch tick and a full read of each page cost, and their time per
// exchange against a polling read of the same device, in alternating rounds. Then the
// window's 3-second watch while polling at 1 s runs on the same link, against polling alone:
// the longest event-loop stall, the longest gap between passes, overload messages. Prints
// figures; asserts nothing.
#include "comm/bus.h"
#include "comm/modbus_exchanges.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "panel/parameter_read.h"
#include "panel/run_refresh.h"
#include "panel/ui/panel_window.h"
#include "panel/ui/programs_page.h"
#include "panel_bench_rig.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include <QTemporaryDir>

namespace {

using namespace vostrand;
using Clock = std::chrono::steady_clock;
using testing_support::SimulatedLines;

constexpr int kChannels = 8;
constexpr int kRounds = 5;
constexpr int kPollReads = 200;
constexpr int kJobRepeats = 10;     // per round, so that a round is as long as its reference
constexpr double kWatchSeconds = 9; // three ticks

core::DeviceRecord regulator(const SimulatedLines& lines)
{
    core::DeviceRecord record = bench::regulatorRecord(lines, false, kChannels);
    record.alarm_in = 1;
    record.timer_in = 1;
    return record;
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Seconds per polling read of the device's signals.
double pollRound(comm::Bus& bus, const core::DeviceRecord& target)
{
    const core::DeviceTable devices = core::DeviceTable::of(target);
    comm::ModbusExchanges exchanges(bus, devices);
    const auto start = Clock::now();
    for (int read = 0; read < kPollReads; ++read)
        (void)exchanges.ReadRegisterBlock(0, kChannels, 0);
    return seconds(start) / kPollReads;
}

struct Cost
{
    int exchanges = 0;
    std::vector<double> ratios;
};

void measureJobs(SimulatedLines& lines)
{
    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    lines.configure(bus);
    const core::DeviceRecord target = regulator(lines);
    const core::Lang lang;

    panel::RunRefreshRequest refresh;
    refresh.device = target;
    refresh.channels.resize(kChannels);
    refresh.texts = lang.table();
    // The first refresh also reads each channel's program; a tick reads only the states.
    refresh.channels = panel::RunRefresh(refresh).run(bus).channels;

    const std::vector<std::pair<const char*, std::optional<panel::ParameterPage>>> jobs{
        {"watch tick", std::nullopt},
        {"inputs page", panel::ParameterPage::Inputs},
        {"regulation page", panel::ParameterPage::Regulation},
        {"alarm page", panel::ParameterPage::Alarm},
        {"timers page", panel::ParameterPage::Timers}};
    std::map<const char*, Cost> costs;
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& [name, page] : jobs) {
            const auto start = Clock::now();
            int exchanges = 0;
            for (int repeat = 0; repeat < kJobRepeats; ++repeat) {
                exchanges = page ? panel::ParameterRead(*page, target).run(bus).exchanges
                                 : panel::RunRefresh(refresh).run(bus).exchanges;
            }
            const double perExchange = seconds(start) / (kJobRepeats * std::max(1, exchanges));
            const double perPoll = pollRound(bus, target);
            costs[name].exchanges = exchanges;
            costs[name].ratios.push_back(perExchange / perPoll);
        }
    }
    std::printf("8-channel program regulator, RTU over TCP, %d rounds, each against %d polling "
                "reads:\n",
                kRounds, kPollReads);
    for (const auto& [name, page] : jobs) {
        std::vector<double> ratios = costs[name].ratios;
        std::sort(ratios.begin(), ratios.end());
        std::printf("  %s: %d exchanges; time per exchange against a polling read: median %.2f, "
                    "spread %.2f..%.2f (target <= 1.10)\n",
                    name, costs[name].exchanges, bench::median(ratios), ratios.front(),
                    ratios.back());
    }
}

bool measureWatch(SimulatedLines& lines)
{
    QTemporaryDir folder;
    bench::PanelRig rig(folder.path(), regulator(lines), folder.path());
    if (!rig.startPolling())
        return false;
    panel::ui::PanelWindow& window = *rig.window;
    window.showTab(panel::ui::PanelWindow::Tab::Programs);
    rig.watch->run([&] { return !window.busy(); }, 0.5);

    std::vector<bench::Round> watched, references;
    for (int round = 0; round < 3; ++round) {
        window.programs().setWatching(true);
        // The device answers the probe first.
        rig.watch->run([&] { return !window.busy(); }, 0);
        if (!window.programs().watching()) {
            std::fprintf(stderr, "the watch did not start: %s\n",
                         rig.asker.asked.empty() ? "" : qPrintable(rig.asker.asked.back().text));
            return false;
        }
        watched.push_back(rig.watch->run([] { return true; }, kWatchSeconds));
        window.programs().setWatching(false);
        rig.watch->run([&] { return !window.busy(); }, 0);
        references.push_back(rig.watch->run([] { return true; }, kWatchSeconds));
    }
    int passes = 0;
    for (const bench::Round& round : watched)
        passes += round.passes;
    std::printf("The programs tab's watch (every 3 s) while polling at 1 s, 3 rounds of %.0f s "
                "against polling alone (%d passes while watching):\n",
                kWatchSeconds, passes);
    bench::printRounds("watching", watched, references);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::EventTimingApplication application(argc, argv);
    SimulatedLines lines({bench::regulator(kChannels)});
    if (lines.error() || !lines.libraryLoaded()) {
        std::fprintf(stderr, "simulator or helper library missing\n");
        return 1;
    }
    measureJobs(lines);
    return measureWatch(lines) ? 0 : 1;
}
