// A 20-step program written from the control panel into every channel of a 4-channel
// regulator while polling at 1 s runs on the same link, over RTU over TCP and over a
// pseudo-terminal. Rounds alternate with a reference of the same polling without a write, for
// as long as the write took. Prints, per link, the window's longest event-loop stall, the
// longest gap between two passes, and the overload messages; asserts nothing.
#include "acquisition/acquisition_thread.h"
#include "core/lang.h"
#include "core/ui/file_prompt.h"
#include "panel/program_file.h"
#include "panel/ui/panel_window.h"
#include "panel/ui/program_editor.h"
#include "panel_bench_rig.h"
#include "scripted_asker.h"
#include "simulated_lines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

using namespace vostrand;
using testing_support::SimulatedLines;

constexpr int kRounds = 5;

bool measure(SimulatedLines& lines, bool serial, const char* name)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("bench.vpg"));
    if (!panel::ProgramFile::write(file, bench::twentySteps(), core::RegionalFormat::russian()).ok)
        return false;
    const core::DeviceRecord target = bench::regulatorRecord(lines, serial);
    acquisition::AcquisitionThread::Setup setup;
    setup.station = bench::polledStation(folder.path(), target);
    if (!setup.station)
        return false;
    acquisition::AcquisitionThread acquisition(std::move(setup));
    // The window takes its devices from the first snapshot.
    while (!acquisition.lastSnapshot())
        QThread::msleep(5);
    const core::Lang lang;
    bench::PollingWatch watch(acquisition, lang.text(u"PollOverload"));
    testing::ScriptedAsker asker;
    asker.fallback = QMessageBox::Yes;
    bench::ChosenFile files(file);
    panel::EngineerPassword password;
    panel::ui::PanelContext context;
    context.dialog.asker = &asker;
    context.dialog.regional = core::RegionalFormat::russian();
    context.files = &files;
    context.password = &password;
    panel::ui::PanelWindow window(acquisition, lang, context);
    window.show();
    bool started = false;
    acquisition.startPolling([&started](auto refusal) { started = !refusal; });
    watch.run([&] { return started && !window.busy(); }, 2.5);
    window.showTab(panel::ui::PanelWindow::Tab::Editor);
    window.openFile();
    window.setAllChannels(true);
    if (window.editor().program().stepCount() != 20) {
        std::fprintf(stderr, "%s: the program did not open (%d steps)\n", name,
                     window.editor().program().stepCount());
        return false;
    }

    std::vector<double> writeStall, referenceStall, writeGap, referenceGap;
    int overloads = 0;
    int unverified = 0;
    double writeSeconds = 2;
    for (int round = 0; round < kRounds; ++round) {
        asker.texts = {QStringLiteral("4")};
        asker.asked.clear();
        window.writeProgram();
        const bench::Round write = watch.run([&] { return !window.busy(); }, 0);
        const bool verified =
            !asker.asked.empty() && asker.asked.back().text.contains(QStringLiteral("совпадает"));
        if (!verified) {
            ++unverified;
            std::fprintf(
                stderr, "%s (%lld texts asked, write %s): %s\n", name,
                static_cast<long long>(asker.textsAsked.size()),
                window.action(QStringLiteral("WriteProgram"))->isEnabled() ? "enabled" : "disabled",
                asker.asked.empty() ? "nothing reported" : qPrintable(asker.asked.back().text));
        }
        writeSeconds = write.seconds;
        const bench::Round reference = watch.run([] { return true; }, writeSeconds);
        writeStall.push_back(write.longestStallMs);
        referenceStall.push_back(reference.longestStallMs);
        writeGap.push_back(write.longestPassGapMs);
        referenceGap.push_back(reference.longestPassGapMs);
        overloads += write.overloads;
    }
    acquisition.stopPolling();
    watch.run([] { return true; }, 0.5);

    std::printf("%s, %d rounds, a write of %.2f s (%d not verified) against polling alone:\n", name,
                kRounds, writeSeconds, unverified);
    bench::printFigure("longest event-loop stall while writing, ms", writeStall, "target <= 16");
    bench::printFigure("longest event-loop stall, polling alone, ms", referenceStall, "reference");
    bench::printFigure("longest gap between passes while writing, ms", writeGap, "period 1000");
    bench::printFigure("longest gap between passes, polling alone, ms", referenceGap, "reference");
    std::printf("  overload messages while writing: %d (target 0)\n", overloads);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SimulatedLines lines({bench::regulator()});
    if (lines.error() || !lines.libraryLoaded()) {
        std::fprintf(stderr, "simulator or helper library missing\n");
        return 1;
    }
    const bool done =
        measure(lines, false, "RTU over TCP") && measure(lines, true, "RTU on a pty, 115200 baud");
    return done ? 0 : 1;
}
