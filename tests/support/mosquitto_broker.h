// A throw-away MQTT broker for tests: `mosquitto` on a free loopback port with its configuration,
// log and saved sessions in a fresh temporary folder, stopped and removed at the end. With a
// certificate it listens with TLS on a second port too.
#pragma once

#include <optional>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vostrand::testing {

class MosquittoBroker
{
public:
    struct Certificate
    {
        QString certFile;
        QString keyFile;
    };

    // Starts it; error() says why when it could not.
    explicit MosquittoBroker(std::optional<Certificate> tls = std::nullopt);
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    bool isRunning() const;
    const QString& error() const { return m_error; }
    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    QString folder() const { return m_folder.path(); }
    // mqtt://127.0.0.1:PORT
    QString url() const;

    // Ends it as a stop of the service does (sessions are saved), and starts it again on the
    // same ports.
    bool stop();
    bool start();

    // A self-signed certificate for 127.0.0.1 and localhost, made with openssl in `folder`
    // under `name`.pem and `name`.key; null when openssl failed.
    static std::optional<Certificate> makeCertificate(const QString& folder, const QString& name);

private:
    bool waitForPort(quint16 port) const;

    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    QString m_error;
};

} // namespace vostrand::testing
