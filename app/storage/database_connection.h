#pragma once

#include "storage/database_location.h"

#include <memory>
#include <optional>

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace vostrand::storage {

// One open connection of Qt SQL to a database, used on the thread that opened it and closed
// with this object. SQLite files run in WAL mode with a wait of their own for a lock held
// elsewhere; a PostgreSQL server gets a few seconds to answer.
class DatabaseConnection
{
public:
    static constexpr int kBusyTimeoutMs = 2000;
    static constexpr int kConnectTimeoutS = 5;

    enum class Missing
    {
        Create, // an SQLite file that is not there is made (with its folder)
        Fail,   // ... is an error
    };

    // The open connection, or why it could not be opened.
    struct Opened
    {
        std::unique_ptr<DatabaseConnection> connection;
        QString error;
    };
    static Opened open(const DatabaseLocation& location, Missing missing = Missing::Create);

    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    const DatabaseLocation& location() const { return m_location; }
    QSqlDatabase database() const;
    // SQLite: the driver's own handle, for the writer's prepared statements. Null otherwise.
    sqlite3* sqliteHandle() const;

    // Runs a statement without parameters; the error text when it failed.
    std::optional<QString> exec(const QString& statement);
    // Makes the tables and indexes that are missing.
    std::optional<QString> ensureSchema();

    // The text of an error with the database's name, as messages show it.
    QString describe(const QString& error) const;

private:
    DatabaseConnection(DatabaseLocation location, QString name);
    std::optional<QString> prepare();

    DatabaseLocation m_location;
    QString m_name;
};

} // namespace vostrand::storage
