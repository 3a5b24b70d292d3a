// The writer, the names steps, the span queries and compaction, each against an SQLite file
// and a PostgreSQL server, including a database that goes away and comes back.
#include "core/date_time.h"
#include "storage/archive_rows_store.h"
#include "storage/database_connection.h"
#include "storage/database_maintenance.h"
#include "storage/database_queries.h"
#include "storage/database_writer.h"
#include "storage/stored_value.h"
#include "storage_engine_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>

namespace vostrand::storage {
namespace {

using namespace std::chrono_literals;

const double kDay = core::DateTime::toDays(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
constexpr double kSecond = 1.0 / 86400.0;

NameRow nameRow(int adress, int canal, const QString& name)
{
    NameRow row;
    row.time = kDay;
    row.adress = adress;
    row.canal = canal;
    row.myIndex = adress * 128 + canal - 1;
    row.name = name;
    row.edin = QStringLiteral("°C");
    row.protocol = QStringLiteral("M");
    row.deviceName = QStringLiteral("Печь");
    row.period = QStringLiteral("1");
    return row;
}

// One tick of both sensors of device 10 at second `s`.
StorageBatch tick(const DatabaseLocation& target, int s)
{
    StorageBatch batch;
    batch.target = target;
    for (int canal = 1; canal <= 2; ++canal) {
        const ValueRow row{kDay + s * kSecond, 10, canal, 21.3f + float(s), 32767.0f, 50.0f};
        batch.values.push_back(row);
        batch.latest.push_back(
            {10 * 128 + canal - 1, true, row.time, row.result, row.setpoint, row.power});
    }
    return batch;
}

StorageBatch names(const DatabaseLocation& target, NamesWrite kind, std::vector<NameRow> rows)
{
    StorageBatch batch;
    batch.target = target;
    batch.namesWrite = kind;
    batch.names = std::move(rows);
    return batch;
}

// Reports of the writer, kept for the test's thread.
struct Reports
{
    std::mutex mutex;
    std::vector<DatabaseWriter::Report> seen;

    DatabaseWriter::Reporter reporter()
    {
        return [this](const DatabaseWriter::Report& report) {
            const std::lock_guard lock(mutex);
            seen.push_back(report);
        };
    }
    // The errors seen, for a failure's message.
    std::string errors()
    {
        const std::lock_guard lock(mutex);
        std::string text;
        for (const auto& report : seen)
            text += report.text.toStdString() + "\n";
        return text;
    }
    int count(DatabaseWriter::Event event)
    {
        const std::lock_guard lock(mutex);
        return int(std::count_if(seen.begin(), seen.end(),
                                 [event](const auto& r) { return r.event == event; }));
    }
};

class StorageEngines : public StorageEngineTest
{
protected:
    DatabaseWriter::Options options(qint64 maxQueued = 1'000'000) const
    {
        DatabaseWriter::Options options;
        options.retry = 100ms;
        options.maxQueuedRows = maxQueued;
        options.spoolFolder = m_folder.filePath(QStringLiteral("spool"));
        return options;
    }

    std::vector<QVariantList> select(const QString& sql)
    {
        auto opened = DatabaseConnection::open(m_location, DatabaseConnection::Missing::Fail);
        EXPECT_TRUE(opened.connection) << opened.error.toStdString();
        std::vector<QVariantList> rows;
        if (!opened.connection)
            return rows;
        QSqlQuery query(opened.connection->database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        while (query.next()) {
            QVariantList row;
            for (int c = 0; c < query.record().count(); ++c)
                row << query.value(c);
            rows.push_back(row);
        }
        return rows;
    }

    qint64 valueRows()
    {
        const auto rows = select(QStringLiteral("SELECT COUNT(*) FROM DBVostrand"));
        return rows.empty() ? -1 : rows[0][0].toLongLong();
    }

    // The database stops answering writes, and answers again.
    std::unique_ptr<DatabaseConnection> m_lock;
    void goAway()
    {
        if (isServer()) {
            ASSERT_TRUE(server()->stop());
            return;
        }
        // Another program holds the write lock.
        m_lock = DatabaseConnection::open(m_location).connection;
        ASSERT_TRUE(m_lock);
        ASSERT_FALSE(m_lock->exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    void comeBack()
    {
        if (isServer()) {
            ASSERT_TRUE(server()->start()) << server()->error().toStdString();
            return;
        }
        ASSERT_FALSE(m_lock->exec(QStringLiteral("ROLLBACK")));
        m_lock.reset();
    }
};

TEST_P(StorageEngines, writesTicksAndNamesAndReadsTheSpanBack)
{
    {
        Reports reports;
        DatabaseWriter writer(options(), reports.reporter());
        writer.enqueue(names(
            m_location, NamesWrite::AddAndUpdate,
            {nameRow(10, 2, QStringLiteral("Зона 2")), nameRow(10, 1, QStringLiteral("Зона 1"))}));
        for (int s = 0; s < 3; ++s)
            writer.enqueue(tick(m_location, s));
        ASSERT_TRUE(writer.waitWritten(30s)) << reports.errors();
    }
    const auto sensors = DatabaseQueries::sensors(m_location);
    ASSERT_TRUE(sensors.ok()) << sensors.error.toStdString();
    ASSERT_EQ(sensors.value->size(), 2u);
    EXPECT_EQ(sensors.value->at(0).address(), QStringLiteral("10.1")); // in MyIndex order
    EXPECT_EQ(sensors.value->at(1).name, QStringLiteral("Зона 2"));
    EXPECT_NEAR(sensors.value->at(1).time, kDay + 2 * kSecond, 1e-8); // the latest values

    // From inside, To outside.
    const auto counted = DatabaseQueries::count(m_location, kDay, kDay + 2 * kSecond);
    ASSERT_TRUE(counted.ok()) << counted.error.toStdString();
    EXPECT_EQ(counted.value->inSpan, 4);
    EXPECT_EQ(counted.value->total, 6);
    std::vector<std::tuple<double, int, int, double, double, double>> read;
    const auto fetched =
        DatabaseQueries::read(m_location, kDay + kSecond, kDay + 3 * kSecond,
                              [&](double t, int a, int c, double r, double sp, double p) {
                                  read.emplace_back(t, a, c, r, sp, p);
                              });
    ASSERT_TRUE(fetched.ok()) << fetched.error.toStdString();
    ASSERT_EQ(read.size(), 4u);
    EXPECT_NEAR(std::get<0>(read[0]), kDay + kSecond, 1e-8);
    EXPECT_EQ(std::get<1>(read[0]), 10);
    EXPECT_FLOAT_EQ(float(std::get<3>(read[0])), 22.3f);
    EXPECT_EQ(std::get<4>(read[0]), 32767.0);
    EXPECT_NEAR(std::get<0>(read[3]), kDay + 2 * kSecond, 1e-8);

    const auto start = select(QStringLiteral("SELECT Start, Result FROM DBNames ORDER BY MyIndex"));
    ASSERT_EQ(start.size(), 2u);
    EXPECT_TRUE(start[0][0].toBool());
    EXPECT_FLOAT_EQ(start[0][1].toFloat(), 23.3f);
}

TEST_P(StorageEngines, addingKeepsTheNamesRowsAndRebuildingReplacesThem)
{
    DatabaseWriter writer(options(), {});
    const std::vector<NameRow> two{nameRow(10, 1, QStringLiteral("a")),
                                   nameRow(10, 2, QStringLiteral("b"))};
    writer.enqueue(names(m_location, NamesWrite::AddAndUpdate, {two[0]}));
    writer.enqueue(names(m_location, NamesWrite::AddAndUpdate, two));
    NameRow renamed = two[0];
    renamed.name = QStringLiteral("renamed");
    renamed.opros = true;
    writer.enqueue(names(m_location, NamesWrite::Update, {renamed}));
    ASSERT_TRUE(writer.waitWritten(30s));
    auto rows = select(QStringLiteral("SELECT MyIndex, Name, Opros FROM DBNames ORDER BY MyIndex"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("renamed"));
    EXPECT_TRUE(rows[0][2].toBool());

    writer.enqueue(names(m_location, NamesWrite::Rebuild, {nameRow(3, 1, QStringLiteral("c"))}));
    ASSERT_TRUE(writer.waitWritten(30s));
    rows = select(QStringLiteral("SELECT MyIndex FROM DBNames"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 3 * 128);
}

TEST_P(StorageEngines, rowsWaitWhileTheDatabaseIsAwayAndNoneIsLost)
{
    Reports reports;
    DatabaseWriter writer(options(), reports.reporter());
    writer.enqueue(tick(m_location, 0));
    ASSERT_TRUE(writer.waitWritten(30s));
    goAway();
    for (int s = 1; s <= 5; ++s)
        writer.enqueue(tick(m_location, s));
    QElapsedTimer waited;
    waited.start();
    while (!writer.isFailing() && waited.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_TRUE(writer.isFailing());
    EXPECT_FALSE(writer.waitWritten(300ms)); // the ticks wait
    comeBack();
    ASSERT_TRUE(writer.waitWritten(30s));
    EXPECT_EQ(valueRows(), 12);
    EXPECT_EQ(reports.count(DatabaseWriter::Event::Failed), 1);
    EXPECT_EQ(reports.count(DatabaseWriter::Event::Recovered), 1);
}

TEST_P(StorageEngines, rowsPastTheBoundGoToTheSpoolAndSurviveARestart)
{
    Reports reports;
    {
        DatabaseWriter writer(options(4), reports.reporter());
        goAway();
        for (int s = 0; s < 6; ++s)
            writer.enqueue(tick(m_location, s));
        QElapsedTimer waited;
        waited.start();
        while (reports.count(DatabaseWriter::Event::Spilled) == 0 && waited.elapsed() < 20000)
            QThread::msleep(20);
        EXPECT_GT(reports.count(DatabaseWriter::Event::Spilled), 0);
        writer.stop(200ms); // what still waits goes to the spool as well
    }
    const QStringList spools =
        QDir(m_folder.filePath(QStringLiteral("spool"))).entryList(QDir::Files);
    ASSERT_EQ(spools.size(), 1);
    comeBack();
    {
        DatabaseWriter writer(options(4), reports.reporter());
        writer.enqueue(tick(m_location, 6));
        ASSERT_TRUE(writer.waitWritten(30s));
    }
    EXPECT_EQ(valueRows(), 14);
    EXPECT_EQ(reports.count(DatabaseWriter::Event::Dropped), 0);
    EXPECT_TRUE(QDir(m_folder.filePath(QStringLiteral("spool"))).isEmpty());
    // In time order: the spooled rows came first.
    const auto first = select(QStringLiteral("SELECT MIN(Result) FROM DBVostrand"));
    EXPECT_FLOAT_EQ(first[0][0].toFloat(), 21.3f);
}

TEST_P(StorageEngines, compactionKeepsTheRowsAndTellsTheSizes)
{
    {
        DatabaseWriter writer(options(), {});
        for (int s = 0; s < 2000; ++s)
            writer.enqueue(tick(m_location, s));
        ASSERT_TRUE(writer.waitWritten(120s));
    }
    select(QStringLiteral("DELETE FROM DBVostrand WHERE Result > 100"));
    const Compaction compaction = DatabaseMaintenance::compact(m_location);
    ASSERT_TRUE(compaction.ok) << compaction.error.toStdString();
    EXPECT_GT(compaction.oldBytes, 0);
    EXPECT_GT(compaction.newBytes, 0);
    EXPECT_EQ(valueRows(), 2 * 79);
    if (isServer())
        return;
    EXPECT_LT(compaction.newBytes, compaction.oldBytes / 2);
    EXPECT_GT(compaction.percent(), 50);
    EXPECT_EQ(select(QStringLiteral("PRAGMA integrity_check"))[0][0].toString(),
              QStringLiteral("ok"));
    EXPECT_EQ(QDir(m_folder.path()).entryList({QStringLiteral("mdb*")}, QDir::Files).size(), 0);
}

TEST_P(StorageEngines, archiveRowsGoInWithTheirDeviceTimeAndTheHeldTimesReadBack)
{
    {
        DatabaseWriter writer(options(), {});
        writer.enqueue(names(
            m_location, NamesWrite::AddAndUpdate,
            {nameRow(10, 1, QStringLiteral("Зона 1")), nameRow(10, 2, QStringLiteral("Зона 2"))}));
        writer.enqueue(tick(m_location, 0)); // device 10: names rows at kDay
        ASSERT_TRUE(writer.waitWritten(30s));
    }
    // Device 20 has value rows but no names rows; device 30 has nothing.
    const ValueRow older{kDay + 5 * kSecond, 20, 1, 1.0f, 2.0f, 3.0f};
    ASSERT_FALSE(ArchiveRowsStore::append(m_location, std::span(&older, 1), 20, older.time));
    const auto held = ArchiveRowsStore::loadedUpTo(m_location, {10, 20, 30});
    ASSERT_TRUE(held.ok()) << held.error.toStdString();
    EXPECT_EQ(held.value->size(), 2u);
    EXPECT_NEAR(held.value->at(10), kDay, 1e-8);
    EXPECT_NEAR(held.value->at(20), older.time, 1e-8);

    const std::vector<ValueRow> rows{{kDay + 60 * kSecond, 10, 1, 21.5f, 32767.0f, 25.0f},
                                     {kDay + 60 * kSecond, 10, 2, 22.5f, 32767.0f, 26.0f}};
    ASSERT_FALSE(ArchiveRowsStore::append(m_location, rows, 10, rows[0].time));
    EXPECT_EQ(valueRows(), 2 + 1 + 2);
    const auto after = ArchiveRowsStore::loadedUpTo(m_location, {10});
    ASSERT_TRUE(after.ok());
    EXPECT_NEAR(after.value->at(10), kDay + 60 * kSecond, 1e-8); // every names row of device 10
    const auto times = select(QStringLiteral("SELECT COUNT(*) FROM DBNames WHERE Adress = 10"));
    EXPECT_EQ(times[0][0].toInt(), 2);
}

TEST_P(StorageEngines, archiveRowsGoInWholeOrNotAtAll)
{
    // The names table cannot take the device's time: none of the rows may stay.
    ASSERT_FALSE(DatabaseConnection::open(m_location).connection->ensureSchema());
    select(QStringLiteral("DROP TABLE DBNames"));
    select(QStringLiteral("CREATE TABLE DBNames(Date_Time real)")); // no "Adress"
    const ValueRow row{kDay, 10, 1, 1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(ArchiveRowsStore::append(m_location, std::span(&row, 1), 10, kDay));
    EXPECT_EQ(valueRows(), 0);
}

TEST_P(StorageEngines, theViewsSpanQueryReadsOneDayOfAWeekThroughTheTimeIndex)
{
    // A week of 16 sensors at a minute, as the engine's statistics know it after a while.
    ASSERT_FALSE(DatabaseConnection::open(m_location).connection->ensureSchema());
    const QString firstMinute =
        isServer() ? QStringLiteral("timestamptz '%1' + m * interval '1 minute'")
                         .arg(StoredValue::timestampOf(kDay).toUTC().toString(Qt::ISODate))
                   : QStringLiteral("%1 + m / 1440.0").arg(kDay, 0, 'g', 17);
    const QString minutes =
        isServer() ? QStringLiteral("generate_series(0, 10079) AS m") : QStringLiteral("minutes");
    const QString sensors =
        isServer() ? QStringLiteral("generate_series(0, 15) AS s") : QStringLiteral("sensors");
    const QString counting =
        isServer() ? QString()
                   : QStringLiteral("WITH RECURSIVE minutes(m) AS (SELECT 0 UNION ALL SELECT m + 1 "
                                    "FROM minutes WHERE m < 10079), sensors(s) AS (SELECT 0 UNION "
                                    "ALL SELECT s + 1 FROM sensors WHERE s < 15) ");
    select(counting + QStringLiteral("INSERT INTO DBVostrand SELECT %1, 1 + s / 8, 1 + s % 8, "
                                     "20.5, 100, 50 FROM %2, %3")
                          .arg(firstMinute, minutes, sensors));
    ASSERT_EQ(valueRows(), 10080 * 16);
    select(QStringLiteral("ANALYZE"));

    // Each engine plans it its own way (a server may gather the rows by a bitmap and sort
    // them), but both through the time index.
    const auto plan = DatabaseQueries::spanPlan(m_location, kDay + 3, kDay + 4);
    ASSERT_TRUE(plan.ok()) << plan.error.toStdString();
    const QString lines = plan.value->join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QLatin1String("DBVostrand_Time"), Qt::CaseInsensitive))
        << lines.toStdString();
    const auto read = DatabaseQueries::read(m_location, kDay + 3, kDay + 4,
                                            [](double, int, int, double, double, double) {});
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(*read.value, 1440 * 16);
}

INSTANTIATE_TEST_SUITE_P(Both, StorageEngines,
                         ::testing::Values(DatabaseEngine::Sqlite, DatabaseEngine::Postgres),
                         engineName);

} // namespace
} // namespace vostrand::storage
