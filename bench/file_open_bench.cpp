// Opening data files into file views, in one run:
//  - a 1,000,000-line file of 16 sensors with T, SP and Pw (about 390 MB, made by
//    make_data_file.py): read, scanned and filled as the open command does it (rows from the
//    reference line, 48 series), against pandas.read_csv(path, sep=' ', header=None,
//    encoding='cp1251') on the same file in a child process (target: at least 5 times faster);
//    the peak of this process' memory over its size before, against the file's size (target:
//    at most 2 times);
//  - a month file (2,600,000 lines of 8 sensors) opened through the open command into a window
//    offscreen: the time until the first drawn picture of its curves, and the longest stall of
//    the event loop meanwhile (the window never freezes).
// Prints figures; asserts nothing.
//
// Rounds of ours and pandas alternate; the ratio and the month file's figures are the median
// of the rounds with their spread. Without a display it draws offscreen.
//
//   vostrand_bench_file_open [--file FILE] [--month FILE] [--keep] [--no-pandas] [--no-month]
//                            [--rounds N]
// Without files, make_data_file.py writes them into a temporary folder (and --keep keeps them).
#include "bench_rounds.h"
#include "core/lang.h"
#include "core/ui/message_asker.h"
#include "event_timing_application.h"
#include "recorders/data_file_loader.h"
#include "recorders/data_file_rows.h"
#include "recorders/recorder_fill.h"
#include "recorders/recorder_station.h"
#include "recorders/ui/data_file_opener.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"

#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace vostrand;
using namespace vostrand::recorders;
using Clock = std::chrono::steady_clock;

constexpr int kMonthLines = 2'600'000;
constexpr int kMonthSensors = 8;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A value of /proc/self/status in kB (VmRSS, VmHWM); 0 where there is none.
qint64 statusKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(qstrlen(key)))
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
    }
    return 0;
}

// Debian's interpreter, which has python3-pandas; another one first in PATH may lack it.
QString python()
{
    const QString debian =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return debian.isEmpty() ? QStringLiteral("python3") : debian;
}

QString script(const char* name)
{
    return QStringLiteral(VOSTRAND_BENCH_SOURCE_DIR "/") + QLatin1String(name);
}

bool makeFile(const QString& path, int lines, int sensors)
{
    std::printf("writing %s (%d lines of %d sensors) ...\n", qPrintable(path), lines, sensors);
    std::fflush(stdout);
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedChannels);
    maker.start(python(),
                {script("make_data_file.py"), path, QStringLiteral("--lines"),
                 QString::number(lines), QStringLiteral("--sensors"), QString::number(sensors)});
    return maker.waitForFinished(-1) && maker.exitCode() == 0;
}

// The seconds pandas takes for read_csv, as the child measures them; negative without pandas.
double pandasSeconds(const QString& path)
{
    QProcess child;
    child.start(python(),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, time, pandas\n"
                                "t = time.perf_counter()\n"
                                "frame = pandas.read_csv(sys.argv[1], sep=' ', header=None, "
                                "encoding='cp1251')\n"
                                "print(time.perf_counter() - t, frame.shape[0])\n"),
                 path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::printf("pandas: %s\n", child.readAllStandardError().constData());
        return -1.0;
    }
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    std::printf("pandas.read_csv: %s s, %s rows\n", words.value(0).constData(),
                words.value(1).constData());
    return words.value(0).toDouble();
}

// The open command's work without a window: read and scan, rows from the reference line, the
// fill of every series.
double ourOpen(const QString& path, qint64& points)
{
    const auto start = Clock::now();
    std::shared_ptr<const DataLines> lines;
    std::vector<RecorderRow> rows;
    {
        // The open command lets its loader go once the rows are made, as here.
        DataFileLoader loader(path);
        if (loader.run() != DataFileLoader::Outcome::Loaded) {
            std::printf("cannot read %s\n", qPrintable(path));
            return -1.0;
        }
        const DataFileSummary summary = loader.summary();
        lines = loader.lines();
        rows = DataFileRows::fromReferenceLine(
            (*lines)[static_cast<std::size_t>(summary.referenceLine)], summary.highestKind,
            QStringLiteral("Датчик"));
    }
    const double read = secondsSince(start);
    FillRequest request;
    request.rows = RecorderFill::targetsOf(rows);
    request.fileView = true;
    RecorderFill fill(std::move(request), std::move(lines));
    lines.reset();
    fill.run();
    const FillResult result = fill.takeResult();
    const double all = secondsSince(start);
    points = result.store.rows() * result.store.seriesCount();
    std::printf("ours: %.3f s (read and scan %.3f s, fill %.3f s), %zu series, %lld rows\n", all,
                read, all - read, rows.size(), static_cast<long long>(result.store.rows()));
    return all;
}

class NoLines : public RecorderStation
{
public:
    void readDataLines(LinesReady ready) override { ready(std::make_shared<const DataLines>()); }
    void renameSensor(const QString&, const QString&) override {}
    void setTimeAxisHours(int) override {}
};

struct MonthRound
{
    double firstPictureS = 0;
    double filledS = 0;
    double longestStallMs = 0;
    vostrand::bench::LongestEvent longestEvent;
};

// The month file through the open command into a window: until its chart has drawn the
// first picture and until the whole file is in, with the event loop's longest stall and its
// longest event meanwhile.
MonthRound monthFile(const QString& path)
{
    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    frame.resize(1400, 900);
    frame.show();
    core::Lang lang;
    core::ui::MessageAsker asker;
    NoLines station;
    recorders::ui::RecorderWindows windows(*area, lang, asker, station,
                                           core::RegionalFormat::russian());
    recorders::ui::DataFileOpener opener(windows);

    MonthRound round;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        round.longestStallMs = std::max(round.longestStallMs, double(now - lastTick) / 1e6);
        lastTick = now;
    });
    bool drawn = false;
    bool done = false;
    const auto picture = [&](recorders::ui::RecorderWindow* window) {
        if (drawn)
            return;
        window->chart()->replot(QCustomPlot::rpImmediateRefresh);
        round.firstPictureS = double(clock.nsecsElapsed()) / 1e9;
        drawn = true;
    };
    QObject::connect(&opener, &recorders::ui::DataFileOpener::firstPoints, picture);
    QObject::connect(&opener, &recorders::ui::DataFileOpener::opened,
                     [&](recorders::ui::RecorderWindow* window) {
                         picture(window);
                         round.filledS = double(clock.nsecsElapsed()) / 1e9;
                         done = true;
                     });
    QObject::connect(&opener, &recorders::ui::DataFileOpener::failed,
                     [&](const QString&, const QString& message) {
                         std::printf("month file failed: %s\n", qPrintable(message));
                         drawn = done = true;
                     });
    auto* application = vostrand::bench::EventTimingApplication::instance();
    application->takeLongest();
    clock.start();
    ticker.start();
    opener.open(path, recorders::ui::DataFileOpener::Mode::Preset);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ticker.stop();
    round.longestEvent = application->takeLongest();
    std::printf("  month round: first picture %.3f s, all in %.3f s, longest stall %.1f ms, "
                "longest event %.1f ms (%.1f ms on a core: %s)\n",
                round.firstPictureS, round.filledS, round.longestStallMs, round.longestEvent.wallMs,
                round.longestEvent.cpuMs, qPrintable(round.longestEvent.what));
    std::fflush(stdout);
    windows.closeAll();
    return round;
}

void monthRounds(const QString& path, int rounds)
{
    std::vector<double> first;
    std::vector<double> all;
    std::vector<double> stalls;
    std::vector<double> events;
    for (int r = 0; r < rounds; ++r) {
        const MonthRound round = monthFile(path);
        first.push_back(round.firstPictureS * 1000.0);
        all.push_back(round.filledS * 1000.0);
        stalls.push_back(round.longestStallMs);
        events.push_back(round.longestEvent.wallMs);
    }
    std::printf("month file (%d lines x %d sensors), %d rounds:\n", kMonthLines, kMonthSensors,
                rounds);
    vostrand::bench::printFigure("first drawn picture, ms", first, "target <= 1000");
    vostrand::bench::printFigure("whole file in, ms", all, "for the record");
    vostrand::bench::printFigure("longest event-loop stall, ms", stalls, "target <= 50");
    vostrand::bench::printFigure("longest event, ms", events, "the window's own work");
}

} // namespace

int main(int argc, char** argv)
{
    // The month file draws into a window: offscreen where no display is at hand.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vostrand::bench::EventTimingApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto option = [&arguments](const QString& name) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
    };
    const int rounds = std::max(3, option(QStringLiteral("--rounds")).toInt());
    QTemporaryDir folder;
    folder.setAutoRemove(!arguments.contains(QStringLiteral("--keep")));
    QString big = option(QStringLiteral("--file"));
    QString month = option(QStringLiteral("--month"));
    if (big.isEmpty()) {
        big = folder.filePath(QStringLiteral("big.vst"));
        if (!makeFile(big, 1'000'000, 16))
            return 1;
    }

    const double fileMb = static_cast<double>(QFileInfo(big).size()) / (1024.0 * 1024.0);
    std::printf("file: %s, %.0f MB\n", qPrintable(QDir::toNativeSeparators(big)), fileMb);
    const bool withPandas = !arguments.contains(QStringLiteral("--no-pandas"));
    std::vector<double> ratios;
    std::vector<double> ourTimes;
    for (int r = 0; r < rounds; ++r) {
        // Pandas and ours take turns, so that a busy spell of the machine falls on both.
        const double pandas = withPandas ? pandasSeconds(big) : -1.0;
        const qint64 before = statusKb("VmRSS:");
        qint64 points = 0;
        const double ours = ourOpen(big, points);
        if (r == 0) {
            const qint64 peak = statusKb("VmHWM:");
            const double peakMb = static_cast<double>(peak - before) / 1024.0;
            std::printf("memory: peak %.0f MB above the %.0f MB before = %.2f x the file (target "
                        "<= 2); %lld points\n",
                        peakMb, static_cast<double>(before) / 1024.0, peakMb / fileMb,
                        static_cast<long long>(points));
        }
        if (ours > 0)
            ourTimes.push_back(ours * 1000.0);
        if (pandas > 0 && ours > 0) {
            ratios.push_back(pandas / ours);
            std::printf("round %d: pandas %.3f s / ours %.3f s = %.1f x\n", r + 1, pandas, ours,
                        pandas / ours);
        }
        std::fflush(stdout);
    }
    std::printf("open 1 M lines x 16, %d rounds:\n", rounds);
    if (!ourTimes.empty())
        vostrand::bench::printFigure("ours, ms", ourTimes, "read, scan and fill");
    if (!ratios.empty())
        vostrand::bench::printFigure("pandas.read_csv / ours, x", ratios, "target >= 10");

    if (!arguments.contains(QStringLiteral("--no-month"))) {
        if (month.isEmpty()) {
            month = folder.filePath(QStringLiteral("month.vst"));
            if (!makeFile(month, kMonthLines, kMonthSensors))
                return 1;
        }
        monthRounds(month, rounds);
    }
    return 0;
}
