#include "storage/database_connection.h"

#include "storage/sql_values.h"
#include "storage/storage_statements.h"

#include <atomic>

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace vostrand::storage {

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("vostrand_storage_%1").arg(counter.fetch_add(1));
}

} // namespace

DatabaseConnection::DatabaseConnection(DatabaseLocation location, QString name)
    : m_location(std::move(location))
    , m_name(std::move(name))
{}

DatabaseConnection::~DatabaseConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

DatabaseConnection::Opened DatabaseConnection::open(const DatabaseLocation& location,
                                                    Missing missing)
{
    const QString driver =
        location.isSqlite() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return {nullptr, QStringLiteral("the Qt SQL driver %1 is not installed").arg(driver)};
    if (location.isSqlite()) {
        const QFileInfo file(location.filePath());
        if (location.filePath().isEmpty())
            return {nullptr, QStringLiteral("no database file given")};
        if (!file.exists() && missing == Missing::Fail)
            return {nullptr, QStringLiteral("no such file")};
        if (!file.exists())
            QDir().mkpath(file.absolutePath());
    }
    const QString name = nextConnectionName();
    std::unique_ptr<DatabaseConnection> connection(new DatabaseConnection(location, name));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    if (location.isSqlite()) {
        db.setDatabaseName(location.filePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    } else {
        db.setHostName(location.host());
        db.setPort(location.port());
        db.setUserName(location.user());
        db.setPassword(location.password());
        db.setDatabaseName(location.databaseName());
        QString options = QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutS);
        if (!location.options().isEmpty())
            options += QLatin1Char(';') + location.options();
        db.setConnectOptions(options);
    }
    if (!db.open())
        return {nullptr, SqlValues::errorOf(db.lastError())};
    if (const auto error = connection->prepare())
        return {nullptr, *error};
    return {std::move(connection), QString()};
}

std::optional<QString> DatabaseConnection::prepare()
{
    if (!m_location.isSqlite())
        return exec(QStringLiteral("SET client_min_messages TO WARNING"));
    // Reading the schema first tells a file that is no database at once.
    for (const char* statement :
         {"PRAGMA schema_version", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (const auto error = exec(QLatin1String(statement)))
            return error;
    }
    return std::nullopt;
}

QSqlDatabase DatabaseConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

sqlite3* DatabaseConnection::sqliteHandle() const
{
    if (!m_location.isSqlite())
        return nullptr;
    const QVariant handle = database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

std::optional<QString> DatabaseConnection::exec(const QString& statement)
{
    QSqlQuery query(database());
    if (!query.exec(statement))
        return SqlValues::errorOf(query.lastError());
    return std::nullopt;
}

std::optional<QString> DatabaseConnection::ensureSchema()
{
    for (const QString& statement : StorageStatements::schema(m_location.engine())) {
        if (const auto error = exec(statement))
            return error;
    }
    return std::nullopt;
}

QString DatabaseConnection::describe(const QString& error) const
{
    return m_location.displayText() + QStringLiteral(": ") + error;
}

} // namespace vostrand::storage
