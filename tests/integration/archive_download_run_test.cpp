// `vostrandnet --download-archive` as an unattended station runs it: the program and the
// simulator as processes, the text archive in the data folder and rows in an SQLite file.
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/station.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using vostrand::core::LinkProtocol;
using vostrand::core::SettingKey;
using vostrand::core::Station;
using vostrand::testing_support::StationBuilder;

// A download of three files takes longer than a few polling passes.
constexpr int kDownloadMs = 60000;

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

using ProgramRun = vostrand::testing_support::ProgramRunFixture::Run;

class ArchiveDownloadRun : public vostrand::testing_support::ProgramRunFixture
{
protected:
    // Device 5: two channels with value, setpoint and power in an archive of three files of
    // 50 records 10 s apart from 2026-03-01 10:00, over Modbus TCP.
    void SetUp() override
    {
        ProgramRunFixture::SetUp();
        if (HasFatalFailure())
            return;
        startSimulator(QStringLiteral("5:2:shape=constant,base=20.5/21,sp=25/30,pw=50,decimals=1,"
                                      "archive=3/50/10000/3,archive-start=2026-03-01T10:00:00"),
                       QStringLiteral("mbtcp"));
    }

    QString dataFolder() const { return folder(QStringLiteral("data")); }
    QString configFolder() const { return folder(QStringLiteral("config")); }
    QString database() const { return folder(QStringLiteral("Plant.db")); }

    void writeConfiguration(const QString& databaseFile)
    {
        Station station(m_root.path());
        station.settings().set(SettingKey::DataFolder, dataFolder());
        station.settings().set(SettingKey::DatabaseFile, databaseFile);
        StationBuilder(station).device(
            simulatedDevice(QStringLiteral("05"), 2, LinkProtocol::ModbusTcp));
        saveConfiguration(station, configFolder());
    }

    ProgramRun run(const QStringList& arguments)
    {
        return runProgram(QStringList{QStringLiteral("--config-dir"), configFolder(),
                                      QStringLiteral("--locale"), QStringLiteral("ru_RU"),
                                      QStringLiteral("--download-archive"), QStringLiteral("5")} +
                              arguments,
                          kDownloadMs);
    }
};

TEST_F(ArchiveDownloadRun, archiveModeWritesTheTextArchiveAndSaysWhatCame)
{
    writeConfiguration(database());
    // The data folder of the run, not the configured one, takes what the verb writes.
    const QString runFolder = folder(QStringLiteral("run data"));
    const ProgramRun done = run({QStringLiteral("--from"), QStringLiteral("2026-03-01T10:01:35"),
                                 QStringLiteral("--to"), QStringLiteral("2026-03-01 10:05"),
                                 QStringLiteral("--data-dir"), runFolder});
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
              QDir(runFolder).filePath(QStringLiteral("Archives")));
    EXPECT_FALSE(QDir(dataFolder()).exists(QStringLiteral("Archives")));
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
