#include "storage/password_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vostrand::storage {

namespace {

QString escaped(QString field)
{
    field.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    field.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return field;
}

// libpq matches the default socket and "localhost" alike under "localhost".
QString hostField(const DatabaseLocation& location)
{
    return location.host().isEmpty() ? QStringLiteral("localhost") : location.host();
}

QString keyOf(const DatabaseLocation& location)
{
    return escaped(hostField(location)) + QLatin1Char(':') + QString::number(location.port()) +
           QLatin1Char(':') + escaped(location.databaseName()) + QLatin1Char(':') +
           escaped(location.user()) + QLatin1Char(':');
}

} // namespace

QString PasswordFile::path()
{
    const QString given = qEnvironmentVariable("PGPASSFILE");
    if (!given.isEmpty())
        return given;
    return QDir::home().filePath(QStringLiteral(".pgpass"));
}

QString PasswordFile::entry(const DatabaseLocation& location)
{
    return keyOf(location) + escaped(location.password());
}

core::FileResult PasswordFile::keep(const DatabaseLocation& location, const QString& file)
{
    QStringList lines;
    QFile existing(file);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return core::FileResult::failure(file, existing.errorString());
        lines = QString::fromUtf8(existing.readAll()).split(QLatin1Char('\n'));
    }
    const QString key = keyOf(location);
    lines.removeIf([&key](const QString& line) { return line.startsWith(key); });
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    lines << entry(location);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return core::FileResult::failure(file, out.errorString());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!out.commit())
        return core::FileResult::failure(file, out.errorString());
    return core::FileResult::success(file);
}

} // namespace vostrand::storage
