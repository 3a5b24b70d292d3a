#pragma once

#include "storage/database_connection.h"
#include "storage/stored_rows.h"

#include <memory>
#include <optional>
#include <span>

#include <QString>

struct sqlite3_stmt;

namespace vostrand::storage {

// Writes batches into one open database, each in one transaction: all of it or, on an error,
// none of it (the caller keeps the batch and tries again). On SQLite the value rows go
// through the driver's handle with statements prepared once; on PostgreSQL through Qt SQL.
class BatchWriter
{
public:
    explicit BatchWriter(DatabaseConnection& connection);
    ~BatchWriter();
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // The error text when nothing was written.
    std::optional<QString> write(const StorageBatch& batch);
    // Value rows alone (a spool being emptied), in one transaction.
    std::optional<QString> writeValues(std::span<const ValueRow> rows);
    // Records of a device's archive and, in the same transaction, the time they reach as the
    // time of the device's names rows.
    std::optional<QString> writeArchive(std::span<const ValueRow> rows, int adress, double upTo);

private:
    class Statements;

    std::optional<QString> inTransaction(const std::function<std::optional<QString>()>& work);
    std::optional<QString> writeParts(const StorageBatch& batch);
    std::optional<QString> insertValues(std::span<const ValueRow> rows);
    std::optional<QString> updateLatest(std::span<const LatestValues> latest);
    std::optional<QString> writeNames(NamesWrite kind, const std::vector<NameRow>& names);
    std::optional<QString> insertName(const NameRow& row);
    std::optional<QString> updateName(const NameRow& row);
    std::optional<QString> updateLoadedUpTo(int adress, double upTo);

    DatabaseConnection& m_connection;
    std::unique_ptr<Statements> m_statements;
};

} // namespace vostrand::storage
