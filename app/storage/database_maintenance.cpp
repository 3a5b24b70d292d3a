#include "storage/database_maintenance.h"

#include "storage/database_connection.h"
#include "storage/sql_values.h"

#include <cmath>
#include <filesystem>
#include <random>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vostrand::storage {

namespace {

constexpr qint64 kBytesPerKb = 1024;

Compaction failed(const QString& error)
{
    Compaction result;
    result.error = error;
    return result;
}

// A name beside `file` that nothing has yet, starting with "mdb" as the engine's own did.
QString temporaryBeside(const QString& file)
{
    const QDir folder = QFileInfo(file).absoluteDir();
    std::random_device device;
    std::mt19937 random(device());
    for (;;) {
        const QString name =
            QStringLiteral("mdb%1.tmp").arg(random() % 1000000u, 6, 10, QLatin1Char('0'));
        if (!folder.exists(name))
            return folder.filePath(name);
    }
}

// The bytes reach the disk before the file takes the old one's name.
bool syncFile(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path);
    return true;
#endif
}

Compaction compactSqlite(const DatabaseLocation& location)
{
    const QString file = QFileInfo(location.filePath()).absoluteFilePath();
    Compaction result;
    const QString temporary = temporaryBeside(file);
    {
        auto opened = DatabaseConnection::open(location, DatabaseConnection::Missing::Fail);
        if (!opened.connection)
            return failed(opened.error);
        if (const auto error =
                opened.connection->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
            return failed(*error);
        result.oldBytes = QFileInfo(file).size();
        QSqlQuery vacuum(opened.connection->database());
        vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
        vacuum.bindValue(0, temporary);
        if (!vacuum.exec()) {
            const QString error = SqlValues::errorOf(vacuum);
            QFile::remove(temporary);
            return failed(error);
        }
    }
    // The last connection gone, the engine has folded and removed its log; one still there
    // belongs to another program that would lose its writes.
    if (QFileInfo::exists(file + QStringLiteral("-wal"))) {
        QFile::remove(temporary);
        return failed(QStringLiteral("the database is open in another program"));
    }
    if (!syncFile(temporary)) {
        QFile::remove(temporary);
        return failed(QStringLiteral("cannot write ") + QDir::toNativeSeparators(temporary));
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary).toStdString()),
                            std::filesystem::path(QFile::encodeName(file).toStdString()), error);
    if (error) {
        QFile::remove(temporary);
        return failed(QString::fromLocal8Bit(error.message().c_str()));
    }
    QFile::remove(file + QStringLiteral("-shm"));
    result.newBytes = QFileInfo(file).size();
    result.ok = true;
    return result;
}

std::optional<qint64> serverSize(DatabaseConnection& connection, QString& error)
{
    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral("SELECT pg_database_size(current_database())")) ||
        !query.next()) {
        error = SqlValues::errorOf(query);
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

Compaction compactServer(const DatabaseLocation& location)
{
    auto opened = DatabaseConnection::open(location, DatabaseConnection::Missing::Fail);
    if (!opened.connection)
        return failed(opened.error);
    Compaction result;
    QString error;
    const auto before = serverSize(*opened.connection, error);
    if (!before)
        return failed(error);
    if (const auto vacuumError = opened.connection->exec(QStringLiteral("VACUUM")))
        return failed(*vacuumError);
    const auto after = serverSize(*opened.connection, error);
    if (!after)
        return failed(error);
    result.oldBytes = *before;
    result.newBytes = *after;
    result.ok = true;
    return result;
}

} // namespace

int Compaction::percent() const
{
    if (oldBytes <= 0)
        return 0;
    return static_cast<int>(std::lround(100.0 - double(newBytes) * 100.0 / double(oldBytes)));
}

QString DatabaseMaintenance::baseName(const QString& typed)
{
    const qsizetype dot = typed.indexOf(QLatin1Char('.'));
    return (dot < 0 ? typed : typed.left(dot)).trimmed();
}

QString DatabaseMaintenance::newFilePath(const QString& folder, const QString& typed)
{
    QString base = folder;
    while (base.size() > 1 && (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\'))))
        base.chop(1);
    return base + QLatin1Char('/') + baseName(typed) + QLatin1String(kExtension);
}

core::FileResult DatabaseMaintenance::create(const QString& filePath)
{
    if (QFileInfo::exists(filePath))
        return core::FileResult::failure(filePath, QStringLiteral("the file exists already"));
    auto opened = DatabaseConnection::open(DatabaseLocation::sqliteFile(filePath));
    if (!opened.connection)
        return core::FileResult::failure(filePath, opened.error);
    if (const auto error = opened.connection->ensureSchema())
        return core::FileResult::failure(filePath, *error);
    return core::FileResult::success(filePath);
}

Compaction DatabaseMaintenance::compact(const DatabaseLocation& location)
{
    return location.isSqlite() ? compactSqlite(location) : compactServer(location);
}

QString DatabaseMaintenance::compactionMessage(const QString& dataBase, const QString& name,
                                               const QString& press, const Compaction& compaction)
{
    return dataBase + QLatin1Char(' ') + name + QLatin1Char(' ') + press + QLatin1Char(' ') +
           QString::number(compaction.percent()) + QStringLiteral("% - ") +
           QString::number(compaction.newBytes / kBytesPerKb) + QStringLiteral(" Kb  ");
}

} // namespace vostrand::storage
