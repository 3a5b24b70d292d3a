// What the control panel's benchmarks share: the program regulator they talk to (20 programs
// of every step type with own coefficients, on the simulator's RTU-over-TCP listener or its
// pty), a station polling it every second, the panel window on it, and a watch of the window's
// event loop, its longest event and the passes while a round runs.
#pragma once

#include "acquisition/acquisition_thread.h"
#include "bench_rounds.h"
#include "core/device_record.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/ui/file_prompt.h"
#include "event_timing_application.h"
#include "panel/program_step.h"
#include "panel/ui/panel_window.h"
#include "scripted_asker.h"
#include "simulated_lines.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace vostrand::bench {

inline constexpr int kRegulatorAddress = 7;
inline constexpr int kRegulatorChannels = 4;

inline sim::InstrumentConfig regulator(int channels = kRegulatorChannels)
{
    sim::InstrumentConfig config;
    config.address = kRegulatorAddress;
    config.model = QStringLiteral("ПР-04");
    config.channels.resize(std::size_t(channels));
    config.configurationWord = 0xE059; // 20 programs, every step type
    return config;
}

inline core::DeviceRecord regulatorRecord(const testing_support::SimulatedLines& lines, bool serial,
                                          int channels = kRegulatorChannels)
{
    using testing_support::SimulatedLines;
    core::DeviceRecord record;
    record.Name = QStringLiteral("ПР-04");
    record.NetAdress = QStringLiteral("07");
    record.Canals = static_cast<qint16>(channels);
    record.Regtype = core::DeviceRecord::kProgramRegulator;
    record.Prcount = 20;
    record.Prtype = 2;
    record.Sttype = 1;
    record.Pidtype = 1;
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

// Ramps and holds by turns, each with its own coefficients.
inline std::vector<panel::ProgramStep> twentySteps()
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
    return steps;
}

// Answers every file question with one path.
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

// A station polling `target`'s channels every second, recording into `folder`.
inline std::unique_ptr<core::Station> polledStation(const QString& folder,
                                                    const core::DeviceRecord& target)
{
    auto made = std::make_unique<core::Station>(folder);
    made->settings().set(core::SettingKey::DataFolder, folder);
    made->settings().set(core::SettingKey::PollingPeriod, 1);
    made->settings().set(core::SettingKey::ReplyTimeout, 300);
    // The shortest pause after a reply the settings allow, as on a fast line.
    made->settings().set(core::SettingKey::DelayAfterReply, 15);
    if (!made->devices().append(target))
        return nullptr;
    for (int channel = 0; channel < target.Canals; ++channel) {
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
    LongestEvent longestEvent;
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
        EventTimingApplication* const application = EventTimingApplication::instance();
        if (application)
            application->takeLongest();
        // Waits for events (the beat wakes it each millisecond) rather than spinning, so that
        // the window's thread takes no core from the Bus.
        while (!done() || double(clock.elapsed()) < atLeastSeconds * 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        beat.stop();
        if (application)
            m_round.longestEvent = application->takeLongest();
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

// Each round of an activity against its reference round of polling alone.
inline void printRounds(const char* activity, const std::vector<Round>& active,
                        const std::vector<Round>& reference)
{
    const auto series = [](const std::vector<Round>& rounds, auto figure) {
        std::vector<double> values;
        for (const Round& round : rounds)
            values.push_back(figure(round));
        return values;
    };
    const auto line = [activity](const char* what) {
        return std::string(what) + " while " + activity;
    };
    const auto stall = [](const Round& round) {
        return round.longestStallMs;
    };
    const auto gap = [](const Round& round) {
        return round.longestPassGapMs;
    };
    const auto eventCpu = [](const Round& round) {
        return round.longestEvent.cpuMs;
    };
    printFigure(line("longest event-loop stall").append(", ms").c_str(), series(active, stall),
                "target <= 16");
    printFigure("longest event-loop stall, polling alone, ms", series(reference, stall),
                "reference");
    printFigure(line("core time of the longest event").append(", ms").c_str(),
                series(active, eventCpu), "the window's own work in the stall");
    const auto longest =
        std::max_element(active.begin(), active.end(), [](const Round& a, const Round& b) {
            return a.longestEvent.wallMs < b.longestEvent.wallMs;
        });
    if (longest != active.end()) {
        std::printf("  longest event while %s: %.1f ms, %.1f ms of it on a core (%s)\n", activity,
                    longest->longestEvent.wallMs, longest->longestEvent.cpuMs,
                    qPrintable(longest->longestEvent.what));
    }
    printFigure(line("longest gap between passes").append(", ms").c_str(), series(active, gap),
                "period 1000");
    printFigure("longest gap between passes, polling alone, ms", series(reference, gap),
                "reference");
    int overloads = 0;
    for (const Round& round : active)
        overloads += round.overloads;
    std::printf("  overload messages while %s: %d (target 0)\n", activity, overloads);
}

// A station polling `target` every second and the control panel on it, shown, with scripted
// answers and `chosenFile` for every file question.
class PanelRig
{
public:
    PanelRig(const QString& folder, const core::DeviceRecord& target, const QString& chosenFile)
        : files(chosenFile)
    {
        acquisition::AcquisitionThread::Setup setup;
        setup.station = polledStation(folder, target);
        if (!setup.station)
            return;
        acquisition = std::make_unique<acquisition::AcquisitionThread>(std::move(setup));
        // The window takes its devices from the first snapshot.
        while (!acquisition->lastSnapshot())
            QThread::msleep(5);
        watch = std::make_unique<PollingWatch>(*acquisition, lang.text(u"PollOverload"));
        panel::ui::PanelContext context;
        context.dialog.asker = &asker;
        context.dialog.regional = core::RegionalFormat::russian();
        context.files = &files;
        context.password = &password;
        window = std::make_unique<panel::ui::PanelWindow>(*acquisition, lang, context);
        window->show();
    }

    ~PanelRig()
    {
        if (!acquisition)
            return;
        acquisition->stopPolling();
        watch->run([] { return true; }, 0.5);
    }

    // Starts polling and waits for the window's first reads to end.
    bool startPolling()
    {
        if (!window)
            return false;
        bool started = false;
        acquisition->startPolling([&started](auto refusal) { started = !refusal; });
        watch->run([&] { return started && !window->busy(); }, 2.5);
        return started;
    }

    // Declared before the window, which holds them to its end.
    const core::Lang lang;
    testing::ScriptedAsker asker;
    ChosenFile files;
    panel::EngineerPassword password;
    std::unique_ptr<acquisition::AcquisitionThread> acquisition;
    std::unique_ptr<PollingWatch> watch;
    std::unique_ptr<panel::ui::PanelWindow> window;
};

} // namespace vostrand::bench
