// The recorder windows against their targets, in one run:
//  - drawing: 16 series of 1,000,000 points each, all in view, in a 1400x900 chart offscreen:
//    ms per replot of our chart (fed from the min/max cache) against QCustomPlot's own graphs
//    with their adaptive sampling drawing the same points, in rounds that take turns
//    (target: ratio >= 8, median of the rounds);
//  - memory: bytes per stored point for those 16 M points (target: at most 16);
//  - fill: 64 series from a day at one line per second (86,400 lines), the fill time and the
//    longest stall of the event loop meanwhile (target: under 50 ms);
//  - live feed: 16 live recorders of 64 series at one pass per second, UI-thread time per pass
//    with the replots it leads to (target: at most 1 ms), and the rows and points alone.
// Prints figures; asserts nothing.
#include "acquisition/station_snapshot.h"
#include "core/lang.h"
#include "core/sensor_address.h"
#include "core/text_codec.h"
#include "core/ui/message_asker.h"
#include "recorders/recorder_fill.h"
#include "recorders/recorder_model.h"
#include "recorders/recorder_station.h"
#include "recorders/series_factory.h"
#include "recorders/ui/fill_runner.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_curve.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>

namespace {

using namespace vostrand;
using namespace vostrand::recorders;
using Clock = std::chrono::steady_clock;

constexpr int kDrawSeries = 16;
constexpr int kDrawPoints = 1'000'000;
constexpr int kWidth = 1400;
constexpr int kHeight = 900;
// More replots for a profile: VOSTRAND_BENCH_REPLOTS=300.
const int kReplots = std::max(qEnvironmentVariableIntValue("VOSTRAND_BENCH_REPLOTS"), 12);
constexpr int kRounds = 5;
constexpr int kFillSeries = 64;
constexpr int kFillLines = 86'400;
constexpr int kRecorders = 16;
constexpr int kFeedSeries = 64;
constexpr int kDevices = 12; // 768 sensors: the sensor table holds 778
// More passes for a profile: VOSTRAND_BENCH_PASSES=2000.
const int kPasses = std::max(qEnvironmentVariableIntValue("VOSTRAND_BENCH_PASSES"), 40);
constexpr double kDay0 = 46366.0;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

float wave(int series, int point)
{
    const double t = point / 3600.0;
    return static_cast<float>(100.0 * series + 40.0 * std::sin(t * (0.7 + 0.05 * series)) +
                              3.0 * std::sin(point * 0.37 + series));
}

std::vector<RecorderRow> rowsOf(int count, int device)
{
    std::vector<RecorderRow> rows;
    for (int c = 1; c <= count; ++c) {
        RecorderRow row;
        row.address = QStringLiteral("%1.%2").arg(device).arg(c);
        row.caption = row.secondName = QStringLiteral("Канал %1.%2").arg(device).arg(c);
        rows.push_back(row);
    }
    return rows;
}

// Wall time, and processor time: the machine is shared, and the processor time of a replot
// does not grow with the load of others.
struct Cost
{
    double wallMs;
    double cpuMs;
};

double cpuMs()
{
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

template <typename Draw> Cost replotCost(QCustomPlot& plot, Draw draw)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < kReplots; ++i) {
        draw(i);
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        cpu.push_back(cpuMs() - cpuStart);
        wall.push_back(msSince(start));
    }
    return {median(wall), median(cpu)};
}

void printFigure(const char* what, std::vector<double> values, const char* target)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-44s median %8.2f, spread %8.2f..%-8.2f %s\n", what, median(values),
                values.front(), values.back(), target);
}

// Figures of the rounds, one a round.
struct Rounds
{
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(const Cost& cost)
    {
        wall.push_back(cost.wallMs);
        cpu.push_back(cost.cpuMs);
    }
};

std::vector<double> ratios(const std::vector<double>& theirs, const std::vector<double>& ours)
{
    std::vector<double> made;
    for (std::size_t i = 0; i < ours.size(); ++i)
        made.push_back(theirs[i] / ours[i]);
    return made;
}

void drawing(bool oursOnly)
{
    RecorderModel model(1);
    model.setRows(rowsOf(kDrawSeries, 1),
                  SeriesFactory::forRows(rowsOf(kDrawSeries, 1), false, false, RecorderSettings{}));
    SeriesStore& store = model.store();
    store.reserve(kDrawPoints);
    std::vector<float> values(kDrawSeries);
    for (int p = 0; p < kDrawPoints; ++p) {
        for (int s = 0; s < kDrawSeries; ++s)
            values[static_cast<std::size_t>(s)] = wave(s, p);
        store.addRow(kDay0 + p / 86400.0, values);
    }
    // Appending alone, the cache kept up to date point by point: the same rows once more.
    double appendMs = 0.0;
    {
        SeriesStore copy(kDrawSeries);
        copy.reserve(kDrawPoints);
        const double start = cpuMs();
        for (int p = 0; p < kDrawPoints; ++p) {
            for (int s = 0; s < kDrawSeries; ++s)
                values[static_cast<std::size_t>(s)] = store.column(s).value(p);
            copy.addRow(store.time(p), values);
        }
        appendMs = cpuMs() - start;
    }
    model.view().timeAxis = {store.time(0), store.time(store.rows() - 1)};
    model.view().leftAxis = {-100.0, 1700.0};

    ui::RecorderChart ours(model);
    ours.resize(kWidth, kHeight);
    ours.rebuildCurves();
    ours.applyView();
    ours.show();
    QApplication::processEvents();

    QCustomPlot theirs;
    theirs.resize(kWidth, kHeight);
    theirs.setAntialiasedElements(QCP::aePlottables);
    theirs.legend->setVisible(true);
    if (!oursOnly) {
        for (int s = 0; s < kDrawSeries; ++s) {
            QCPGraph* graph = theirs.addGraph();
            graph->setAdaptiveSampling(true);
            QVector<QCPGraphData> data(kDrawPoints);
            for (int p = 0; p < kDrawPoints; ++p)
                data[p] = {store.time(p), store.column(s).value(p)};
            graph->data()->set(data, true);
            graph->setPen(ours.curve(s)->pen());
            graph->setName(model.style(s).title);
        }
    }
    theirs.xAxis->setRange(store.time(0), store.time(store.rows() - 1));
    theirs.yAxis->setRange(-100.0, 1700.0);
    theirs.show();
    QApplication::processEvents();

    // Each replot draws a slightly different span, as scrolling does; rounds of ours and of
    // theirs take turns, so that the load of others falls on both alike.
    const auto scroll = [&](QCPAxis* axis) {
        return [&store, axis](int i) {
            axis->setRange(store.time(0) + i * 1e-6, store.time(store.rows() - 1));
        };
    };
    Rounds oursRounds;
    Rounds theirsRounds;
    Rounds frameRounds;
    for (int round = 0; round < kRounds; ++round) {
        oursRounds.add(replotCost(ours, scroll(ours.xAxis)));
        if (!oursOnly)
            theirsRounds.add(replotCost(theirs, scroll(theirs.xAxis)));
    }
    if (oursOnly)
        return;
    // The same chart with its curves hidden: axes, grid, legend and background alone.
    for (int s = 0; s < kDrawSeries; ++s)
        ours.curve(s)->setVisible(false);
    for (int round = 0; round < kRounds; ++round)
        frameRounds.add(replotCost(ours, scroll(ours.xAxis)));
    for (int s = 0; s < kDrawSeries; ++s)
        ours.curve(s)->setVisible(true);

    const double points = double(kDrawSeries) * kDrawPoints;
    std::printf("drawing %d series x %d points, all in view, %dx%d, %d rounds of %d replots:\n",
                kDrawSeries, kDrawPoints, kWidth, kHeight, kRounds, kReplots);
    printFigure("ours (min/max cache), ms per replot", oursRounds.wall, "");
    printFigure("  processor ms", oursRounds.cpu, "");
    printFigure("of which axes, grid and legend, ms", frameRounds.wall, "");
    printFigure("  processor ms", frameRounds.cpu, "");
    printFigure("QCustomPlot adaptive sampling, ms", theirsRounds.wall, "");
    printFigure("  processor ms", theirsRounds.cpu, "");
    printFigure("ratio, x faster", ratios(theirsRounds.wall, oursRounds.wall), "(target >= 8)");
    printFigure("ratio of processor time, x", ratios(theirsRounds.cpu, oursRounds.cpu), "");
    std::printf("  appending the points           %8.1f ns processor per point, cache included\n",
                appendMs * 1e6 / points);
    const auto bytes = static_cast<double>(store.memoryBytes());
    std::printf("memory: %.0f points in %.1f MB: %.2f bytes per point (target <= 16)\n", points,
                bytes / 1048576.0, bytes / points);
}

DataLines dayOfLines()
{
    DataLines lines;
    lines.reserve(kFillLines);
    for (int i = 0; i < kFillLines; ++i) {
        QString line = QStringLiteral("%1 10.12.2026 %2:%3:%4 ")
                           .arg(i + 1)
                           .arg(i / 3600)
                           .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0'));
        for (int c = 1; c <= kFillSeries; ++c)
            line += QStringLiteral("^1.%1 %2 %3 X ").arg(c).arg(wave(c, i), 0, 'f', 1).arg(c * 10);
        lines.push_back(core::TextCodec::encode(
            line.replace(QLatin1Char('.'), QLatin1Char(','))
                .replace(QStringLiteral("10,12,2026"), QStringLiteral("10.12.2026"))));
    }
    return lines;
}

void fill()
{
    const auto lines = std::make_shared<const DataLines>(dayOfLines());
    FillRequest request;
    request.rows = RecorderFill::targetsOf(rowsOf(kFillSeries, 1));
    ui::FillRunner runner(std::make_unique<RecorderFill>(request, lines), {});
    QEventLoop loop;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    int progressSteps = 0;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longest = std::max(longest, sinceTick.restart()); });
    QObject::connect(&runner, &ui::FillRunner::progress, [&] { ++progressSteps; });
    FillResult result;
    QObject::connect(&runner, &ui::FillRunner::finished, [&] {
        result = runner.takeResult();
        loop.quit();
    });
    const auto start = Clock::now();
    sinceTick.start();
    ticker.start();
    runner.start();
    loop.exec();
    const double fillMs = msSince(start);
    std::printf("fill: %d series from %d lines (a day at 1 line/s), %d threads:\n", kFillSeries,
                kFillLines, std::max(1u, std::thread::hardware_concurrency()));
    std::printf("  %.0f ms, %lld rows, %d progress updates on the way\n", fillMs,
                static_cast<long long>(result.store.rows()), progressSteps);
    std::printf("  longest event-loop stall %lld ms (target < 50 ms)\n",
                static_cast<long long>(longest));
}

class NoLines : public RecorderStation
{
public:
    void readDataLines(LinesReady ready) override { ready(std::make_shared<const DataLines>()); }
    void renameSensor(const QString&, const QString&) override {}
    void setTimeAxisHours(int) override {}
};

acquisition::SnapshotPtr passSnapshot(int pass, const QString& dataFile)
{
    auto snapshot = std::make_shared<acquisition::StationSnapshot>();
    snapshot->state = acquisition::PollingState::Polling;
    snapshot->passCounter = pass;
    snapshot->passTime = QDateTime::currentDateTime().addSecs(pass);
    snapshot->dataFile = dataFile;
    for (int d = 1; d <= kDevices; ++d) {
        for (int c = 0; c < kFeedSeries; ++c) {
            core::SensorRecord sensor;
            sensor.Name = QStringLiteral("Канал %1.%2").arg(d).arg(c + 1);
            sensor.Aktiv = true;
            sensor.Adr = QStringLiteral("%1").arg(d, 2, 16, QLatin1Char('0')).toUpper();
            sensor.Can = static_cast<qint16>(c);
            sensor.T = wave(c, pass);
            sensor.SP = 100.0f;
            sensor.Pw = 50.0f;
            sensor.Dimension = QStringLiteral("°C");
            if (!snapshot->sensors.append(sensor))
                qFatal("the sensor table is full");
            acquisition::SensorRow row;
            row.signal = QStringLiteral(" %1").arg(sensor.T, 0, 'f', 1);
            snapshot->rows.push_back(row);
        }
    }
    return snapshot;
}

void liveFeed()
{
    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    frame.resize(kWidth, kHeight);
    frame.show();
    core::Lang lang;
    core::ui::MessageAsker asker;
    NoLines station;
    ui::RecorderWindows recorders(*area, lang, asker, station, core::RegionalFormat::russian());
    recorders.feed(passSnapshot(0, QStringLiteral("a.vst")));
    for (int r = 0; r < kRecorders; ++r)
        recorders.openLiveRecorder(rowsOf(kFeedSeries, r % kDevices + 1));
    recorders.tile();
    QApplication::processEvents();
    // The time axes end in the future: every pass draws into view. The passes fall into rounds;
    // each round gives its median, and the rounds their median and spread.
    Rounds feedOnly;
    Rounds withReplots;
    const int perRound = std::max(kPasses / kRounds, 1);
    for (int round = 0; round < kRounds; ++round) {
        Rounds feedPasses;
        Rounds replotPasses;
        for (int p = 1; p <= perRound; ++p) {
            const auto snapshot = passSnapshot(round * perRound + p, QStringLiteral("a.vst"));
            const auto start = Clock::now();
            const double cpuStart = cpuMs();
            recorders.feed(snapshot);
            feedPasses.add({msSince(start), cpuMs() - cpuStart});
            QApplication::processEvents();
            replotPasses.add({msSince(start), cpuMs() - cpuStart});
        }
        feedOnly.add({median(feedPasses.wall), median(feedPasses.cpu)});
        withReplots.add({median(replotPasses.wall), median(replotPasses.cpu)});
    }
    std::printf("live feed: %d recorders x %d series, one pass, %d rounds of %d passes:\n",
                kRecorders, kFeedSeries, kRounds, perRound);
    printFigure("rows and points, ms per pass", feedOnly.wall, "");
    printFigure("  processor ms", feedOnly.cpu, "");
    printFigure("with the replots it leads to, ms per pass", withReplots.wall, "(target <= 1)");
    printFigure("  processor ms", withReplots.cpu, "");
    recorders.closeAll();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One part alone when named: drawing, fill or feed.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == QLatin1String("drawing"))
        drawing(false);
    // Our replots alone, for a profile.
    if (only == QLatin1String("drawing-ours"))
        drawing(true);
    if (only.isEmpty() || only == QLatin1String("fill"))
        fill();
    if (only.isEmpty() || only == QLatin1String("feed"))
        liveFeed();
    return 0;
}
