#include "storage/database_location.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace vostrand::storage {

namespace {

constexpr int kMaxPort = 65535;

} // namespace

bool DatabaseLocation::isServerUrl(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    return trimmed.startsWith(u"postgresql://", Qt::CaseInsensitive) ||
           trimmed.startsWith(u"postgres://", Qt::CaseInsensitive);
}

DatabaseLocation DatabaseLocation::sqliteFile(const QString& path)
{
    DatabaseLocation location;
    location.m_engine = DatabaseEngine::Sqlite;
    location.m_filePath = path;
    return location;
}

std::optional<DatabaseLocation> DatabaseLocation::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (isServerUrl(trimmed))
        return parseUrl(trimmed);
    return sqliteFile(trimmed);
}

std::optional<DatabaseLocation> DatabaseLocation::parseUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    DatabaseLocation location;
    location.m_engine = DatabaseEngine::Postgres;
    location.m_host = url.host(QUrl::FullyDecoded);
    location.m_port = url.port(kDefaultPort);
    if (location.m_port <= 0 || location.m_port > kMaxPort)
        return std::nullopt;
    location.m_user = url.userName(QUrl::FullyDecoded);
    location.m_password = url.password(QUrl::FullyDecoded);
    location.m_databaseName = url.path(QUrl::FullyDecoded).mid(1);
    if (location.m_databaseName.isEmpty() || location.m_databaseName.contains(QLatin1Char('/')))
        return std::nullopt;
    QStringList options;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // A socket folder or a host name given in the query, as libpq takes it.
        if (key == QLatin1String("host")) {
            location.m_host = value;
            continue;
        }
        if (key == QLatin1String("password")) {
            location.m_password = value;
            continue;
        }
        if (key.contains(QLatin1Char('=')) || key.contains(QLatin1Char(';')) ||
            value.contains(QLatin1Char(';')) || value.contains(QLatin1Char(' ')))
            return std::nullopt;
        options << key + QLatin1Char('=') + value;
    }
    location.m_options = options.join(QLatin1Char(';'));
    return location;
}

QString DatabaseLocation::displayText() const
{
    if (m_engine == DatabaseEngine::Sqlite)
        return m_filePath;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    const bool socketFolder = m_host.startsWith(QLatin1Char('/'));
    if (!socketFolder)
        url.setHost(m_host);
    url.setUserName(m_user);
    if (m_port != kDefaultPort)
        url.setPort(m_port);
    url.setPath(QLatin1Char('/') + m_databaseName);
    QUrlQuery query;
    if (socketFolder)
        query.addQueryItem(QStringLiteral("host"), m_host);
    for (const QString& option : m_options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        query.addQueryItem(option.left(equals), option.mid(equals + 1));
    }
    url.setQuery(query);
    return url.toString(QUrl::RemovePassword);
}

QString DatabaseLocation::shortName() const
{
    if (m_engine == DatabaseEngine::Sqlite)
        return QFileInfo(m_filePath).fileName();
    return m_databaseName;
}

DatabaseLocation DatabaseLocation::withoutPassword() const
{
    DatabaseLocation location = *this;
    location.m_password.clear();
    return location;
}

} // namespace vostrand::storage
