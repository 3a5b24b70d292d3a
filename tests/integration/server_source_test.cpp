// One copy polls the simulated instruments and serves them; a second copy takes the first's
// device list and then its data over TCP, and records the same values at the same times.
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/station.h"
#include "program_run.h"

#include <csignal>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

using vostrand::core::ConfigLocation;
using vostrand::core::ConfigStore;
using vostrand::core::LinkProtocol;
using vostrand::core::Station;
using vostrand::testing_support::ProgramRunFixture;
using vostrand::testing_support::StationBuilder;

constexpr int kRunMs = ProgramRunFixture::kRunMs;

QStringList dataLines(const QString& folder)
{
    QDirIterator files(folder, {QStringLiteral("*.vst")}, QDir::Files,
                       QDirIterator::Subdirectories);
    if (!files.hasNext())
        return {};
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder("windows-1251");
    const QString text = decoder(file.readAll());
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// A port that was free a moment ago.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(kRunMs))
        process.kill();
}

class ServerSource : public ProgramRunFixture
{
protected:
    void TearDown() override
    {
        stop(m_server);
        m_sim.stop();
    }

    QString folder(const char* name) const { return m_root.filePath(QLatin1String(name)); }

    // Device 1: two channels reading 20.5 and 21.0, setpoints 25 and 30, power 50 %.
    void startSimulator()
    {
        ProgramRunFixture::startSimulator(
            QStringLiteral("1:2:shape=constant,base=20.5/21,sp=25/30,pw=50"),
            QStringLiteral("rtu"));
    }

    // The serving copy: polls the simulator every second and serves on `m_serverPort`.
    void writeServerConfiguration()
    {
        Station station(m_root.path());
        station.settings().set(vostrand::core::SettingKey::DataFolder, folder("server-data"));
        station.settings().set(vostrand::core::SettingKey::PollingPeriod, 1);
        station.settings().set(vostrand::core::SettingKey::ReadPower, true);
        station.settings().set(vostrand::core::SettingKey::ServerOn, true);
        station.settings().set(vostrand::core::SettingKey::ServerAddress,
                               QStringLiteral("127.0.0.1"));
        station.settings().set(vostrand::core::SettingKey::ServerPort,
                               QString::number(m_serverPort));
        StationBuilder(station)
            .device(simulatedDevice(QStringLiteral("01"), 2, LinkProtocol::ModbusRtu))
            .sensors();
        saveConfiguration(station, folder("server-config"));
    }

    // The reading copy knows no device yet; it reads SP and Pw as the server does.
    void writeClientConfiguration()
    {
        Station station(m_root.path());
        station.settings().set(vostrand::core::SettingKey::DataFolder, folder("client-data"));
        station.settings().set(vostrand::core::SettingKey::ReadPower, true);
        saveConfiguration(station, folder("client-config"));
    }

    void startServer()
    {
        startProgram(m_server, {QStringLiteral("--headless"), QStringLiteral("--config-dir"),
                                folder("server-config"), QStringLiteral("--locale"),
                                QStringLiteral("ru_RU")});
        if (HasFatalFailure())
            return;
        // Serving, and a pass done, so that there is data to take.
        while (!m_serverOutput.contains("serving on") || !m_serverOutput.contains("pass 2 ")) {
            ASSERT_TRUE(m_server.waitForReadyRead(kRunMs))
                << m_serverOutput.toStdString() << m_server.readAllStandardError().toStdString();
            m_serverOutput += m_server.readAllStandardOutput();
        }
    }

    Run runClient(const QStringList& arguments)
    {
        return runProgram(QStringList{QStringLiteral("--config-dir"), folder("client-config"),
                                      QStringLiteral("--locale"), QStringLiteral("ru_RU")} +
                          arguments);
    }

    QProcess m_server;
    quint16 m_serverPort = freePort();
    QByteArray m_serverOutput;
};

TEST_F(ServerSource, aClientTakesTheListThenRecordsTheServersValuesAndTimes)
{
    startSimulator();
    writeServerConfiguration();
    writeClientConfiguration();
    startServer();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_serverPort);

    const Run fetched = runClient({QStringLiteral("--fetch-server-list"), address});
    ASSERT_EQ(fetched.status, 0) << fetched.out.toStdString() << fetched.err.toStdString();
    EXPECT_TRUE(fetched.out.contains(QStringLiteral("Найдено устройств 1. Нажмите OK")))
        << fetched.out.toStdString();
    {
        Station station(m_root.path());
        const ConfigStore store(ConfigLocation(folder("client-config")).iniFilePath());
        store.loadSettings(station);
        store.loadDevicesAndSensors(station);
        EXPECT_EQ(station.settings().dataSource(), vostrand::core::DataSource::Server);
        EXPECT_EQ(station.settings().pollingPeriodS(), 1); // the server's period
        ASSERT_EQ(station.devices().Devcount(), 1);
        EXPECT_EQ(station.devices().at(0).Name, QStringLiteral("Печь"));
        ASSERT_EQ(station.sensors().SensCount(), 2);
        EXPECT_EQ(station.sensors().at(1).Name, QStringLiteral("Зона 2"));
    }

    const Run polled =
        runClient({QStringLiteral("--headless"), QStringLiteral("--passes"), QStringLiteral("3")});
    ASSERT_EQ(polled.status, 0) << polled.out.toStdString() << polled.err.toStdString();
    EXPECT_TRUE(polled.out.contains(
        QRegularExpression(QStringLiteral(R"(1\.2\s+Зона 2\s+21,0\s+30,0\s+50,0\s+°C)"))))
        << polled.out.toStdString();

    stop(m_server);
    const QStringList serverLines = dataLines(folder("server-data"));
    const QStringList clientLines = dataLines(folder("client-data"));
    ASSERT_FALSE(serverLines.isEmpty());
    ASSERT_EQ(clientLines.size(), 3) << clientLines.join('\n').toStdString();
    // Number, date and time, then the sensor groups: the client's line is stamped with the
    // server's cycle time, so its date, time and values are those of one of the server's.
    QStringList serverRecords;
    for (const QString& line : serverLines)
        serverRecords << line.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1).join(' ');
    const QStringList expectedValues{"^1.1", "20,5", "25,0", "50,0",
                                     "^1.2", "21,0", "30,0", "50,0"};
    for (const QString& line : clientLines) {
        SCOPED_TRACE(line.toStdString());
        const QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(tokens.size(), 11);
        EXPECT_EQ(tokens.mid(3), expectedValues);
        EXPECT_TRUE(serverRecords.contains(tokens.mid(1).join(QLatin1Char(' '))))
            << serverLines.join('\n').toStdString();
    }
}

TEST_F(ServerSource, fetchingFromNowhereSaysSoAndExitsWithTwo)
{
    writeClientConfiguration();

    const Run fetched = runClient(
        {QStringLiteral("--fetch-server-list"), QStringLiteral("127.0.0.1:%1").arg(freePort())});

    EXPECT_EQ(fetched.status, 2);
    EXPECT_TRUE(fetched.err.contains(QStringLiteral("не откликается")))
        << fetched.err.toStdString();
    EXPECT_TRUE(fetched.out.contains(QStringLiteral("Не найдено устройств. Отмена")))
        << fetched.out.toStdString();
}

} // namespace
