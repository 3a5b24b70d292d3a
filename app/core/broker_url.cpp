#include "core/broker_url.h"

#include "core/credential_file.h"

#include <QDir>
#include <QUrl>

namespace vostrand::core {

namespace {

std::optional<BrokerUrl> refused(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

std::optional<BrokerUrl> BrokerUrl::parse(const QString& text, QString* error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return refused(error, QStringLiteral("not a URL: ") + url.errorString());
    BrokerUrl broker;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("mqtts"))
        broker.m_tls = true;
    else if (scheme != QStringLiteral("mqtt"))
        return refused(error, QStringLiteral("the URL must begin with mqtt:// or mqtts://"));
    broker.m_host = url.host();
    if (broker.m_host.isEmpty())
        return refused(error, QStringLiteral("the URL names no host"));
    if (!url.path().isEmpty() && url.path() != QStringLiteral("/"))
        return refused(error, QStringLiteral("a broker URL has no path"));
    if (url.hasQuery() || url.hasFragment())
        return refused(error, QStringLiteral("a broker URL has no query"));
    const int port = url.port(broker.m_tls ? kTlsPort : kPlainPort);
    if (port <= 0)
        return refused(error, QStringLiteral("the port must lie in 1..65535"));
    broker.m_port = static_cast<quint16>(port);
    broker.m_user = url.userName(QUrl::FullyDecoded);
    broker.m_password = url.password(QUrl::FullyDecoded);
    return broker;
}

QString BrokerUrl::displayText() const
{
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"));
    url.setHost(m_host);
    url.setPort(m_port);
    url.setUserName(m_user);
    return url.toString();
}

QString BrokerUrl::passwordFileIn(const QString& configFolder)
{
    return QDir(configFolder).filePath(QStringLiteral("mqtt-passwords"));
}

QString BrokerUrl::accountKey(const QString& user) const
{
    return CredentialFile::key({m_host, QString::number(m_port), user});
}

} // namespace vostrand::core
