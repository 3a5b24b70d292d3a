/*
 * Writes storage batches, spooled value rows and archive rows into one open connection, each
 * inside a transaction that is rolled back at the first error. The nested Statements class
 * prepares the value insert and the latest-values update once per writer. It uses the raw sqlite3
 * handle when the connection has one and QSqlQuery otherwise. Names rows always go through Qt SQL
 * and are prepared on each call. Each public write passes a lambda to inTransaction, which returns
 * the first error text. The writer keeps a reference to the connection, so the connection must
 * outlive it.
 */
#include "storage/batch_writer.h"

#include "storage/sql_values.h"
#include "storage/storage_statements.h"
#include "storage/stored_value.h"

#include <functional>
#include <set>
#include <sqlite3.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace vostrand::storage {

namespace {

// sqlite3_errmsg gives the text of the latest error on this handle, encoded as UTF-8.
QString sqliteError(sqlite3* handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

} // namespace

// The statements a tick runs, prepared once per connection.
class BatchWriter::Statements
{
public:
    // The handle fixes the path for the writer's whole life: a non-null sqliteHandle selects the
    // sqlite3 statements, and otherwise both Qt queries are prepared. A failed sqlite3 prepare
    // leaves its statement null, which insertSqlite and latestSqlite later report as the handle's
    // error.
    explicit Statements(DatabaseConnection& connection)
        : m_handle(connection.sqliteHandle())
        , m_insertValue(connection.database())
        , m_updateLatest(connection.database())
    {
        if (m_handle) {
            sqlite3_prepare_v2(m_handle, StorageStatements::kInsertValue, -1, &m_sqliteInsert,
                               nullptr);
            sqlite3_prepare_v2(m_handle, StorageStatements::kUpdateLatest, -1, &m_sqliteLatest,
                               nullptr);
        } else {
            m_insertValue.prepare(QLatin1String(StorageStatements::kInsertValue));
            m_updateLatest.prepare(QLatin1String(StorageStatements::kUpdateLatest));
        }
    }

    // sqlite3_finalize accepts a null statement, so on the Qt path the two unprepared pointers are
    // harmless.
    ~Statements()
    {
        sqlite3_finalize(m_sqliteInsert);
        sqlite3_finalize(m_sqliteLatest);
    }

    std::optional<QString> insert(std::span<const ValueRow> rows)
    {
        if (m_handle)
            return insertSqlite(rows);
        // Qt positions count from 0. The time is bound as a timestampOf value, while the sqlite
        // path binds the raw double. On both paths the three measurements are narrowed through
        // ofSingle.
        for (const ValueRow& row : rows) {
            m_insertValue.bindValue(0, StoredValue::timestampOf(row.time));
            m_insertValue.bindValue(1, row.adress);
            m_insertValue.bindValue(2, row.canal);
            m_insertValue.bindValue(3, StoredValue::ofSingle(row.result));
            m_insertValue.bindValue(4, StoredValue::ofSingle(row.setpoint));
            m_insertValue.bindValue(5, StoredValue::ofSingle(row.power));
            // Stops at the first failed row. Rows already executed are undone by the rollback in
            // inTransaction, which wraps every caller.
            if (!m_insertValue.exec())
                return SqlValues::errorOf(m_insertValue);
        }
        return std::nullopt;
    }

    std::optional<QString> latest(std::span<const LatestValues> values)
    {
        if (m_handle)
            return latestSqlite(values);
        for (const LatestValues& value : values) {
            m_updateLatest.bindValue(0, value.start);
            m_updateLatest.bindValue(1, StoredValue::timestampOf(value.time));
            m_updateLatest.bindValue(2, StoredValue::ofSingle(value.result));
            m_updateLatest.bindValue(3, StoredValue::ofSingle(value.setpoint));
            m_updateLatest.bindValue(4, StoredValue::ofSingle(value.power));
            m_updateLatest.bindValue(5, value.myIndex);
            if (!m_updateLatest.exec())
                return SqlValues::errorOf(m_updateLatest);
        }
        return std::nullopt;
    }

private:
    std::optional<QString> insertSqlite(std::span<const ValueRow> rows)
    {
        if (!m_sqliteInsert)
            return sqliteError(m_handle);
        for (const ValueRow& row : rows) {
            // sqlite3 parameters count from 1, and every one of the six is rebound for each row,
            // so values left from the previous row never leak into the next.
            sqlite3_bind_double(m_sqliteInsert, 1, row.time);
            sqlite3_bind_int(m_sqliteInsert, 2, row.adress);
            sqlite3_bind_int(m_sqliteInsert, 3, row.canal);
            sqlite3_bind_double(m_sqliteInsert, 4, StoredValue::ofSingle(row.result));
            sqlite3_bind_double(m_sqliteInsert, 5, StoredValue::ofSingle(row.setpoint));
            sqlite3_bind_double(m_sqliteInsert, 6, StoredValue::ofSingle(row.power));
            if (const auto error = step(m_sqliteInsert))
                return error;
        }
        return std::nullopt;
    }

    std::optional<QString> latestSqlite(std::span<const LatestValues> values)
    {
        if (!m_sqliteLatest)
            return sqliteError(m_handle);
        for (const LatestValues& value : values) {
            // The start flag is bound as 1 or 0 here, while the Qt path binds the bool itself.
            sqlite3_bind_int(m_sqliteLatest, 1, value.start ? 1 : 0);
            sqlite3_bind_double(m_sqliteLatest, 2, value.time);
            sqlite3_bind_double(m_sqliteLatest, 3, StoredValue::ofSingle(value.result));
            sqlite3_bind_double(m_sqliteLatest, 4, StoredValue::ofSingle(value.setpoint));
            sqlite3_bind_double(m_sqliteLatest, 5, StoredValue::ofSingle(value.power));
            sqlite3_bind_int(m_sqliteLatest, 6, value.myIndex);
            if (const auto error = step(m_sqliteLatest))
                return error;
        }
        return std::nullopt;
    }

    // The statement is reset right after stepping, even on failure, so it can be rebound for the
    // next row. Any code other than SQLITE_DONE, including SQLITE_ROW, counts as an error.
    std::optional<QString> step(sqlite3_stmt* statement)
    {
        const int code = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (code == SQLITE_DONE)
            return std::nullopt;
        return sqliteError(m_handle);
    }

    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_sqliteInsert = nullptr;
    sqlite3_stmt* m_sqliteLatest = nullptr;
    QSqlQuery m_insertValue;
    QSqlQuery m_updateLatest;
};

// The Statements are prepared here, once per writer and before any transaction begins.
BatchWriter::BatchWriter(DatabaseConnection& connection)
    : m_connection(connection)
    , m_statements(std::make_unique<Statements>(connection))
{}

BatchWriter::~BatchWriter() = default;

std::optional<QString> BatchWriter::write(const StorageBatch& batch)
{
    return inTransaction([&] { return writeParts(batch); });
}

std::optional<QString> BatchWriter::writeValues(std::span<const ValueRow> rows)
{
    return inTransaction([&] { return insertValues(rows); });
}

std::optional<QString> BatchWriter::writeArchive(std::span<const ValueRow> rows, int adress,
                                                 double upTo)
{
    return inTransaction([&]() -> std::optional<QString> {
        if (const auto error = insertValues(rows))
            return error;
        return updateLoadedUpTo(adress, upTo);
    });
}

std::optional<QString>
BatchWriter::inTransaction(const std::function<std::optional<QString>()>& work)
{
    // QSqlDatabase refers to the connection's database, so begin, rollback and commit act on the
    // connection that the prepared statements use.
    QSqlDatabase db = m_connection.database();
    if (!db.transaction()) {
        const QString text = db.lastError().text().trimmed();
        // Drivers may give an empty error text, so a fixed message keeps the returned error from
        // being blank.
        return text.isEmpty() ? QStringLiteral("cannot begin a transaction") : text;
    }
    if (const auto error = work()) {
        db.rollback();
        return error;
    }
    // A failed commit is rolled back explicitly so that the connection is not left inside an open
    // transaction.
    if (!db.commit()) {
        const QString text = db.lastError().text().trimmed();
        db.rollback();
        return text.isEmpty() ? QStringLiteral("cannot commit") : text;
    }
    return std::nullopt;
}

std::optional<QString> BatchWriter::writeParts(const StorageBatch& batch)
{
    // Order within a tick is value rows, then latest values, then names rows only when namesWrite
    // is set. The first error stops the sequence, and inTransaction rolls all of it back.
    if (const auto error = insertValues(batch.values))
        return error;
    if (const auto error = updateLatest(batch.latest))
        return error;
    if (batch.namesWrite)
        return writeNames(*batch.namesWrite, batch.names);
    return std::nullopt;
}

std::optional<QString> BatchWriter::insertValues(std::span<const ValueRow> rows)
{
    return m_statements->insert(rows);
}

std::optional<QString> BatchWriter::updateLatest(std::span<const LatestValues> latest)
{
    return m_statements->latest(latest);
}

std::optional<QString> BatchWriter::writeNames(NamesWrite kind, const std::vector<NameRow>& names)
{
    QSqlDatabase db = m_connection.database();
    // Rebuild deletes every names row and inserts the given ones, then returns without the update
    // pass, because the inserted rows already carry all their columns.
    if (kind == NamesWrite::Rebuild) {
        QSqlQuery remove(db);
        if (!remove.exec(QLatin1String(StorageStatements::kDeleteNames)))
            return QStringLiteral("Error Delete DBNames: ") + SqlValues::errorOf(remove);
        for (const NameRow& row : names) {
            if (const auto error = insertName(row))
                return QStringLiteral("Error Insert DBNames: ") + *error;
        }
        return std::nullopt;
    }
    // AddAndUpdate inserts only rows whose myIndex is not yet in the table, then falls through to
    // update every row. For example, with 1 and 2 in the table and names carrying 2 and 3, row 3
    // is inserted, then 2 and 3 are updated. Any other kind only updates.
    if (kind == NamesWrite::AddAndUpdate) {
        QSqlQuery select(db);
        select.setForwardOnly(true);
        if (!select.exec(QLatin1String(StorageStatements::kSelectNames)))
            return SqlValues::errorOf(select);
        std::set<int> present;
        const int column = select.record().indexOf(QStringLiteral("MyIndex"));
        while (select.next())
            present.insert(select.value(column).toInt());
        // finish() releases the select's result before inserts run on the same connection.
        select.finish();
        for (const NameRow& row : names) {
            // Inserting into `present` also skips a second row with the same myIndex within
            // `names` itself.
            if (present.insert(row.myIndex).second) {
                if (const auto error = insertName(row))
                    return QStringLiteral("Error Insert DBNames: ") + *error;
            }
        }
    }
    // Errors from this update pass are returned without the "DBNames" prefix that the insert and
    // delete errors get.
    for (const NameRow& row : names) {
        if (const auto error = updateName(row))
            return error;
    }
    return std::nullopt;
}

std::optional<QString> BatchWriter::insertName(const NameRow& row)
{
    // SQLite receives TTime as the raw double, and other databases receive a timestamp from
    // timestampOf.
    const bool sqlite = m_connection.location().isSqlite();
    QSqlQuery insert(m_connection.database());
    // Prepared again on every call with named placeholders, unlike the value statements, which are
    // prepared once.
    insert.prepare(QLatin1String(StorageStatements::kInsertName));
    insert.bindValue(QStringLiteral(":TTime"),
                     sqlite ? QVariant(row.time) : QVariant(StoredValue::timestampOf(row.time)));
    insert.bindValue(QStringLiteral(":Opros"), row.opros);
    insert.bindValue(QStringLiteral(":Start"), row.start);
    insert.bindValue(QStringLiteral(":Adress"), row.adress);
    insert.bindValue(QStringLiteral(":Canal"), row.canal);
    insert.bindValue(QStringLiteral(":Index"), row.myIndex);
    insert.bindValue(QStringLiteral(":TResult"), StoredValue::ofSingle(row.result));
    insert.bindValue(QStringLiteral(":TUstavka"), StoredValue::ofSingle(row.setpoint));
    insert.bindValue(QStringLiteral(":Edin"), row.edin);
    insert.bindValue(QStringLiteral(":TPower"), StoredValue::ofSingle(row.power));
    insert.bindValue(QStringLiteral(":SensName"), row.name);
    insert.bindValue(QStringLiteral(":Protocol"), row.protocol);
    insert.bindValue(QStringLiteral(":DevName"), row.deviceName);
    insert.bindValue(QStringLiteral(":Dopusk"), row.dopusk);
    insert.bindValue(QStringLiteral(":Period"), row.period);
    if (!insert.exec())
        return SqlValues::errorOf(insert);
    return std::nullopt;
}

std::optional<QString> BatchWriter::updateName(const NameRow& row)
{
    QSqlQuery update(m_connection.database());
    // Binds no time and no measurement values from the row, so this update only carries the
    // descriptive columns, the start flag and the period.
    update.prepare(QLatin1String(StorageStatements::kUpdateName));
    update.bindValue(QStringLiteral(":Start"), row.start);
    update.bindValue(QStringLiteral(":Dopusk"), row.dopusk);
    update.bindValue(QStringLiteral(":Edin"), row.edin);
    update.bindValue(QStringLiteral(":Opros"), row.opros);
    update.bindValue(QStringLiteral(":Index"), row.myIndex);
    update.bindValue(QStringLiteral(":SensName"), row.name);
    update.bindValue(QStringLiteral(":Protocol"), row.protocol);
    update.bindValue(QStringLiteral(":DevName"), row.deviceName);
    update.bindValue(QStringLiteral(":Period"), row.period);
    update.bindValue(QStringLiteral(":Adress"), row.adress);
    update.bindValue(QStringLiteral(":Canal"), row.canal);
    if (!update.exec())
        return SqlValues::errorOf(update);
    return std::nullopt;
}

// The time is bound first and the address second, with the same SQLite/timestamp split as
// insertName. An address without names rows updates nothing and still succeeds.
std::optional<QString> BatchWriter::updateLoadedUpTo(int adress, double upTo)
{
    const bool sqlite = m_connection.location().isSqlite();
    QSqlQuery update(m_connection.database());
    update.prepare(QLatin1String(StorageStatements::kUpdateLoadedUpTo));
    update.bindValue(0, sqlite ? QVariant(upTo) : QVariant(StoredValue::timestampOf(upTo)));
    update.bindValue(1, adress);
    if (!update.exec())
        return SqlValues::errorOf(update);
    return std::nullopt;
}

} // namespace vostrand::storage
