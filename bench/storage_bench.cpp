// The database on SQLite. (1) A quarter day of 64 sensors stored every second (1.4 M value rows,
// one batch a second) through the program's writer thread, against Python's sqlite3 inserting
// the same rows with executemany in one transaction per second's batch, same tables, indexes and
// journal settings; three rounds of each in turn, the median ratio and its spread. (2) A database
// view of one day of 16 sensors out of a week of 16 sensors at 1 s (9.7 M rows): the span query and
// the record lines a file view is filled from and the fill of the window's points, with the query
// plan that shows the index is used; rounds of the bare query and of ours alternate, medians and
// spreads are printed. (3) What storage adds to a polling pass: the pass consumer's work for 64
// sensors while the writer is busy, against a 1 s pass. Prints figures and ratios; asserts nothing.
#include "bench_rounds.h"
#include "core/date_time.h"
#include "core/station.h"
#include "recorders/recorder_fill.h"
#include "storage/database_extract.h"
#include "storage/database_queries.h"
#include "storage/database_view_rows.h"
#include "storage/database_writer.h"
#include "storage/storage_pass_consumer.h"
#include "storage/storage_statements.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace vostrand;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSecondsPerDay = 86400;
constexpr int kDaySensors = 64;
constexpr int kViewSensors = 16;
constexpr int kViewDays = 7;
constexpr int kSensorsPerDevice = 8;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same values the Python reference computes.
storage::ValueRow rowAt(double day, int second, int sensor)
{
    storage::ValueRow row;
    row.time = day + second / double(kSecondsPerDay);
    row.adress = sensor / kSensorsPerDevice + 1;
    row.canal = sensor % kSensorsPerDevice + 1;
    row.result = float((second * 7 + sensor * 13) % 9000) / 10.0f;
    row.setpoint = 250.0f;
    row.power = sensor % 5 == 0 ? 32767.0f : 40.0f;
    return row;
}

storage::DatabaseWriter::Options writerOptions()
{
    storage::DatabaseWriter::Options options;
    options.maxQueuedRows = 20'000'000; // nothing spills: the whole run may queue
    return options;
}

// Enqueues `seconds` batches of `sensors` rows, `perBatch` seconds to a batch.
bool storeThroughWriter(const QString& file, double day, int seconds, int sensors, int perBatch)
{
    storage::DatabaseWriter writer(writerOptions(), {});
    const auto target = storage::DatabaseLocation::sqliteFile(file);
    for (int second = 0; second < seconds; second += perBatch) {
        storage::StorageBatch batch;
        batch.target = target;
        batch.values.reserve(std::size_t(perBatch) * std::size_t(sensors));
        for (int s = second; s < std::min(seconds, second + perBatch); ++s)
            for (int sensor = 0; sensor < sensors; ++sensor)
                batch.values.push_back(rowAt(day, s, sensor));
        writer.enqueue(std::move(batch));
    }
    return writer.waitWritten(std::chrono::hours(1));
}

const char* kPythonReference = R"PY(
import sqlite3, sys, time
path, schema, day, seconds, sensors = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
con = sqlite3.connect(path, isolation_level=None)
con.execute("PRAGMA journal_mode=WAL")
con.execute("PRAGMA synchronous=NORMAL")
for statement in open(schema, encoding="utf-8").read().split("\n"):
    if statement.strip():
        con.execute(statement)
insert = "INSERT INTO DBVostrand VALUES (?, ?, ?, ?, ?, ?)"
start = time.perf_counter()
for second in range(seconds):
    t = day + second / 86400.0
    rows = [(t, s // 8 + 1, s % 8 + 1, ((second * 7 + s * 13) % 9000) / 10.0, 250.0,
             32767.0 if s % 5 == 0 else 40.0) for s in range(sensors)]
    con.execute("BEGIN")
    con.executemany(insert, rows)
    con.execute("COMMIT")
print(time.perf_counter() - start)
)PY";

double pythonReference(const QDir& folder, const QString& file, double day, int seconds)
{
    QFile schema(folder.filePath(QStringLiteral("schema.sql")));
    if (!schema.open(QIODevice::WriteOnly))
        return -1.0;
    schema.write(storage::StorageStatements::schema(storage::DatabaseEngine::Sqlite)
                     .join(QLatin1Char('\n'))
                     .toUtf8());
    schema.close();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kPythonReference), file,
                  schema.fileName(), QString::number(day, 'f', 6), QString::number(seconds),
                  QString::number(kDaySensors)});
    if (!python.waitForFinished(3'600'000) || python.exitCode() != 0) {
        std::fprintf(stderr, "python3 failed: %s\n", python.readAllStandardError().constData());
        return -1.0;
    }
    return python.readAllStandardOutput().trimmed().toDouble();
}

// Rounds of a quarter day each, ours and Python's in turn. Each side starts with what the one
// before wrote already on disk, so that neither pays for the other's write-back.
void benchStoring(const QDir& folder, double day, int rounds)
{
    constexpr int kRoundSeconds = kSecondsPerDay / 4;
    const QString oursFile = folder.filePath(QStringLiteral("writer.db"));
    const QString pythonFile = folder.filePath(QStringLiteral("python.db"));
    std::vector<double> ours;
    std::vector<double> python;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& file : {oursFile, pythonFile})
            for (const QString& suffix :
                 {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(file + suffix);
        ::sync();
        const auto start = Clock::now();
        if (!storeThroughWriter(oursFile, day, kRoundSeconds, kDaySensors, 1)) {
            std::printf("storing: the writer did not finish\n");
            return;
        }
        ours.push_back(secondsSince(start));
        ::sync();
        python.push_back(pythonReference(folder, pythonFile, day, kRoundSeconds));
        if (python.back() <= 0)
            return;
        ratios.push_back(ours.back() / python.back());
        std::printf("  round %d: writer thread %.2f s, python executemany %.2f s\n", round + 1,
                    ours.back(), python.back());
        std::fflush(stdout);
    }
    std::printf("storing a quarter day of %d sensors at 1 s (%d rows, one transaction a second), "
                "%d rounds:\n",
                kDaySensors, kRoundSeconds * kDaySensors, rounds);
    std::printf("  writer thread %.0f rows/s (median)\n",
                kRoundSeconds * kDaySensors / bench::median(ours));
    std::sort(ratios.begin(), ratios.end());
    std::printf("  ratio writer/python: median %.2f, spread %.2f..%.2f (target at most 1.0)\n",
                bench::median(ratios), ratios.front(), ratios.back());
}

// The span query and the view's record lines, with the fill that makes the window's points
// from them: what the user waits for before the window draws.
double viewOnce(const storage::DatabaseLocation& location, double from,
                const std::vector<storage::ViewRow>& rows, std::size_t& lineCount, qint64& points)
{
    const auto start = Clock::now();
    storage::DatabaseExtract::Extracted read = storage::DatabaseExtract::read(
        location, from, from + 1, rows, core::RegionalFormat::russian());
    auto lines = std::make_shared<const recorders::DataLines>(std::move(read.lines));
    lineCount = lines->size();
    recorders::FillRequest request;
    for (const storage::ViewRow& row : rows)
        request.rows.push_back({row.address, recorders::SignalKind::Measured});
    request.fileView = true;
    request.source = recorders::LinesSource::Database;
    recorders::RecorderFill fill(std::move(request), std::move(lines));
    fill.run();
    const recorders::FillResult result = fill.takeResult();
    points = read.error.isEmpty() ? result.store.rows() * result.store.seriesCount() : -1;
    return secondsSince(start);
}

// The span query alone, its rows read and dropped.
double bareQuery(const storage::DatabaseLocation& location, double from, qint64& rows)
{
    const auto start = Clock::now();
    const auto counted = storage::DatabaseQueries::read(
        location, from, from + 1, [](double, int, int, double, double, double) {});
    rows = counted.ok() ? *counted.value : -1;
    return secondsSince(start);
}

void benchView(const QDir& folder, double firstDay, const QString& keptWeek, int rounds)
{
    const QString file = keptWeek.isEmpty() ? folder.filePath(QStringLiteral("week.db")) : keptWeek;
    if (!QFile::exists(file)) {
        const auto filled = Clock::now();
        // An hour to a batch: the week is made quickly, the rows are the same.
        if (!storeThroughWriter(file, firstDay, kViewDays * kSecondsPerDay, kViewSensors, 3600)) {
            std::printf("view: the week was not stored\n");
            return;
        }
        std::printf("database view: a week of %d sensors at 1 s (%d rows) stored in %.1f s\n",
                    kViewSensors, kViewDays * kSecondsPerDay * kViewSensors, secondsSince(filled));
    }
    const auto location = storage::DatabaseLocation::sqliteFile(file);
    const double from = firstDay + 3;
    const auto plan = storage::DatabaseQueries::spanPlan(location, from, from + 1);
    std::printf("  query plan: %s\n", plan.ok()
                                          ? qPrintable(plan.value->join(QStringLiteral(" | ")))
                                          : qPrintable(plan.error));

    std::vector<storage::StoredSensor> stored;
    for (int sensor = 0; sensor < kViewSensors; ++sensor) {
        storage::StoredSensor s;
        s.adress = sensor / kSensorsPerDevice + 1;
        s.canal = sensor % kSensorsPerDevice + 1;
        stored.push_back(s);
    }
    std::vector<storage::ViewRow> rows = storage::DatabaseViewRows::list(stored, false, false);
    storage::DatabaseViewRows::checkAll(rows, true);

    std::vector<double> bare;
    std::vector<double> ours;
    for (int round = 0; round < rounds; ++round) {
        // The bare query and ours take turns, so that a busy spell falls on both.
        qint64 rowsRead = 0;
        bare.push_back(bareQuery(location, from, rowsRead) * 1000.0);
        std::size_t lineCount = 0;
        qint64 points = 0;
        ours.push_back(viewOnce(location, from, rows, lineCount, points) * 1000.0);
        std::printf("  round %d: the span query alone %.3f s (%lld rows); query, lines and fill "
                    "%.3f s (%zu lines, %lld points)\n",
                    round + 1, bare.back() / 1000.0, static_cast<long long>(rowsRead),
                    ours.back() / 1000.0, lineCount, static_cast<long long>(points));
        std::fflush(stdout);
    }
    std::printf("database view, one day of %d sensors out of the week, %d rounds:\n", kViewSensors,
                rounds);
    bench::printFigure("the span query alone, ms", bare, "reference");
    bench::printFigure("query, lines and fill, ms", ours, "target: drawn window <= 1000");
}

// The pass side of storage: what a pass of 64 sensors costs the acquisition thread with
// storage on (sampling the due values and handing them to the queue) while the writer writes.
void benchPassSide(const QDir& folder)
{
    core::Station station(folder.path());
    core::Settings& settings = station.settings();
    settings.set(core::SettingKey::DatabaseOn, true);
    settings.set(core::SettingKey::DatabaseAddCurrent, true);
    settings.set(core::SettingKey::DatabaseFile, folder.filePath(QStringLiteral("pass.db")));
    for (int d = 0; d < kDaySensors / kSensorsPerDevice; ++d) {
        core::DeviceRecord device;
        device.Name = QStringLiteral("ТК-%1").arg(d + 1);
        device.NetAdress = QStringLiteral("%1").arg(d + 1, 2, 16, QLatin1Char('0')).toUpper();
        device.Canals = kSensorsPerDevice;
        device.PollTime = QDateTime::currentDateTime();
        if (!station.devices().append(device))
            break;
        for (int c = 0; c < kSensorsPerDevice; ++c) {
            core::SensorRecord sensor;
            sensor.Name = QStringLiteral("Зона %1").arg(c + 1);
            sensor.Adr = device.NetAdress;
            sensor.Can = qint16(c);
            sensor.Ind = qint16(d);
            sensor.Aktiv = true;
            sensor.AktivBase = true;
            sensor.Period = 1;
            sensor.T = 20.0f + float(c);
            if (!station.sensors().append(sensor))
                qFatal("the sensor table is full");
        }
    }
    auto writer = std::make_shared<storage::DatabaseWriter>(writerOptions(),
                                                            storage::DatabaseWriter::Reporter{});
    QDateTime now = QDateTime::currentDateTime();
    storage::StoragePassConsumer consumer(writer, [&now] { return now; });
    consumer.pollingStarted(station);
    constexpr int kPasses = 3600;
    std::vector<double> micros;
    micros.reserve(kPasses);
    for (int pass = 0; pass < kPasses; ++pass) {
        now = now.addSecs(1);
        const acquisition::RecordedPass recorded{station, now, true, QString()};
        const auto start = Clock::now();
        consumer.passRecorded(recorded);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    consumer.pollingStopped(station);
    writer->waitWritten(10min);
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double worst = micros.back();
    std::printf("pass side of storage, 64 sensors, %d passes: median %.1f us, worst %.1f us; "
                "a 1 s pass with storage on is at most %.5fx the pass without (target 1.1)\n",
                kPasses, median, worst, (1e6 + worst) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    const QDir dir(folder.path());
    const double day = core::DateTime::toDays(QDate(2026, 12, 1));
    const QStringList arguments = QCoreApplication::arguments();
    // --week FILE keeps the view's week database there and takes it again on the next run.
    const qsizetype week = arguments.indexOf(QStringLiteral("--week"));
    const QString keptWeek = week >= 0 ? arguments.value(week + 1) : QString();
    // --view: the database view alone; --storing: the writer against Python alone.
    const bool viewOnly = arguments.contains(QStringLiteral("--view"));
    const bool storingOnly = arguments.contains(QStringLiteral("--storing"));
    if (!viewOnly && !storingOnly)
        benchPassSide(dir);
    if (!viewOnly)
        benchStoring(dir, day, 3);
    if (!storingOnly)
        benchView(dir, day, keptWeek, 3);
    return 0;
}
