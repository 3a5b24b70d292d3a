#pragma once

#include <optional>

#include <QString>

namespace vostrand::core {

// Where the broker is: `mqtt://HOST[:PORT]` (1883) or `mqtts://HOST[:PORT]` (8883, TLS). A
// user and password may ride in the URL (`mqtt://USER:PASSWORD@HOST`); the settings window
// moves the password to the password file, so that the stored URL never holds it.
class BrokerUrl
{
public:
    static constexpr quint16 kPlainPort = 1883;
    static constexpr quint16 kTlsPort = 8883;

    // Null with `error` set for anything else (another scheme, no host, a bad port, a path).
    static std::optional<BrokerUrl> parse(const QString& text, QString* error = nullptr);

    const QString& host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool tls() const { return m_tls; }
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }

    // The URL without its password: what the settings keep and what messages show.
    QString displayText() const;
    // The password file's key of this broker's account `user`.
    QString accountKey(const QString& user) const;
    // The password file of the broker accounts: beside the configuration file.
    static QString passwordFileIn(const QString& configFolder);

private:
    QString m_host;
    quint16 m_port = kPlainPort;
    bool m_tls = false;
    QString m_user;
    QString m_password;
};

} // namespace vostrand::core
