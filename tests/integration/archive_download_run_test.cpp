// `vostrandnet --download-archive` as an unattended station runs it: the program and the
// simulator as processes, the text archive in the data folder and rows in an SQLite file.
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/station.h"
#include "simulator_process.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using vostrand::core::ConfigLocation;
using vostrand::core::ConfigStore;
using vostrand::core::DeviceRecord;
using vostrand::core::SettingKey;
using vostrand::core::Station;

constexpr int kStartMs = 10000;
constexpr int kRunMs = 60000;

using vostrand::testing_support::builtProgram;

// The answer of `sqlite3 FILE SQL`, trimmed.
QString sqlite(const QString& file, const QString& sql)
{
    QProcess client;
    client.start(QStringLiteral("sqlite3"), {file, sql});
    if (!client.waitForFinished(30000) || client.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") +
               QString::fromUtf8(client.readAllStandardError());
    return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}

struct ProgramRun
{
    int status = -1;
    QString out;
    QString err;
};

class ArchiveDownloadRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { vostrand::testing_support::ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* name : {"vostrandnet", "vostrand-sim"})
            ASSERT_TRUE(QFile::exists(builtProgram(name)))
                << builtProgram(name).toStdString() << " is not built: build it with the tests";
        startSimulator();
    }

    // Device 5: two channels with value, setpoint and power in an archive of three files of
    // 50 records 10 s apart from 2026-03-01 10:00, over Modbus TCP.
    void startSimulator()
    {
        const auto failed =
            m_sim.start({QStringLiteral("--device"),
                         QStringLiteral("5:2:shape=constant,base=20.5/21,sp=25/30,pw=50,decimals=1,"
                                        "archive=3/50/10000/3,archive-start=2026-03-01T10:00:00"),
                         QStringLiteral("--listen"), QStringLiteral("tcp:127.0.0.1:0:mbtcp")});
        ASSERT_FALSE(failed) << failed->toStdString();
        m_port = m_sim.port(QStringLiteral("mbtcp"));
        ASSERT_FALSE(m_port.isEmpty());
    }

    QString dataFolder() const { return m_root.filePath(QStringLiteral("data")); }
    QString configFolder() const { return m_root.filePath(QStringLiteral("config")); }
    QString database() const { return m_root.filePath(QStringLiteral("Plant.db")); }

    void writeConfiguration(const QString& databaseFile)
    {
        Station station(m_root.path());
        station.settings().set(SettingKey::DataFolder, dataFolder());
        station.settings().set(SettingKey::DatabaseFile, databaseFile);
        DeviceRecord device;
        device.Name = QStringLiteral("Печь");
        device.NetAdress = QStringLiteral("05");
        device.Canals = 2;
        device.Modbus = 2;
        device.YesRJ45 = true;
        device.IP = QStringLiteral("127.0.0.1");
        device.IPPort = m_port;
        EXPECT_TRUE(station.devices().append(device));
        QDir().mkpath(configFolder());
        const ConfigStore store(ConfigLocation(configFolder()).iniFilePath());
        ASSERT_TRUE(store.saveSettings(station).ok);
        ASSERT_TRUE(store.saveDevicesAndSensors(station).ok);
    }

    ProgramRun run(const QStringList& arguments)
    {
        QProcess process;
        process.setProgram(builtProgram("vostrandnet"));
        process.setArguments(QStringList{QStringLiteral("--config-dir"), configFolder(),
                                         QStringLiteral("--locale"), QStringLiteral("ru_RU"),
                                         QStringLiteral("--download-archive"),
                                         QStringLiteral("5")} +
                             arguments);
        process.start();
        ProgramRun result;
        if (!process.waitForStarted(kStartMs) || !process.waitForFinished(kRunMs)) {
            ADD_FAILURE() << "the program did not run to its end";
            process.kill();
            process.waitForFinished(kStartMs);
            return result;
        }
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }

    QTemporaryDir m_root;
    vostrand::testing_support::SimulatorProcess m_sim;
    QString m_port;
};

TEST_F(ArchiveDownloadRun, archiveModeWritesTheTextArchiveAndSaysWhatCame)
{
    writeConfiguration(database());
    const ProgramRun done = run({QStringLiteral("--from"), QStringLiteral("2026-03-01T10:01:35"),
                                 QStringLiteral("--to"), QStringLiteral("2026-03-01 10:05")});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    const auto summary = QRegularExpression(
        QStringLiteral(R"(^downloaded (\d+) records in 1 files from Печь \(5\), )"
                       R"(2026-03-01T10:01:35 \.\. 2026-03-01T10:05:00, into (.+\.vsa)\n$)"));
    const auto match = summary.match(done.out);
    ASSERT_TRUE(match.hasMatch()) << done.out.toStdString();
    // From 10:01:30, one step before "от", to 10:05:00 at least: the last request of whole
    // records may reach past "до".
    EXPECT_GE(match.captured(1).toInt(), 22);
    const QString written = match.captured(2);
    EXPECT_EQ(QFileInfo(written).absolutePath(),
              QDir(dataFolder()).filePath(QStringLiteral("Archives")));
    EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("Ar_adr_5_Печь 01.03.26 10_01.vsa"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("[ARCFILE]\r\n"));
}

TEST_F(ArchiveDownloadRun, databaseModeInsertsWhatIsNewAndASecondRunInsertsNothing)
{
    writeConfiguration(database());
    const QStringList arguments{QStringLiteral("--from"), QStringLiteral("2026-03-01T10:00"),
                                QStringLiteral("--into-database")};
    const ProgramRun first = run(arguments);
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    // Every record of the three files, two channels each.
    EXPECT_TRUE(first.out.startsWith(
        QStringLiteral("inserted 300 rows (150 records newer than nothing) from Печь (5) into ")))
        << first.out.toStdString();
    EXPECT_EQ(sqlite(database(), QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT Date_Time), "
                                                "MIN(Canal), MAX(Canal) FROM DBVostrand")),
              QStringLiteral("300|150|1|2"));
    EXPECT_EQ(sqlite(database(), QStringLiteral("SELECT DISTINCT Adress, Result, Ustavka, Power "
                                                "FROM DBVostrand WHERE Canal = 2")),
              QStringLiteral("5|21.0|30.0|50.0"));

    const ProgramRun second = run(arguments);
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.startsWith(QStringLiteral("inserted 0 rows (0 records newer than ")))
        << second.out.toStdString();
    EXPECT_EQ(sqlite(database(), QStringLiteral("SELECT COUNT(*) FROM DBVostrand")),
              QStringLiteral("300"));
}

TEST_F(ArchiveDownloadRun, databaseModeWithoutADatabaseSaysSo)
{
    writeConfiguration(QString());
    const ProgramRun done = run({QStringLiteral("--from"), QStringLiteral("2026-03-01T10:00"),
                                 QStringLiteral("--into-database")});
    EXPECT_EQ(done.status, 1);
    EXPECT_TRUE(done.err.contains(QStringLiteral("Не выбрана база данных")))
        << done.err.toStdString();
}

} // namespace
