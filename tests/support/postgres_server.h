// A throw-away PostgreSQL server for tests: a cluster made with initdb in a fresh temporary
// folder and started with pg_ctl on a free loopback port (and a socket in that folder), run as
// an unprivileged user when the tests run as root, stopped and removed at the end. Its user
// "vostrand" signs in with a password over TCP, without one over the socket.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vostrand::testing {

class PostgresServer
{
public:
    static constexpr const char* kUser = "vostrand";
    static constexpr const char* kPassword = "s3cret:pw";

    // Starts it; error() says why when it could not.
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool isRunning() const { return m_running; }
    const QString& error() const { return m_error; }
    quint16 port() const { return m_port; }
    QString socketFolder() const { return m_folder.path(); }

    // A new empty database on the server.
    bool createDatabase(const QString& name);
    // postgresql://vostrand:…@127.0.0.1:PORT/NAME, with the password or without it.
    QString url(const QString& database, bool withPassword = true) const;

    // Stops it at once, as a crash would (the data stays), and starts it again.
    bool stop();
    bool start();

    // Runs SQL through psql on the socket; the output rows, "|"-separated, or null on failure.
    std::optional<QString> psql(const QString& database, const QString& sql);

private:
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr,
             int timeoutMs = 60000);
    QString binary(const QString& name) const;

    QTemporaryDir m_folder;
    QString m_binFolder;
    quint16 m_port = 0;
    bool m_running = false;
    bool m_asOtherUser = false;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
    QString m_error;
};

} // namespace vostrand::testing
