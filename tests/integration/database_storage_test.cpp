// `vostrandnet --headless` storing into the database as a real process against the simulator:
// the rows are counted afterwards by the databases' own clients (sqlite3, psql), with a
// PostgreSQL server killed for ten seconds in the middle of a run and the program killed
// without warning on SQLite.
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/station.h"
#include "postgres_server.h"
#include "simulator_process.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

using vostrand::core::ConfigLocation;
using vostrand::core::ConfigStore;
using vostrand::core::DeviceRecord;
using vostrand::core::SensorRecord;
using vostrand::core::SettingKey;
using vostrand::core::Station;
using vostrand::testing::PostgresServer;

// Bounds both the wait for the program to start and the wait after it is killed; ten seconds each.
constexpr int kStartMs = 10000;

using vostrand::testing_support::builtProgram;

// Gives each test a fresh temporary root, its own simulator and a configuration on disk. The
// program is started later by each test, because each test passes its own database and options.
class DatabaseRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { vostrand::testing_support::ensureApplication(); }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing below runs without a
        // usable root.
        ASSERT_TRUE(m_root.isValid());
        // The simulator starts first because writeConfiguration puts the port it reports into the
        // device record.
        startSimulator();
        writeConfiguration();
    }

    void TearDown() override
    {
        // Only a test that stopped early, for example on a failed ASSERT before finish, leaves the
        // program running here. Killing it and waiting lets the process end before the fixture and
        // its temporary folder are destroyed.
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(kStartMs);
        }
    }

    // Device 10: channel 1 reads 20.5, channel 2 reads 21.0; setpoints 25 and 30.
    void startSimulator()
    {
        // Device 10 has two channels on a TCP listener bound to port 0, so the system picks a free
        // port and tests can run side by side.
        const auto failed =
            m_sim.start({QStringLiteral("--device"),
                         QStringLiteral("10:2:shape=constant,base=20.5/21,sp=25/30,pw=50"),
                         QStringLiteral("--listen"), QStringLiteral("tcp:127.0.0.1:0:rtu")});
        // The streamed message is evaluated only when the assertion fails, so the error is read
        // only when one exists.
        ASSERT_FALSE(failed) << failed->toStdString();
        m_port = m_sim.port(QStringLiteral("rtu"));
        ASSERT_FALSE(m_port.isEmpty());
    }

    // Polling every second, power not read (stored as 32767); sensor 10.1 stored every 10 s,
    // 10.2 at every pass. Storage itself is switched on by --set, as a user would.
    void writeConfiguration()
    {
        Station station(m_root.path());
        station.settings().set(SettingKey::DataFolder, m_root.filePath(QStringLiteral("data")));
        station.settings().set(SettingKey::PollingPeriod, 1);
        station.settings().set(SettingKey::ReadPower, false);
        station.settings().set(SettingKey::DataSource, 0);
        DeviceRecord device;
        device.Name = QStringLiteral("Печь");
        // "0A" is device 10, matching the simulator's device and the `Adress = 10` queries below.
        device.NetAdress = QStringLiteral("0A");
        device.Canals = 2;
        device.Modbus = 1;
        device.YesRJ45 = true;
        device.IP = QStringLiteral("127.0.0.1");
        device.IPPort = m_port;
        EXPECT_TRUE(station.devices().append(device));
        // Sensors use `can` 0 and 1, which the database rows carry as Canal 1 and 2: the sensor
        // named "Зона 2" (can 1) is expected with Canal 2.
        for (qint16 can = 0; can < 2; ++can) {
            SensorRecord sensor;
            sensor.Name = QStringLiteral("Зона %1").arg(can + 1);
            sensor.Aktiv = true;
            sensor.AktivBase = true;
            // With a 1 s polling period, 40 passes give channel 2 forty rows and channel 1 only
            // three or four. expectStored checks exactly this.
            sensor.Period = can == 0 ? 10 : 1;
            sensor.Adr = device.NetAdress;
            sensor.Can = can;
            sensor.Ind = 0;
            station.sensors().append(sensor);
        }
        // The folder must exist before ConfigStore writes the ini file into it.
        QDir().mkpath(configFolder());
        const ConfigStore store(ConfigLocation(configFolder()).iniFilePath());
        // An ASSERT here returns only from this helper, but gtest still sees the fatal failure
        // from SetUp and skips the test body.
        ASSERT_TRUE(store.saveSettings(station).ok);
        ASSERT_TRUE(store.saveDevicesAndSensors(station).ok);
    }

    QString configFolder() const { return m_root.filePath(QStringLiteral("config")); }

    void
    startProgram(const QString& database, const QStringList& extra,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_program.setProgram(builtProgram("vostrandnet"));
        m_program.setProcessEnvironment(environment);
        // The database path or URL goes in as the value of the `Edit3.Text` setting. `extra` comes
        // last, after the storage switches.
        m_program.setArguments(
            QStringList{QStringLiteral("--headless"), QStringLiteral("--config-dir"),
                        configFolder(), QStringLiteral("--set"), QStringLiteral("CheckBox12=true"),
                        QStringLiteral("--set"), QStringLiteral("TntCheckBox2=true"),
                        QStringLiteral("--set"), QStringLiteral("Edit3.Text=") + database} +
            extra);
        m_program.start();
        ASSERT_TRUE(m_program.waitForStarted(kStartMs));
    }

    // Reads the program's output until pass `number` is printed.
    void waitForPass(int number, int timeoutMs)
    {
        // The trailing space keeps "pass 2 " from matching inside "pass 20 ".
        const QByteArray mark = "pass " + QByteArray::number(number) + ' ';
        QElapsedTimer clock;
        clock.start();
        // Output builds up in m_printed, and finish later adds the rest to it. The one-second read
        // wait makes the timeout check run at least every second, even when the program prints
        // nothing.
        while (!m_printed.contains(mark)) {
            ASSERT_LT(clock.elapsed(), timeoutMs) << m_printed.toStdString();
            m_program.waitForReadyRead(1000);
            m_printed += m_program.readAllStandardOutput();
        }
    }

    void finish(int timeoutMs)
    {
        // Reads whatever stdout is left after exit and all of stderr. The run passes only with a
        // normal exit and code 0, with stderr shown on failure.
        ASSERT_TRUE(m_program.waitForFinished(timeoutMs)) << "the program did not stop";
        m_printed += m_program.readAllStandardOutput();
        m_errors = m_program.readAllStandardError();
        ASSERT_EQ(m_program.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(m_program.exitCode(), 0) << m_errors.toStdString();
    }

    // Members are destroyed in reverse order, so the program and the simulator go before the
    // temporary folder is removed.
    QTemporaryDir m_root;
    vostrand::testing_support::SimulatorProcess m_sim;
    QProcess m_program;
    QString m_port;
    QByteArray m_printed;
    QByteArray m_errors;
};

// The answer of `sqlite3 FILE SQL`, trimmed.
QString sqlite(const QString& file, const QString& sql)
{
    QProcess client;
    client.start(QStringLiteral("sqlite3"), {file, sql});
    // If sqlite3 cannot start, times out or fails, the returned text carries its stderr. That text
    // never equals an expected value, so the failing EXPECT shows why.
    if (!client.waitForFinished(30000) || client.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") +
               QString::fromUtf8(client.readAllStandardError());
    // trimmed drops the trailing newline. sqlite3 prints the columns of a row separated by '|', as
    // in "1281|2".
    return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}

// What both engines must hold after `passes` passes.
template <typename Query> void expectStored(Query query, int passes)
{
    // Channel 2 is stored at every pass, so its row count must equal the number of passes.
    EXPECT_EQ(
        query(QStringLiteral("SELECT COUNT(*) FROM DBVostrand WHERE Adress = 10 AND Canal = 2")),
        QString::number(passes));
    // Channel 1's period is 10 passes: 40 passes allow 3 or 4 rows, and 60 allow 5 or 6. A failed
    // query turns into 0 through toInt and fails the lower bound.
    const int slow =
        query(QStringLiteral("SELECT COUNT(*) FROM DBVostrand WHERE Adress = 10 AND Canal = 1"))
            .toInt();
    EXPECT_GE(slow, passes / 10 - 1);
    EXPECT_LE(slow, passes / 10);
    EXPECT_EQ(query(QStringLiteral("SELECT MyIndex, Canal FROM DBNames WHERE Name = 'Зона 2'")),
              QStringLiteral("1281|2"));
    // Power is not read in this configuration, so every row must hold 32767 there.
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM DBVostrand WHERE Power <> 32767")),
              QStringLiteral("0"));
    // The simulator's channel 2 reads a constant 21 with setpoint 30. Any other value in a stored
    // row means a wrong value was written.
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM DBVostrand WHERE Canal = 2 AND "
                                   "(Result <> 21 OR Ustavka <> 30)")),
              QStringLiteral("0"));
}

// With `--passes 40` the program stops by itself, and `--quiet` keeps its output short. 120 s
// leaves room for 40 one-second passes.
TEST_F(DatabaseRun, fortyPassesLeaveRowsSqliteCanCount)
{
    const QString file = m_root.filePath(QStringLiteral("Plant.db"));
    startProgram(file,
                 {QStringLiteral("--passes"), QStringLiteral("40"), QStringLiteral("--quiet")});
    finish(120000);
    EXPECT_EQ(sqlite(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    expectStored([&file](const QString& sql) { return sqlite(file, sql); }, 40);
}

TEST_F(DatabaseRun, aServerKilledForTenSecondsLosesNoRow)
{
    PostgresServer server;
    // The server is expected to be running once it is constructed; otherwise its error is shown
    // and the test stops.
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_TRUE(server.createDatabase(QStringLiteral("plant")));
    // The password comes from PGPASSWORD, as libpq takes it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set only in the child's environment, so the test process's own environment is left as it
    // was.
    environment.insert(QStringLiteral("PGPASSWORD"), QLatin1String(PostgresServer::kPassword));
    startProgram(server.url(QStringLiteral("plant"), false),
                 {QStringLiteral("--passes"), QStringLiteral("60")}, environment);
    // Twenty passes of stored rows come before the outage, so the outage falls in the middle of
    // the 60-pass run.
    waitForPass(20, 60000);
    ASSERT_TRUE(server.stop());
    QElapsedTimer away;
    away.start();
    // The program keeps polling during the ten seconds without a server. Its output keeps being
    // collected so a later failure can show it.
    while (away.elapsed() < 10000) {
        m_program.waitForReadyRead(500);
        m_printed += m_program.readAllStandardOutput();
    }
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    finish(120000);
    // The program's stderr must report the failure and the server answering again. expectStored
    // with all 60 passes then shows that the rows from the outage reached the database too.
    EXPECT_TRUE(m_errors.contains("Ошибка работы с базой")) << m_errors.toStdString();
    EXPECT_TRUE(m_errors.contains("снова отвечает")) << m_errors.toStdString();
    expectStored(
        [&server](const QString& sql) {
            // A psql failure becomes text that matches no expected value.
            return server.psql(QStringLiteral("plant"), sql)
                .value_or(QStringLiteral("psql failed"));
        },
        60);
}

TEST_F(DatabaseRun, aProgramKilledWithoutWarningLeavesASoundFile)
{
    const QString file = m_root.filePath(QStringLiteral("Plant.db"));
    // Without `--passes` the program runs until it is killed.
    startProgram(file, {});
    waitForPass(6, 60000);
    // On Unix QProcess::kill sends SIGKILL, so the program gets no chance to close the database.
    m_program.kill();
    ASSERT_TRUE(m_program.waitForFinished(kStartMs));
    EXPECT_EQ(sqlite(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // Fewer rows than the six printed passes are accepted; what must hold is that the file passes
    // the integrity check.
    EXPECT_GE(sqlite(file, QStringLiteral("SELECT COUNT(*) FROM DBVostrand")).toInt(), 4);
}

} // namespace
