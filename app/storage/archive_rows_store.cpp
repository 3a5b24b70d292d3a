/*
 * Reports how far each device's records already reach in the database, and appends downloaded
 * archive rows. loadedUpTo opens the database with Missing::Fail and ensures the schema. It takes
 * the latest names-row time per address, and for requested addresses without one it falls back to
 * the device's latest value row. append opens the database, ensures the schema and hands the rows
 * to BatchWriter, which writes them and the new time in one transaction.
 */
#include "storage/archive_rows_store.h"

#include "core/date_time.h"
#include "storage/batch_writer.h"
#include "storage/database_connection.h"
#include "storage/sql_values.h"
#include "storage/storage_statements.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace vostrand::storage {

namespace {

// The latest value row of a device, or nothing when it has none.
std::optional<QString> latestValueOf(DatabaseConnection& connection, int adress,
                                     std::map<int, double>& times)
{
    QSqlQuery query(connection.database());
    query.prepare(QLatin1String(StorageStatements::kLatestValueOf));
    query.bindValue(0, adress);
    // A failed exec and a result with no row are both returned as an error; a device without
    // values is recognised only by a NULL in the first column.
    if (!query.exec() || !query.next())
        return SqlValues::errorOf(query);
    if (!query.value(0).isNull())
        times[adress] = SqlValues::daysOf(query.value(0));
    return std::nullopt;
}

} // namespace

Fetched<std::map<int, double>> ArchiveRowsStore::loadedUpTo(const DatabaseLocation& location,
                                                            const std::vector<int>& adresses)
{
    std::map<int, double> times;
    // A missing SQLite file means nothing is stored yet, so the result is an empty map with an
    // empty error, and no connection is opened.
    if (location.isSqlite() && !QFileInfo::exists(location.filePath()))
        return {times, QString()};
    auto opened = DatabaseConnection::open(location, DatabaseConnection::Missing::Fail);
    if (!opened.connection)
        return {std::nullopt, opened.error};
    DatabaseConnection& connection = *opened.connection;
    if (const auto error = connection.ensureSchema())
        return {std::nullopt, *error};
    // Holds the latest non-NULL Date_Time per Adress over all names rows, because several names
    // rows may share one address.
    std::map<int, double> named;
    {
        QSqlQuery names(connection.database());
        names.setForwardOnly(true);
        if (!names.exec(QLatin1String(StorageStatements::kSelectNames)))
            return {std::nullopt, SqlValues::errorOf(names)};
        const QSqlRecord record = names.record();
        // Column positions are looked up by name once, because the select returns every column.
        const int time = record.indexOf(QStringLiteral("Date_Time"));
        const int adress = record.indexOf(QStringLiteral("Adress"));
        while (names.next()) {
            if (names.value(time).isNull())
                continue;
            const double days = SqlValues::daysOf(names.value(time));
            // Rows (Adress 5, 10.5) and then (5, 12.0) leave named[5] = 12.0, and a later (5,
            // 11.0) keeps 12.0.
            auto [at, inserted] = named.try_emplace(names.value(adress).toInt(), days);
            if (!inserted)
                at->second = std::max(at->second, days);
        }
    }
    // Only requested addresses reach `times`, so names times of other addresses are dropped. Each
    // requested address without names rows costs one extra query.
    for (const int adress : adresses) {
        if (const auto found = named.find(adress); found != named.end()) {
            times[adress] = found->second;
            continue;
        }
        // Any query error discards the whole map, and only the error is returned.
        if (const auto error = latestValueOf(connection, adress, times))
            return {std::nullopt, *error};
    }
    return {times, QString()};
}

std::optional<QString> ArchiveRowsStore::append(const DatabaseLocation& location,
                                                std::span<const ValueRow> rows, int adress,
                                                double upTo)
{
    // Opened with the default handling of a missing database, unlike loadedUpTo.
    auto opened = DatabaseConnection::open(location);
    if (!opened.connection)
        return opened.error;
    DatabaseConnection& connection = *opened.connection;
    if (const auto error = connection.ensureSchema())
        return error;
    // The temporary BatchWriter prepares its statements for this single call and begins, commits
    // or rolls back the transaction itself.
    return BatchWriter(connection).writeArchive(rows, adress, upTo);
}

} // namespace vostrand::storage
