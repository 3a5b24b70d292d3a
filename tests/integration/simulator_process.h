// The simulator and the program as processes, for the tests that run them as a user would.
#pragma once

#include <optional>

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace vostrand::testing_support {

// A program built beside the tests.
inline QString builtProgram(const char* name)
{
    return QStringLiteral(VOSTRAND_TEST_BIN_DIR "/") + QLatin1String(name);
}

// `vostrand-sim` up once it has said "ready"; ended, and killed if it will not end, when it
// goes.
class SimulatorProcess
{
public:
    static constexpr int kStartMs = 10000;

    SimulatorProcess() = default;
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;
    ~SimulatorProcess() { stop(); }

    // Null once it is up; else what went wrong, with what it printed.
    std::optional<QString> start(const QStringList& arguments)
    {
        m_process.setProgram(builtProgram("vostrand-sim"));
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForStarted(kStartMs))
            return QStringLiteral("vostrand-sim did not start: ") + m_process.errorString();
        while (!m_banner.contains("ready\n")) {
            if (!m_process.waitForReadyRead(kStartMs))
                return QStringLiteral("vostrand-sim never said ready: ") +
                       QString::fromUtf8(m_banner + m_process.readAllStandardError());
            m_banner += m_process.readAllStandardOutput();
        }
        return std::nullopt;
    }

    // The port of its loopback listener of `framing` ("rtu", "mbtcp", ...); empty without one.
    QString port(const QString& framing) const
    {
        const QRegularExpression listener(QStringLiteral(R"(tcp:127\.0\.0\.1:(\d+) )") +
                                          QRegularExpression::escape(framing));
        return listener.match(QString::fromLatin1(m_banner)).captured(1);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(kStartMs)) {
            m_process.kill();
            m_process.waitForFinished(kStartMs);
        }
    }

private:
    QProcess m_process;
    QByteArray m_banner;
};

} // namespace vostrand::testing_support
