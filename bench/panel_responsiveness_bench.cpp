// A 20-step program written from the control panel into every channel of a 4-channel
// regulator while polling at 1 s runs on the same link, over RTU over TCP and over a
// pseudo-terminal. Rounds alternate with a reference of the same polling without a write, for
// as long as the write took. Prints, per link, the window's longest event-loop stall and its
// longest event (with the time it had a core), the longest gap between two passes, and the
// overload messages; asserts nothing.
#include "panel/program_file.h"
#include "panel/ui/panel_window.h"
#include "panel/ui/program_editor.h"
#include "panel_bench_rig.h"
#include "simulated_lines.h"

#include <cstdio>
#include <vector>

#include <QAction>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

using namespace vostrand;
using testing_support::SimulatedLines;

constexpr int kRounds = 5;
constexpr int kAftermathMs = 300;

bool measure(SimulatedLines& lines, bool serial, const char* name)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("bench.vpg"));
    if (!panel::ProgramFile::write(file, bench::twentySteps(), core::RegionalFormat::russian()).ok)
        return false;
    bench::PanelRig rig(folder.path(), bench::regulatorRecord(lines, serial), file);
    if (!rig.startPolling())
        return false;
    panel::ui::PanelWindow& window = *rig.window;
    rig.asker.fallback = QMessageBox::Yes;
    window.showTab(panel::ui::PanelWindow::Tab::Editor);
    window.openFile();
    window.setAllChannels(true);
    if (window.editor().program().stepCount() != 20) {
        std::fprintf(stderr, "%s: the program did not open (%d steps)\n", name,
                     window.editor().program().stepCount());
        return false;
    }
    // The write starts from a window that has been laid out and drawn with its program.
    rig.watch->run([] { return true; }, 0.5);

    std::vector<bench::Round> writes, references;
    int unverified = 0;
    for (int round = 0; round < kRounds; ++round) {
        rig.asker.texts = {QStringLiteral("4")};
        rig.asker.asked.clear();
        window.writeProgram();
        // The round ends a little after the job, so that the window's redraw counts in it.
        QElapsedTimer idle;
        writes.push_back(rig.watch->run(
            [&] {
                if (window.busy())
                    return false;
                if (!idle.isValid())
                    idle.start();
                return idle.elapsed() >= kAftermathMs;
            },
            0));
        const auto& asked = rig.asker.asked;
        if (asked.empty() || !asked.back().text.contains(QStringLiteral("совпадает"))) {
            ++unverified;
            std::fprintf(stderr, "%s (%lld texts asked, write %s): %s\n", name,
                         static_cast<long long>(rig.asker.textsAsked.size()),
                         window.action(QStringLiteral("WriteProgram"))->isEnabled() ? "enabled"
                                                                                    : "disabled",
                         asked.empty() ? "nothing reported" : qPrintable(asked.back().text));
        }
        references.push_back(rig.watch->run([] { return true; }, writes.back().seconds));
    }

    std::printf("%s, %d rounds, a write of %.2f s (%d not verified) against polling alone:\n", name,
                kRounds, writes.back().seconds, unverified);
    bench::printRounds("writing", writes, references);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::EventTimingApplication application(argc, argv);
    SimulatedLines lines({bench::regulator()});
    if (lines.error() || !lines.libraryLoaded()) {
        std::fprintf(stderr, "simulator or helper library missing\n");
        return 1;
    }
    const bool done =
        measure(lines, false, "RTU over TCP") && measure(lines, true, "RTU on a pty, 115200 baud");
    return done ? 0 : 1;
}
