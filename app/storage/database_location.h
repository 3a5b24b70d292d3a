#pragma once

#include <optional>

#include <QString>
#include <QStringView>

namespace vostrand::storage {

enum class DatabaseEngine
{
    Sqlite,   // a file, the embedded default
    Postgres, // a server named by a URL
};

// Where the values are stored, as the database field names it: the path of an SQLite file, or
// "postgresql://user[:password]@host[:port]/dbname[?host=/socket/folder&sslmode=...]". A URL
// without a password leaves it to libpq: PGPASSWORD or ~/.pgpass.
class DatabaseLocation
{
public:
    static constexpr int kDefaultPort = 5432;

    // Null for an empty field or a URL that does not read (no database name, a bad port).
    static std::optional<DatabaseLocation> parse(const QString& text);
    static bool isServerUrl(QStringView text);
    static DatabaseLocation sqliteFile(const QString& path);

    DatabaseEngine engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == DatabaseEngine::Sqlite; }
    // SQLite: the file.
    const QString& filePath() const { return m_filePath; }
    // PostgreSQL: the parts of the URL. An empty host is libpq's default socket.
    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }
    const QString& databaseName() const { return m_databaseName; }
    // libpq options from the URL's query ("sslmode=require;connect_timeout=5").
    const QString& options() const { return m_options; }

    // The field's text without the password: what the configuration, messages and logs show.
    QString displayText() const;
    // The short name of messages: the file name, or the database name on its server.
    QString shortName() const;
    DatabaseLocation withoutPassword() const;

    bool operator==(const DatabaseLocation&) const = default;

private:
    DatabaseLocation() = default;
    static std::optional<DatabaseLocation> parseUrl(const QString& text);

    DatabaseEngine m_engine = DatabaseEngine::Sqlite;
    QString m_filePath;
    QString m_host;
    int m_port = kDefaultPort;
    QString m_user;
    QString m_password;
    QString m_databaseName;
    QString m_options;
};

} // namespace vostrand::storage
