/*
 * Runs a throw-away mosquitto broker for tests in a fresh temporary folder. The constructor writes
 * the configuration file there and calls start(), which launches mosquitto and then polls each
 * listener port until it accepts a TCP connection. stop() and start() can be called again later on
 * the same ports and folder, and the saved sessions survive because persistence points into that
 * folder. Errors are kept in m_error rather than thrown. makeCertificate() is independent of any
 * broker and shells out to openssl.
 */
#include "mosquitto_broker.h"

#include "free_port.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

namespace vostrand::testing {

namespace {

// One timeout in milliseconds, shared by process start, port polling, each of stop's two waits,
// and the openssl run.
constexpr int kStartMs = 10000;

} // namespace

MosquittoBroker::MosquittoBroker(std::optional<Certificate> tls)
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    m_port = freePort();
    // A TLS port of 0 means no TLS listener; start() relies on this to skip probing the second
    // port.
    m_tlsPort = tls ? freePort() : 0;
    if (m_port == 0 || (tls && m_tlsPort == 0)) {
        m_error = QStringLiteral("no free port");
        return;
    }
    QString config = QStringLiteral("listener %1 127.0.0.1\n").arg(m_port);
    if (tls)
        config += QStringLiteral("listener %1 127.0.0.1\ncertfile %2\nkeyfile %3\n")
                      .arg(m_tlsPort)
                      .arg(tls->certFile, tls->keyFile);
    config += QStringLiteral("allow_anonymous true\npersistence true\npersistence_location %1/\n"
                             "log_dest file %1/broker.log\nlog_type all\n")
                  .arg(folder());
    // As root it would change to its own user, who cannot read this folder.
    if (::geteuid() == 0)
        config += QStringLiteral("user root\n");
    QFile file(m_folder.filePath(QStringLiteral("mosquitto.conf")));
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the broker's configuration");
        return;
    }
    file.write(config.toUtf8());
    file.close();
    // Any failure inside start() ends up in m_error; the constructor does not check its return
    // value.
    start();
}

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

bool MosquittoBroker::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString MosquittoBroker::url() const
{
    return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port);
}

bool MosquittoBroker::start()
{
    if (isRunning())
        return true;
    // Merging stdout into stderr lets a single readAll() in the failure path capture everything
    // mosquitto printed.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("mosquitto"),
                    {QStringLiteral("-c"), m_folder.filePath(QStringLiteral("mosquitto.conf"))});
    // waitForStarted only confirms the process launched; whether it actually listens is checked on
    // the next step.
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = QStringLiteral("mosquitto did not start: ") + m_process.errorString() +
                  QStringLiteral(" (install mosquitto)");
        return false;
    }
    // Both ports must accept a connection; if mosquitto exits during this, waitForPort returns
    // false at once instead of waiting out the deadline.
    if (!waitForPort(m_port) || (m_tlsPort != 0 && !waitForPort(m_tlsPort))) {
        QFile log(m_folder.filePath(QStringLiteral("broker.log")));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("mosquitto does not listen: ") +
                  QString::fromLocal8Bit(m_process.readAll() + log.readAll());
        return false;
    }
    return true;
}

bool MosquittoBroker::stop()
{
    if (!isRunning())
        return true;
    // On Unix terminate() sends SIGTERM, which lets mosquitto write its persisted sessions before
    // exiting; kill() is only the fallback after kStartMs.
    m_process.terminate();
    if (!m_process.waitForFinished(kStartMs)) {
        m_process.kill();
        m_process.waitForFinished(kStartMs);
    }
    return !isRunning();
}

bool MosquittoBroker::waitForPort(quint16 port) const
{
    // Each probe waits up to 200 ms, then sleeps 20 ms, so roughly 45 attempts fit in the 10 s
    // deadline if connections are refused quickly.
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(20);
    }
    return false;
}

std::optional<MosquittoBroker::Certificate> MosquittoBroker::makeCertificate(const QString& folder,
                                                                             const QString& name)
{
    const Certificate made{folder + QLatin1Char('/') + name + QStringLiteral(".pem"),
                           folder + QLatin1Char('/') + name + QStringLiteral(".key")};
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), made.keyFile, QStringLiteral("-out"), made.certFile,
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + name, QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
    // A non-zero exit or a timeout yields nullopt; files openssl may have partly written are left
    // in place.
    if (!openssl.waitForFinished(kStartMs) || openssl.exitCode() != 0)
        return std::nullopt;
    return made;
}

} // namespace vostrand::testing
