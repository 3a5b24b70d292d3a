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

constexpr int kAddress = 7;
constexpr int kChannels = 4;
constexpr int kRounds = 5;

class ChosenFile : public core::ui::FilePrompt
{
public:
    explicit ChosenFile(QString path)
        : m_path(std::move(path))
    {}
    std::optional<QString> openFile(QWidget*, const core::ui::FileQuestion&) override
    {
        return m_path;
    }
    std::optional<QString> saveFile(QWidget*, const core::ui::FileQuestion&) override
    {
        return m_path;
    }

private:
    QString m_path;
};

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
    record.Regtype = core::DeviceRecord::kProgramRegulator;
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

std::vector<panel::ProgramStep> twentySteps()
{
    std::vector<panel::ProgramStep> steps;
    for (int index = 0; index < 20; ++index) {
        panel::ProgramStep step;
        step.ty = index % 2 == 0 ? 0 : 1;
        step.ti_v_n_pw = static_cast<quint16>(index % 2 == 0 ? 600 : 10 + index);
        step.sp = static_cast<qint16>(1000 + 50 * index);
        steps.push_back(step);
    }
    return steps;
}

std::unique_ptr<core::Station> station(const QString& folder, const core::DeviceRecord& target)
{
    auto made = std::make_unique<core::Station>(folder);
    made->settings().set(core::SettingKey::DataFolder, folder);
    made->settings().set(core::SettingKey::PollingPeriod, 1);
    made->settings().set(core::SettingKey::ReplyTimeout, 300);
    // The shortest pause after a reply the settings allow, as on a fast line.
    made->settings().set(core::SettingKey::DelayAfterReply, 15);
    if (!made->devices().append(target))
        return nullptr;
    for (int channel = 0; channel < kChannels; ++channel) {
        core::SensorRecord sensor;
        sensor.Name = QStringLiteral("Зона %1").arg(channel + 1);
        sensor.Aktiv = true;
        sensor.Adr = target.NetAdress;
        sensor.Can = static_cast<qint16>(channel);
        sensor.Ind = 0;
        sensor.Dimension = QStringLiteral("°C");
        if (!made->sensors().append(sensor))
            return nullptr;
    }
    return made;
}

// What one round saw on the window's thread.
struct Round
{
    double longestStallMs = 0;
    double longestPassGapMs = 0;
    int passes = 0;
    int overloads = 0;
    double seconds = 0;
    bool written = true;
};

// Counts what polling shows while a round runs: passes, their gaps, overload messages.
class PollingWatch : public QObject
{
public:
    PollingWatch(acquisition::AcquisitionThread& acquisition, QString overload)
        : m_overload(std::move(overload))
    {
        connect(&acquisition, &acquisition::AcquisitionThread::snapshotPublished, this,
                [this](const acquisition::SnapshotPtr& snapshot) {
                    if (!snapshot->passTime.isValid() || snapshot->passTime == m_lastPass)
                        return;
                    if (m_lastPass.isValid() && m_counting) {
                        ++m_round.passes;
                        m_round.longestPassGapMs =
                            std::max(m_round.longestPassGapMs,
                                     double(m_lastPass.msecsTo(snapshot->passTime)));
                    }
                    m_lastPass = snapshot->passTime;
                });
        connect(&acquisition, &acquisition::AcquisitionThread::statusChanged, this,
                [this](core::StatusKind, const QString& text) {
                    if (m_counting && text == m_overload)
                        ++m_round.overloads;
                });
    }

    // Runs the event loop until `done`, timing its longest stall with a 1 ms timer.
    template <typename Done> Round run(Done done, double atLeastSeconds)
    {
        m_round = {};
        m_counting = true;
        QElapsedTimer clock;
        clock.start();
        qint64 lastBeat = clock.nsecsElapsed();
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        connect(&beat, &QTimer::timeout, this, [&] {
            const qint64 now = clock.nsecsElapsed();
            m_round.longestStallMs = std::max(m_round.longestStallMs, double(now - lastBeat) / 1e6);
            lastBeat = now;
        });
        beat.start();
        // Waits for events (the beat wakes it each millisecond) rather than spinning, so that
        // the window's thread takes no core from the Bus.
        while (!done() || double(clock.elapsed()) < atLeastSeconds * 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        beat.stop();
        m_counting = false;
        m_round.seconds = double(clock.elapsed()) / 1000.0;
        return m_round;
    }

private:
    QString m_overload;
    QDateTime m_lastPass;
    Round m_round;
    bool m_counting = false;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printFigure(const char* what, std::vector<double> values, const char* target)
{
    std::sort(values.begin(), values.end());
    std::printf("  %s: median %.1f, spread %.1f..%.1f (%s)\n", what, median(values), values.front(),
                values.back(), target);
}

bool measure(SimulatedLines& lines, bool serial, const char* name)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("bench.vpg"));
    if (!panel::ProgramFile::write(file, twentySteps(), core::RegionalFormat::russian()).ok)
        return false;
    const core::DeviceRecord target = device(lines, serial);
    acquisition::AcquisitionThread::Setup setup;
    setup.station = station(folder.path(), target);
    if (!setup.station)
        return false;
    acquisition::AcquisitionThread acquisition(std::move(setup));
    // The window takes its devices from the first snapshot.
    while (!acquisition.lastSnapshot())
        QThread::msleep(5);
    const core::Lang lang;
    PollingWatch watch(acquisition, lang.text(u"PollOverload"));
    testing::ScriptedAsker asker;
    asker.fallback = QMessageBox::Yes;
    ChosenFile files(file);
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
        const Round write = watch.run([&] { return !window.busy(); }, 0);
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
        const Round reference = watch.run([] { return true; }, writeSeconds);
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
    printFigure("longest event-loop stall while writing, ms", writeStall, "target <= 16");
    printFigure("longest event-loop stall, polling alone, ms", referenceStall, "reference");
    printFigure("longest gap between passes while writing, ms", writeGap, "period 1000");
    printFigure("longest gap between passes, polling alone, ms", referenceGap, "reference");
    std::printf("  overload messages while writing: %d (target 0)\n", overloads);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SimulatedLines lines({regulator()});
    if (lines.error() || !lines.libraryLoaded()) {
        std::fprintf(stderr, "simulator or helper library missing\n");
        return 1;
    }
    const bool done =
        measure(lines, false, "RTU over TCP") && measure(lines, true, "RTU on a pty, 115200 baud");
    return done ? 0 : 1;
}
