// One copy polls the simulated instruments and serves them; a second copy takes the first's
// device list and then its data over TCP, and records the same values at the same times.
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/station.h"
#include "simulator_process.h"
#include "test_application.h"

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
using vostrand::core::DeviceRecord;
using vostrand::core::SensorRecord;
using vostrand::core::Station;

// Bounds each process start and the kill wait in runClient.
constexpr int kStartMs = 10000;
// Bounds each wait for server output, a client run, and stop's wait after SIGTERM.
constexpr int kRunMs = 30000;

using vostrand::testing_support::ensureApplication;

using vostrand::testing_support::builtProgram;

// Returns the lines of the first *.vst file found anywhere under folder, decoded from windows-1251
// and split on CRLF with empty lines dropped. An empty list means there is no such file or it
// would not open. When there are several files, which one is read depends on directory order.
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
    // The probe closes as it goes out of scope on return, so the number stays free only until
    // another socket takes it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A process that never started or has already ended is left alone. Otherwise SIGTERM lets the
// program end on its own, and it is killed only if it is still running after kRunMs.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(kRunMs))
        process.kill();
}

// Runs a simulator, a serving copy of vostrandnet and short-lived client copies. Each copy has its
// own configuration and data folder under m_root.
class ServerSource : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* name : {"vostrandnet", "vostrand-sim"})
            ASSERT_TRUE(QFile::exists(builtProgram(name)))
                << builtProgram(name).toStdString() << " is not built: build it with the tests";
    }

    // Runs even after a failed assertion, so no server or simulator outlives the test.
    void TearDown() override
    {
        stop(m_server);
        m_sim.stop();
    }

    QString folder(const char* name) const { return m_root.filePath(QLatin1String(name)); }

    // Device 1: two channels reading 20.5 and 21.0, setpoints 25 and 30, power 50 %.
    void startSimulator()
    {
        // The simulator listens on a port the system chooses. The server configuration needs that
        // number, so startSimulator must run before writeServerConfiguration.
        const auto failed =
            m_sim.start({QStringLiteral("--device"),
                         QStringLiteral("1:2:shape=constant,base=20.5/21,sp=25/30,pw=50"),
                         QStringLiteral("--listen"), QStringLiteral("tcp:127.0.0.1:0:rtu")});
        ASSERT_FALSE(failed) << failed->toStdString();
        m_simPort = m_sim.port(QStringLiteral("rtu"));
        ASSERT_FALSE(m_simPort.isEmpty());
    }

    // Settings and the device list go to the same ini file, and the folder is made first.
    static void save(const Station& station, const QString& configFolder)
    {
        QDir().mkpath(configFolder);
        const ConfigStore store(ConfigLocation(configFolder).iniFilePath());
        ASSERT_TRUE(store.saveSettings(station).ok);
        ASSERT_TRUE(store.saveDevicesAndSensors(station).ok);
    }

    // The serving copy: polls the simulator every second and serves on `m_serverPort`.
    void writeServerConfiguration()
    {
        Station station(m_root.path());
        station.settings().set(vostrand::core::SettingKey::DataFolder, folder("server-data"));
        // A one-second period, which the client later takes as its own.
        station.settings().set(vostrand::core::SettingKey::PollingPeriod, 1);
        station.settings().set(vostrand::core::SettingKey::ReadPower, true);
        station.settings().set(vostrand::core::SettingKey::ServerOn, true);
        station.settings().set(vostrand::core::SettingKey::ServerAddress,
                               QStringLiteral("127.0.0.1"));
        station.settings().set(vostrand::core::SettingKey::ServerPort,
                               QString::number(m_serverPort));
        // Address 01 matches simulated device 1, and the device is reached over TCP at the
        // simulator's port.
        DeviceRecord device;
        device.Name = QStringLiteral("Печь");
        device.NetAdress = QStringLiteral("01");
        device.Canals = 2;
        device.Modbus = 1;
        device.YesRJ45 = true;
        device.IP = QStringLiteral("127.0.0.1");
        device.IPPort = m_simPort;
        EXPECT_TRUE(station.devices().append(device));
        // One active sensor per channel, Can 0 and 1, bound to the device by its address; the
        // names Зона 1 and Зона 2 reappear in the client.
        for (qint16 can = 0; can < 2; ++can) {
            SensorRecord sensor;
            sensor.Name = QStringLiteral("Зона %1").arg(can + 1);
            sensor.Aktiv = true;
            sensor.Adr = device.NetAdress;
            sensor.Can = can;
            sensor.Ind = 0;
            sensor.Dimension = QStringLiteral("°C");
            station.sensors().append(sensor);
        }
        save(station, folder("server-config"));
    }

    // The reading copy knows no device yet; it reads SP and Pw as the server does.
    void writeClientConfiguration()
    {
        // Sets only the data folder and power reading; the source and polling period come from the
        // fetch.
        Station station(m_root.path());
        station.settings().set(vostrand::core::SettingKey::DataFolder, folder("client-data"));
        station.settings().set(vostrand::core::SettingKey::ReadPower, true);
        save(station, folder("client-config"));
    }

    // Output is gathered in m_serverOutput until it holds both serving on and pass 2 followed by
    // its space, which pass 20 would not match. Each wait for new output is bounded by kRunMs.
    void startServer()
    {
        m_server.setProgram(builtProgram("vostrandnet"));
        m_server.setArguments({QStringLiteral("--headless"), QStringLiteral("--config-dir"),
                               folder("server-config"), QStringLiteral("--locale"),
                               QStringLiteral("ru_RU")});
        m_server.start();
        ASSERT_TRUE(m_server.waitForStarted(kStartMs));
        // Serving, and a pass done, so that there is data to take.
        while (!m_serverOutput.contains("serving on") || !m_serverOutput.contains("pass 2 ")) {
            ASSERT_TRUE(m_server.waitForReadyRead(kRunMs))
                << m_serverOutput.toStdString() << m_server.readAllStandardError().toStdString();
            m_serverOutput += m_server.readAllStandardOutput();
        }
    }

    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Starts a client with the client configuration and the ru_RU locale. If it does not start or
    // finish in time, it is killed and a failure is recorded, and the returned Run keeps exitCode
    // -1 and empty output.
    Run runClient(const QStringList& arguments)
    {
        QProcess client;
        client.setProgram(builtProgram("vostrandnet"));
        client.setArguments(QStringList{QStringLiteral("--config-dir"), folder("client-config"),
                                        QStringLiteral("--locale"), QStringLiteral("ru_RU")} +
                            arguments);
        client.start();
        Run run;
        if (!client.waitForStarted(kStartMs) || !client.waitForFinished(kRunMs)) {
            client.kill();
            client.waitForFinished(kStartMs);
            ADD_FAILURE() << "vostrandnet " << arguments.join(' ').toStdString()
                          << " did not finish";
            return run;
        }
        run.out = QString::fromUtf8(client.readAllStandardOutput());
        run.err = QString::fromUtf8(client.readAllStandardError());
        // A crash or kill reports -1.
        run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        return run;
    }

    QTemporaryDir m_root;
    vostrand::testing_support::SimulatorProcess m_sim;
    QProcess m_server;
    QString m_simPort;
    // Picked when the fixture is built, before SetUp, and then written into the server's settings.
    quint16 m_serverPort = freePort();
    // Holds the server's standard output read so far, across waits.
    QByteArray m_serverOutput;
};

// Order matters: the simulator's port goes into the server's configuration, and the server must be
// serving and have polled before the client asks.
TEST_F(ServerSource, aClientTakesTheListThenRecordsTheServersValuesAndTimes)
{
    startSimulator();
    writeServerConfiguration();
    writeClientConfiguration();
    startServer();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_serverPort);

    // The fetch saves the server's device list into the client configuration, which is checked
    // below by loading it.
    const Run fetched = runClient({QStringLiteral("--fetch-server-list"), address});
    ASSERT_EQ(fetched.exitCode, 0) << fetched.out.toStdString() << fetched.err.toStdString();
    EXPECT_TRUE(fetched.out.contains(QStringLiteral("Найдено устройств 1. Нажмите OK")))
        << fetched.out.toStdString();
    {
        Station station(m_root.path());
        const ConfigStore store(ConfigLocation(folder("client-config")).iniFilePath());
        store.loadSettings(station);
        store.loadDevicesAndSensors(station);
        // After the fetch the client's source is the server, and its polling period is the
        // server's 1 second.
        EXPECT_EQ(station.settings().dataSource(), vostrand::core::DataSource::Server);
        EXPECT_EQ(station.settings().pollingPeriodS(), 1); // the server's period
        ASSERT_EQ(station.devices().Devcount(), 1);
        EXPECT_EQ(station.devices().at(0).Name, QStringLiteral("Печь"));
        ASSERT_EQ(station.sensors().SensCount(), 2);
        EXPECT_EQ(station.sensors().at(1).Name, QStringLiteral("Зона 2"));
    }

    // Three passes over the fetched list. The row for sensor 1.2 shows value 21,0, setpoint 30,0
    // and power 50,0, with the decimal commas of ru_RU.
    const Run polled =
        runClient({QStringLiteral("--headless"), QStringLiteral("--passes"), QStringLiteral("3")});
    ASSERT_EQ(polled.exitCode, 0) << polled.out.toStdString() << polled.err.toStdString();
    EXPECT_TRUE(polled.out.contains(
        QRegularExpression(QStringLiteral(R"(1\.2\s+Зона 2\s+21,0\s+30,0\s+50,0\s+°C)"))))
        << polled.out.toStdString();

    // The server is stopped before its data file is read.
    stop(m_server);
    const QStringList serverLines = dataLines(folder("server-data"));
    const QStringList clientLines = dataLines(folder("client-data"));
    ASSERT_FALSE(serverLines.isEmpty());
    // One line per client pass.
    ASSERT_EQ(clientLines.size(), 3) << clientLines.join('\n').toStdString();
    // Number, date and time, then the sensor groups: the client's line is stamped with the
    // server's cycle time, so its date, time and values are those of one of the server's.
    QStringList serverRecords;
    // Each server line without its first token, the record number, which each copy counts on its
    // own.
    for (const QString& line : serverLines)
        serverRecords << line.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1).join(' ');
    // Per sensor: label, value, setpoint and power, for 1.1 and then 1.2.
    const QStringList expectedValues{"^1.1", "20,5", "25,0", "50,0",
                                     "^1.2", "21,0", "30,0", "50,0"};
    for (const QString& line : clientLines) {
        SCOPED_TRACE(line.toStdString());
        const QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // 11 tokens: number, date and time, then the 8 expected values.
        ASSERT_EQ(tokens.size(), 11);
        EXPECT_EQ(tokens.mid(3), expectedValues);
        // With only its number dropped, the client line must equal some server line: the same
        // date, time and values.
        EXPECT_TRUE(serverRecords.contains(tokens.mid(1).join(QLatin1Char(' '))))
            << serverLines.join('\n').toStdString();
    }
}

TEST_F(ServerSource, fetchingFromNowhereSaysSoAndExitsWithTwo)
{
    writeClientConfiguration();

    // A port with nothing listening on it, so the fetch finds no server.
    const Run fetched = runClient(
        {QStringLiteral("--fetch-server-list"), QStringLiteral("127.0.0.1:%1").arg(freePort())});

    // Expects status 2, the no-response message on standard error, and the cancel line on standard
    // output.
    EXPECT_EQ(fetched.exitCode, 2);
    EXPECT_TRUE(fetched.err.contains(QStringLiteral("не откликается")))
        << fetched.err.toStdString();
    EXPECT_TRUE(fetched.out.contains(QStringLiteral("Не найдено устройств. Отмена")))
        << fetched.out.toStdString();
}

} // namespace
