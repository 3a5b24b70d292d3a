// Data files as polling writes them: when, where, and what a failed write keeps.
#include "core/folder_lock.h"
#include "polling_fixture.h"

#include <QCoreApplication>

namespace vostrand::acquisition {
namespace {

class DataFileWriterTest : public PollingFixture
{};

TEST_F(DataFileWriterTest, fileIsWrittenOnThe21stPassAfterTheLastWrite)
{
    addDevice(1, 1);
    start();
    const QString file = cycle().currentPaths().dataFile();
    for (int i = 0; i < 20; ++i)
        pass();
    EXPECT_FALSE(QFile::exists(file));
    pass();
    EXPECT_EQ(fileLines(file).size(), 21);
    EXPECT_EQ(cycle().writeCounter(), 0);
    for (int i = 0; i < 20; ++i)
        pass();
    EXPECT_EQ(fileLines(file).size(), 21);
    pass();
    EXPECT_EQ(fileLines(file).size(), 42);
}

TEST_F(DataFileWriterTest, periodMovesOnWithoutWritingAndNothingIsWritten)
{
    settings().set(core::SettingKey::WriteDataFiles, false);
    settings().set(core::SettingKey::FilePeriod, 2);
    addDevice(1, 1);
    m_now = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 57));
    start();
    pass();
    pass(); // January: a new period, though no file is kept
    EXPECT_EQ(cycle().baseName(), QStringLiteral("Jan.2027"));
    EXPECT_EQ(cycle().fileBoundary().date().month(), 1);
    const int counter = cycle().writeCounter();
    pass();
    EXPECT_EQ(cycle().writeCounter(), counter + 1); // no new file on every later pass
    cycle().stop();
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty());
}

// A file whose writes failed keeps its lines across the file change, is written when the
// folder can be had again, and stays in the month folder it began in.
TEST_F(DataFileWriterTest, failedFileSurvivesTheFileChangeInItsOwnMonthFolder)
{
    settings().set(core::SettingKey::MonthSubfolders, true);
    settings().set(core::SettingKey::FilePeriod, 0);
    settings().set(core::SettingKey::NewFileStartTime, QVariant::fromValue(QTime(0, 0)));
    addDevice(1, 1);
    const QDir data(m_folder.path());
    // A plain file where December's folder belongs makes every December write fail.
    QFile blocker(data.filePath(QStringLiteral("2026 Dec")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    m_now = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 50));
    start();
    pass();
    pass();
    m_now = QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1));
    pass(); // notices the new day: the old file's last write fails, the file changes
    EXPECT_EQ(cycle().baseName(), QStringLiteral("01.01.2027 00_00"));
    EXPECT_FALSE(cycle().snapshot()->lastWriteError.isEmpty());

    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    pass();
    cycle().stop();
    EXPECT_EQ(fileLines(data.filePath(QStringLiteral("2026 Dec/31.12.2026 00_00.vst"))).size(), 3);
    EXPECT_EQ(fileLines(data.filePath(QStringLiteral("2027 Jan/01.01.2027 00_00.vst"))).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("2027 Jan/31.12.2026 00_00.vst"))));
}

// Every file period across the end of a month and of a year.
TEST_F(DataFileWriterTest, filePeriodsRollOverAcrossMonthAndYearEnds)
{
    struct Case
    {
        const char* name;
        int period;
        QTime startTime;
        QDateTime started;
        QDateTime sameFile; // a pass that still belongs to the first file
        QDateTime nextFile; // the first pass of the next file
        QString firstName;
        QString nextName; // empty: never a new file
    };
    const QDate dec30(2026, 12, 30);
    const std::vector<Case> cases{
        {"daily", 0, QTime(0, 0), QDateTime(QDate(2026, 12, 31), QTime(10, 0)),
         QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)),
         QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)), "31.12.2026 00_00", "01.01.2027 00_00"},
        {"daily from 08:00, started before it", 0, QTime(8, 0),
         QDateTime(QDate(2026, 11, 30), QTime(7, 0)),
         QDateTime(QDate(2026, 11, 30), QTime(7, 59, 58)),
         QDateTime(QDate(2026, 11, 30), QTime(8, 0, 1)), "29.11.2026 08_00", "30.11.2026 08_00"},
        {"weekly", 1, QTime(0, 0), QDateTime(dec30, QTime(12, 0)),
         QDateTime(QDate(2027, 1, 3), QTime(23, 59)), QDateTime(QDate(2027, 1, 4), QTime(0, 1)),
         "5we Dec 2026", "1we Jan 2027"},
        {"monthly", 2, QTime(0, 0), QDateTime(QDate(2026, 12, 1), QTime(12, 0)),
         QDateTime(QDate(2026, 12, 31), QTime(23, 59)),
         QDateTime(QDate(2027, 1, 1), QTime(0, 0, 3)), "Dec.2026", "Jan.2027"},
        {"per start", 3, QTime(0, 0), QDateTime(dec30, QTime(12, 0)),
         QDateTime(QDate(2027, 1, 1), QTime(0, 0, 3)), QDateTime(QDate(2027, 2, 1), QTime(0, 0, 3)),
         "Termogr 30.12.2026 12_00_00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_cycle.reset();
        m_station.devices().clear();
        m_station.sensors().clear();
        addDevice(1, 1);
        settings().set(core::SettingKey::FilePeriod, c.period);
        settings().set(core::SettingKey::NewFileStartTime, QVariant::fromValue(c.startTime));
        m_now = c.started;
        start();
        EXPECT_EQ(cycle().baseName(), c.firstName);
        const QString firstFile = cycle().currentPaths().dataFile();
        pass();
        m_now = c.sameFile;
        pass();
        EXPECT_EQ(cycle().baseName(), c.firstName);
        m_now = c.nextFile;
        pass(); // the pass that notices the new period still goes to the old file
        if (c.nextName.isEmpty()) {
            EXPECT_EQ(cycle().baseName(), c.firstName);
            EXPECT_EQ(cycle().dataLines().count(), 3);
        } else {
            EXPECT_EQ(cycle().baseName(), c.nextName);
            EXPECT_EQ(fileLines(firstFile).size(), 3);
            EXPECT_EQ(cycle().dataLines().count(), 0);
            pass();
            ASSERT_EQ(cycle().dataLines().count(), 1);
            EXPECT_TRUE(cycle().dataLines().line(0).startsWith(QStringLiteral("1 ")));
            pass();
            EXPECT_EQ(cycle().baseName(), c.nextName); // the boundary moved with the file
        }
        cycle().stop();
    }
}

// Lines already recorded reach the file whatever the switch says afterwards: at the due write
// and at stop.
TEST_F(DataFileWriterTest, linesRecordedBeforeWritingIsSwitchedOffStillReachTheFile)
{
    addDevice(1, 1);
    start();
    const QString file = cycle().currentPaths().dataFile();
    for (int i = 0; i < 3; ++i)
        pass();
    settings().set(core::SettingKey::WriteDataFiles, false);
    pass();
    cycle().stop();
    EXPECT_EQ(fileLines(file).size(), 3);
    EXPECT_EQ(cycle().snapshot()->unwrittenLines, 0);

    // Switched off mid-run, the due write still takes what came before.
    QFile::remove(file);
    settings().set(core::SettingKey::WriteDataFiles, true);
    start();
    pass();
    pass();
    settings().set(core::SettingKey::WriteDataFiles, false);
    for (int i = 0; i < 19; ++i)
        pass();
    EXPECT_EQ(fileLines(file).size(), 2);

    // A run that never writes leaves the file alone.
    cycle().stop();
    QFile::remove(file);
    start();
    pass();
    cycle().stop();
    EXPECT_FALSE(QFile::exists(file));
}

// The rollover rule and start time are those of the start: a change while polling runs waits
// for the next start and never renames or splits the current file.
TEST_F(DataFileWriterTest, filePeriodChangedWhilePollingWaitsForTheNextStart)
{
    settings().set(core::SettingKey::FilePeriod, 0);
    settings().set(core::SettingKey::NewFileStartTime, QVariant::fromValue(QTime(0, 0)));
    addDevice(1, 1);
    start();
    pass();
    settings().set(core::SettingKey::FilePeriod, 2);
    settings().set(core::SettingKey::NewFileStartTime, QVariant::fromValue(QTime(12, 0)));
    m_now = QDateTime(QDate(2026, 12, 10), QTime(23, 59, 50));
    pass();
    EXPECT_EQ(cycle().baseName(), QStringLiteral("10.12.2026 00_00"));
    m_now = QDateTime(QDate(2026, 12, 11), QTime(0, 0, 5));
    pass();
    EXPECT_EQ(cycle().baseName(), QStringLiteral("11.12.2026 00_00"));
    EXPECT_EQ(fileLines(m_folder.filePath(QStringLiteral("10.12.2026 00_00.vst"))).size(), 3);
    cycle().stop();
    start();
    EXPECT_EQ(cycle().baseName(), QStringLiteral("Dec.2026"));
    cycle().stop();
}

// A data folder nobody can write (a path under a plain file fails for every user): the stop
// says how many lines are left and where, and they can be written again, elsewhere too.
TEST_F(DataFileWriterTest, failedLastWriteKeepsItsLinesForAnotherTry)
{
    QFile plain(m_folder.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString blocked = m_folder.filePath(QStringLiteral("plain/data"));
    settings().set(core::SettingKey::DataFolder, blocked);
    addDevice(1, 1);
    start();
    for (int i = 0; i < 3; ++i)
        pass();
    cycle().stop();
    const SnapshotPtr stopped = cycle().snapshot();
    EXPECT_EQ(stopped->unwrittenLines, 3);
    EXPECT_TRUE(stopped->lastWriteError.startsWith(blocked))
        << stopped->lastWriteError.toStdString();
    EXPECT_FALSE(stopped->writeFailure.ok);
    EXPECT_TRUE(stopped->writeFailure.fileName.startsWith(blocked));
    EXPECT_FALSE(stopped->writeFailure.error.isEmpty());

    cycle().writeAgain(std::nullopt);
    EXPECT_EQ(cycle().snapshot()->unwrittenLines, 3);

    const QString other = m_folder.filePath(QStringLiteral("other"));
    cycle().writeAgain(other);
    EXPECT_EQ(cycle().snapshot()->unwrittenLines, 0);
    EXPECT_TRUE(cycle().snapshot()->lastWriteError.isEmpty());
    EXPECT_TRUE(cycle().snapshot()->writeFailure.ok);
    EXPECT_EQ(fileLines(other + QStringLiteral("/10.12.2026 00_00.vst")).size(), 3);

    // Lines a stop could not write survive the next start too, and go after the lines
    // already in the other folder's file, numbered on.
    start();
    pass();
    cycle().stop();
    EXPECT_EQ(cycle().snapshot()->unwrittenLines, 1);
    start();
    pass();
    cycle().stop();
    EXPECT_EQ(cycle().snapshot()->unwrittenLines, 2);
    cycle().writeAgain(other);
    const QStringList lines = fileLines(other + QStringLiteral("/10.12.2026 00_00.vst"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("5 ")));
}

// A data folder another process records into: this run says which process holds it and
// records nothing there, so the other's file is never rewritten from this one's memory.
TEST_F(DataFileWriterTest, aFolderAnotherProcessRecordsIntoIsLeftToIt)
{
    addDevice(1, 1);
    const QString file = m_folder.filePath(QStringLiteral("10.12.2026 00_00.vst"));
    {
        core::FolderLock other;
        ASSERT_TRUE(other.hold(m_folder.path()));
        start();
        for (int i = 0; i < 22; ++i)
            pass();
        cycle().stop();
        EXPECT_FALSE(QFile::exists(file));
        const SnapshotPtr stopped = cycle().snapshot();
        EXPECT_EQ(stopped->unwrittenLines, 0);
        EXPECT_FALSE(stopped->writeFailure.ok);
        EXPECT_EQ(stopped->writeFailure.fileName, m_folder.path());
        EXPECT_TRUE(stopped->writeFailure.error.contains(
            QString::number(QCoreApplication::applicationPid())))
            << stopped->writeFailure.error.toStdString();
    }
    // Once the folder is free, the next start records as ever.
    start();
    pass();
    cycle().stop();
    EXPECT_EQ(fileLines(file).size(), 1);
    EXPECT_TRUE(cycle().snapshot()->writeFailure.ok);
}

} // namespace
} // namespace vostrand::acquisition
