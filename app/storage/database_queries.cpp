#include "storage/database_queries.h"

#include "core/date_time.h"
#include "storage/database_connection.h"
#include "storage/sql_values.h"
#include "storage/storage_statements.h"
#include "storage/stored_value.h"

#include <sqlite3.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace vostrand::storage {

namespace {

QVariant timeParameter(const DatabaseLocation& location, double days)
{
    return location.isSqlite() ? QVariant(days) : QVariant(StoredValue::timestampOf(days));
}

template <typename T> Fetched<T> failure(const QString& error)
{
    return {std::nullopt, error};
}

Fetched<qint64> readSqlite(DatabaseConnection& connection, double from, double to,
                           const DatabaseQueries::RowSink& sink)
{
    sqlite3* handle = connection.sqliteHandle();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, StorageStatements::kSelectSpan, -1, &statement, nullptr) !=
        SQLITE_OK)
        return failure<qint64>(QString::fromUtf8(sqlite3_errmsg(handle)));
    sqlite3_bind_double(statement, 1, from);
    sqlite3_bind_double(statement, 2, to);
    qint64 rows = 0;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        sink(sqlite3_column_double(statement, 0), sqlite3_column_int(statement, 1),
             sqlite3_column_int(statement, 2), sqlite3_column_double(statement, 3),
             sqlite3_column_double(statement, 4), sqlite3_column_double(statement, 5));
        ++rows;
    }
    const QString error = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE)
        return failure<qint64>(error);
    return {rows, QString()};
}

Fetched<qint64> readQuery(DatabaseConnection& connection, double from, double to,
                          const DatabaseQueries::RowSink& sink)
{
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    query.prepare(QLatin1String(StorageStatements::kSelectSpan));
    query.bindValue(0, timeParameter(connection.location(), from));
    query.bindValue(1, timeParameter(connection.location(), to));
    if (!query.exec())
        return failure<qint64>(SqlValues::errorOf(query));
    qint64 rows = 0;
    while (query.next()) {
        sink(SqlValues::daysOf(query.value(0)), query.value(1).toInt(), query.value(2).toInt(),
             query.value(3).toDouble(), query.value(4).toDouble(), query.value(5).toDouble());
        ++rows;
    }
    if (query.lastError().isValid())
        return failure<qint64>(SqlValues::errorOf(query));
    return {rows, QString()};
}

// The span query with its times written in: a server cannot prepare an EXPLAIN, and a fresh
// connection plans its first runs of the prepared query for the values given anyway.
QString spanWithTimes(double from, double to)
{
    const auto literal = [](double days) {
        return QStringLiteral("timestamptz '%1'")
            .arg(StoredValue::timestampOf(days).toUTC().toString(Qt::ISODateWithMs));
    };
    return QString::fromLatin1(StorageStatements::kSelectSpan)
        .replace(QLatin1String(":From"), literal(from))
        .replace(QLatin1String(":To"), literal(to));
}

std::optional<qint64> countOf(QSqlQuery& query)
{
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

} // namespace

QString StoredSensor::address() const
{
    return QString::number(adress) + QLatin1Char('.') + QString::number(canal);
}

Fetched<std::vector<StoredSensor>> DatabaseQueries::sensors(const DatabaseLocation& location)
{
    auto opened = DatabaseConnection::open(location, DatabaseConnection::Missing::Fail);
    if (!opened.connection)
        return failure<std::vector<StoredSensor>>(opened.error);
    QSqlQuery query(opened.connection->database());
    query.setForwardOnly(true);
    if (!query.exec(QLatin1String(StorageStatements::kSelectNames)))
        return failure<std::vector<StoredSensor>>(SqlValues::errorOf(query));
    const QSqlRecord record = query.record();
    const int time = record.indexOf(QStringLiteral("Date_Time"));
    const int adress = record.indexOf(QStringLiteral("Adress"));
    const int canal = record.indexOf(QStringLiteral("Canal"));
    const int index = record.indexOf(QStringLiteral("MyIndex"));
    const int name = record.indexOf(QStringLiteral("Name"));
    std::vector<StoredSensor> sensors;
    while (query.next()) {
        StoredSensor sensor;
        sensor.time = SqlValues::daysOf(query.value(time));
        sensor.adress = query.value(adress).toInt();
        sensor.canal = query.value(canal).toInt();
        sensor.myIndex = query.value(index).toInt();
        sensor.name = query.value(name).toString().trimmed();
        sensors.push_back(sensor);
    }
    return {std::move(sensors), QString()};
}

Fetched<SpanCount> DatabaseQueries::count(const DatabaseLocation& location, double from, double to)
{
    auto opened = DatabaseConnection::open(location, DatabaseConnection::Missing::Fail);
    if (!opened.connection)
        return failure<SpanCount>(opened.error);
    QSqlQuery span(opened.connection->database());
    span.prepare(QLatin1String(StorageStatements::kCountSpan));
    span.bindValue(0, timeParameter(location, from));
    span.bindValue(1, timeParameter(location, to));
    const auto inSpan = countOf(span);
    if (!inSpan)
        return failure<SpanCount>(SqlValues::errorOf(span));
    QSqlQuery all(opened.connection->database());
    all.prepare(QLatin1String(StorageStatements::kCountAll));
    const auto total = countOf(all);
    if (!total)
        return failure<SpanCount>(SqlValues::errorOf(all));
    return {SpanCount{*inSpan, *total}, QString()};
}

Fetched<qint64> DatabaseQueries::read(const DatabaseLocation& location, double from, double to,
                                      const RowSink& sink)
{
    auto opened = DatabaseConnection::open(location, DatabaseConnection::Missing::Fail);
    if (!opened.connection)
        return failure<qint64>(opened.error);
    if (opened.connection->sqliteHandle())
        return readSqlite(*opened.connection, from, to, sink);
    return readQuery(*opened.connection, from, to, sink);
}

Fetched<QStringList> DatabaseQueries::spanPlan(const DatabaseLocation& location, double from,
                                               double to)
{
    auto opened = DatabaseConnection::open(location, DatabaseConnection::Missing::Fail);
    if (!opened.connection)
        return failure<QStringList>(opened.error);
    const bool sqlite = location.isSqlite();
    QSqlQuery query(opened.connection->database());
    bool done = false;
    if (sqlite) {
        query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") +
                      QLatin1String(StorageStatements::kSelectSpan));
        query.bindValue(0, timeParameter(location, from));
        query.bindValue(1, timeParameter(location, to));
        done = query.exec();
    } else {
        done = query.exec(QStringLiteral("EXPLAIN ") + spanWithTimes(from, to));
    }
    if (!done)
        return failure<QStringList>(SqlValues::errorOf(query));
    QStringList lines;
    const int detail = sqlite ? query.record().indexOf(QStringLiteral("detail")) : 0;
    while (query.next())
        lines << query.value(detail).toString();
    return {lines, QString()};
}

Fetched<QStringList> DatabaseQueries::describe(const DatabaseLocation& location,
                                               const core::RegionalFormat& regional,
                                               const core::TextTable& texts)
{
    auto opened = DatabaseConnection::open(location, DatabaseConnection::Missing::Fail);
    if (!opened.connection)
        return failure<QStringList>(opened.error);
    QSqlQuery query(opened.connection->database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT COUNT(*), MIN(Date_Time), MAX(Date_Time) "
                                   "FROM DBVostrand")) ||
        !query.next())
        return failure<QStringList>(SqlValues::errorOf(query));
    QStringList lines;
    const qint64 total = query.value(0).toLongLong();
    lines << texts.text(u"DbRecords").arg(total);
    if (total > 0)
        lines << texts.text(u"DbFrom") +
                     regional.formatDateTime(
                         core::DateTime::toDateTime(SqlValues::daysOf(query.value(1)))) +
                     texts.text(u"DbTo") +
                     regional.formatDateTime(
                         core::DateTime::toDateTime(SqlValues::daysOf(query.value(2))));
    query.finish();
    if (!query.exec(QStringLiteral("SELECT Adress, Canal, COUNT(*) FROM DBVostrand "
                                   "GROUP BY Adress, Canal ORDER BY Adress, Canal")))
        return failure<QStringList>(SqlValues::errorOf(query));
    while (query.next())
        lines << QStringLiteral("%1.%2: %3")
                     .arg(query.value(0).toInt())
                     .arg(query.value(1).toInt())
                     .arg(query.value(2).toLongLong());
    return {lines, QString()};
}

} // namespace vostrand::storage
