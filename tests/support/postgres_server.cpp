/*
 * Builds and runs a private PostgreSQL cluster for tests. The constructor finds the newest
 * installed server binaries, prepares the temporary folder and a password file, runs initdb, picks
 * a port and calls start(). When the tests run as root, every server command goes through run(),
 * which wraps it in setpriv so it executes as an unprivileged user who owns the folder. psql() is
 * launched directly instead, connecting over the Unix socket in that folder where initdb set trust
 * authentication. stop() and start() share pg_ctl and m_running, so a cluster can be crashed and
 * restarted with its data intact.
 */
#include "postgres_server.h"

#include "free_port.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace vostrand::testing {

namespace {

QString findBinFolder()
{
    // Looks for installed versions under this path and returns the bin folder of the highest one
    // that contains initdb, or an empty string.
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Versions are compared as numbers, so "16" comes before "9"; plain string order would rank
    // "9" first. Names that are not numbers count as 0 and sort last.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : names) {
        const QString folder = versions.filePath(version + QStringLiteral("/bin"));
        if (QFile::exists(folder + QStringLiteral("/initdb")))
            return folder;
    }
    return QString();
}

} // namespace

PostgresServer::PostgresServer()
{
    m_binFolder = findBinFolder();
    if (m_binFolder.isEmpty()) {
        m_error = QStringLiteral("no initdb under /usr/lib/postgresql: install postgresql");
        return;
    }
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString root = m_folder.path();
    // Every check below and every file handed over depends on m_asOtherUser, which is set only on
    // this root path.
    if (::geteuid() == 0) {
        // The server refuses to run as root: it runs as postgres, or nobody without that user.
        const passwd* user = ::getpwnam("postgres");
        if (!user)
            user = ::getpwnam("nobody");
        if (!user) {
            m_error = QStringLiteral("no unprivileged user to run the server");
            return;
        }
        m_asOtherUser = true;
        m_uid = user->pw_uid;
        m_gid = user->pw_gid;
        // The server user must own the whole folder, because initdb creates data/ inside it and
        // pg_ctl writes server.log and the socket there.
        if (::chown(QFile::encodeName(root).constData(), m_uid, m_gid) != 0) {
            m_error = QStringLiteral("cannot hand the folder to the server's user");
            return;
        }
    }
    // The password reaches initdb only through this file, which it reads once when creating the
    // user.
    const QString passwordFile = root + QStringLiteral("/password");
    {
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the password file");
            return;
        }
        // The scope closes the file, flushing it, before the chown below and before initdb reads
        // it.
        file.write(kPassword);
    }
    if (m_asOtherUser && ::chown(QFile::encodeName(passwordFile).constData(), m_uid, m_gid) != 0) {
        m_error = QStringLiteral("cannot hand the password file over");
        return;
    }
    QString output;
    // Local socket connections are trusted while TCP connections require the SCRAM password;
    // --no-sync skips flushing the new cluster to disk, which speeds up test setup.
    if (!run(binary(QStringLiteral("initdb")),
             {QStringLiteral("-D"), root + QStringLiteral("/data"), QStringLiteral("-U"),
              QLatin1String(kUser), QStringLiteral("--pwfile=") + passwordFile,
              QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
              QStringLiteral("--no-sync")},
             &output)) {
        m_error = QStringLiteral("initdb failed: ") + output;
        return;
    }
    // The port is chosen only after initdb, because start() is the first step that uses it.
    m_port = freePort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port");
        return;
    }
    start();
}

PostgresServer::~PostgresServer()
{
    // Immediate mode shuts down without a checkpoint, which is acceptable here since the whole
    // folder is deleted next.
    if (m_running)
        run(binary(QStringLiteral("pg_ctl")),
            {QStringLiteral("-D"), m_folder.path() + QStringLiteral("/data"), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

QString PostgresServer::binary(const QString& name) const
{
    return m_binFolder + QLatin1Char('/') + name;
}

bool PostgresServer::run(const QString& program, const QStringList& arguments, QString* output,
                         int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_folder.path());
    if (m_asOtherUser) {
        process.setProgram(QStringLiteral("setpriv"));
        // setpriv switches the real and effective uid and gid and drops supplementary groups, then
        // runs program with the original arguments after "--".
        process.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(m_uid),
                                         QStringLiteral("--regid=%1").arg(m_gid),
                                         QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                         program} +
                             arguments);
    } else {
        process.setProgram(program);
        process.setArguments(arguments);
    }
    process.start();
    // On a timeout the process is not killed here; finished is false, so the call reports failure
    // while any output produced so far is still collected.
    const bool finished = process.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    // A command counts as successful only if it finished in time, was not killed by a signal, and
    // exited with code 0.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PostgresServer::start()
{
    const QString root = m_folder.path();
    QString output;
    m_running = run(binary(QStringLiteral("pg_ctl")),
                    {QStringLiteral("-D"), root + QStringLiteral("/data"), QStringLiteral("-l"),
                     root + QStringLiteral("/server.log"), QStringLiteral("-w"),
                     QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                     QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                         .arg(m_port)
                         .arg(root),
                     QStringLiteral("start")},
                    &output);
    if (!m_running) {
        // Failures are often explained only in the server log, so its contents are appended after
        // pg_ctl's own output.
        QFile log(root + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("pg_ctl start failed: ") + output +
                  QString::fromLocal8Bit(log.readAll());
    }
    return m_running;
}

bool PostgresServer::stop()
{
    if (!m_running)
        return true;
    const bool stopped =
        run(binary(QStringLiteral("pg_ctl")),
            {QStringLiteral("-D"), m_folder.path() + QStringLiteral("/data"), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    // If the stop fails, m_running stays true, so both the destructor and a later stop() will try
    // again.
    m_running = !stopped;
    return stopped;
}

std::optional<QString> PostgresServer::psql(const QString& database, const QString& sql)
{
    // This process does not go through run(), so it runs as the current user; socket trust
    // authentication means no password is needed.
    QProcess process;
    process.setProgram(binary(QStringLiteral("psql")));
    // -X skips psqlrc, -A and -t print bare rows without alignment or headers, -q silences
    // notices, and ON_ERROR_STOP turns an SQL error into a non-zero exit code.
    process.setArguments(
        {QStringLiteral("-h"), m_folder.path(), QStringLiteral("-p"), QString::number(m_port),
         QStringLiteral("-U"), QLatin1String(kUser), QStringLiteral("-d"), database,
         QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-q"),
         QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql});
    process.start();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool PostgresServer::createDatabase(const QString& name)
{
    // The name is quoted as an identifier, so its case is preserved exactly as given.
    return psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name))
        .has_value();
}

QString PostgresServer::url(const QString& database, bool withPassword) const
{
    // Built by hand: a percent-encoded password must not meet QString::arg.
    QString url = QStringLiteral("postgresql://") + QLatin1String(kUser);
    if (withPassword)
        url += QLatin1Char(':') + QString::fromLatin1(QByteArray(kPassword).toPercentEncoding());
    return url + QStringLiteral("@127.0.0.1:") + QString::number(m_port) + QLatin1Char('/') +
           database;
}

} // namespace vostrand::testing
