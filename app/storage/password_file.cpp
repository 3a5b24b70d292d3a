/*
 * Writes database passwords into the password file that libpq reads, keyed by host, port, database
 * and user. `takeFrom` moves a password out of the settings' server URL into that file, and
 * rewrites the setting only after the file has been written.
 */
#include "storage/password_file.h"

#include "core/credential_file.h"
#include "core/settings.h"

#include <QDir>

namespace vostrand::storage {

namespace {

// libpq matches the default socket and "localhost" alike under "localhost".
QString hostField(const DatabaseLocation& location)
{
    return location.host().isEmpty() ? QStringLiteral("localhost") : location.host();
}

QString keyOf(const DatabaseLocation& location)
{
    return core::CredentialFile::key({hostField(location), QString::number(location.port()),
                                      location.databaseName(), location.user()});
}

} // namespace

QString PasswordFile::path()
{
    // A set `PGPASSFILE` takes precedence over the home folder's file.
    const QString given = qEnvironmentVariable("PGPASSFILE");
    if (!given.isEmpty())
        return given;
    return QDir::home().filePath(QStringLiteral(".pgpass"));
}

QString PasswordFile::entry(const DatabaseLocation& location)
{
    // The key fields followed by the escaped password make up one line.
    return keyOf(location) + core::CredentialFile::escaped(location.password());
}

core::FileResult PasswordFile::keep(const DatabaseLocation& location, const QString& file)
{
    return core::CredentialFile::keep(file, keyOf(location), location.password());
}

core::FileResult PasswordFile::takeFrom(core::Settings& settings, const QString& file)
{
    const auto location = DatabaseLocation::parse(settings.databaseFile().trimmed());
    // There is nothing to move for an unreadable location, a SQLite file or a URL with no
    // password, so this reports success and changes nothing.
    if (!location || location->isSqlite() || location->password().isEmpty())
        return core::FileResult::success(file);
    const core::FileResult kept = keep(*location, file);
    // The setting is rewritten only after a successful write, so the password is never lost from
    // both places.
    if (kept.ok)
        settings.set(core::SettingKey::DatabaseFile, location->displayText());
    return kept;
}

} // namespace vostrand::storage
