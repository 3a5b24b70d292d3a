/*
 * Collects the data lines of the current file and writes them to disk every few passes or when a
 * file period ends. Period and new-file start time are frozen from begin() to finish(). Lines that
 * could not be written stay in m_unwritten per file and are retried before the current file on
 * each write; writeAgain() can redirect all of them to another folder. While another process holds
 * the folder lock, no line is recorded and nothing is written.
 */
#include "acquisition/data_file_writer.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

namespace vostrand::acquisition {

namespace {

bool sameFile(const QString& one, const QString& other)
{
    // Compares cleaned absolute paths, so "a/./b.txt" and "a/b.txt" count as one file.
    return QDir::cleanPath(QFileInfo(one).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(other).absoluteFilePath());
}

} // namespace

DataFileWriter::DataFileWriter(core::Station& station, core::RegionalFormat regional, Clock clock,
                               FailureSink failed, core::TextTable texts)
    : m_station(station)
    , m_regional(std::move(regional))
    , m_clock(std::move(clock))
    , m_failed(std::move(failed))
    , m_texts(std::move(texts))
{}

void DataFileWriter::begin(const std::optional<ChosenDataFile>& chosen)
{
    // Lines an earlier run could not write are kept, whatever happens to this run.
    const bool unwrittenLines = holdsLinesToWrite();
    // Cleared first so the two calls below read the settings, not an earlier run's values.
    m_runPeriod.reset();
    m_runStartTime.reset();
    m_runPeriod = filePeriod();
    m_runStartTime = newFileStartTime();
    prepareFile(chosen, unwrittenLines);
    // Continues from the loaded file's last line time, or from now for an empty list.
    m_lastLineTime = m_lines.lastLineTime(m_regional).value_or(now());
    m_boundary = DataFileNaming::periodBegin(filePeriod(), now(), newFileStartTime());
    m_writeCounter = 0;
}

void DataFileWriter::prepareFile(const std::optional<ChosenDataFile>& chosen, bool unwrittenLines)
{
    core::Settings& settings = m_station.settings();
    const DataFilePaths previous = m_paths;
    if (chosen) {
        settings.set(core::SettingKey::DataFolder, chosen->dataFolder);
        m_baseName = chosen->baseName;
    } else {
        m_baseName = DataFileNaming::baseName(filePeriod(), now(), newFileStartTime(), m_regional);
    }
    // The file the user picked is the file written, without a month folder of its own.
    m_paths = chosen ? DataFilePaths{chosen->dataFolder, m_baseName} : pathsFor(m_baseName);
    const DataFilePaths& paths = m_paths;
    // The folder is created before the lock and the file are used.
    QDir().mkpath(paths.folder);
    holdFolder(chosen ? chosen->dataFolder : settings.dataFolder());
    // The same file is still pending: its list is kept and nothing is reloaded over it.
    if (unwrittenLines && sameFile(previous.dataFile(), paths.dataFile()))
        return; // the list still is that file, with lines the disk has not had yet
    if (unwrittenLines)
        m_unwritten.push_back({std::move(m_lines), previous});
    m_lines = DataLineList();
    m_linesRecorded = false;
    // An existing file is loaded so new lines follow its own; a load failure is reported but not
    // kept as the last write error.
    if (QFileInfo::exists(paths.dataFile())) {
        const DataLineLoad load = m_lines.load(paths.dataFile());
        if (!load.result.ok)
            m_failed(load.result.fileName + QStringLiteral(": ") + load.result.error);
    }
}

void DataFileWriter::addLine(const QString& line, const QDateTime& time)
{
    // The time advances even when the line itself is not kept.
    m_lastLineTime = time;
    if (m_station.settings().writeDataFiles() && !m_folderBusy) {
        m_lines.append(line);
        m_linesRecorded = true;
    }
}

void DataFileWriter::finish()
{
    writeFiles();
    m_folderLock.release();
    m_runPeriod.reset();
    m_runStartTime.reset();
}

int DataFileWriter::writeAgain(const std::optional<QString>& folder)
{
    // Without a folder, the same paths are simply tried again.
    if (folder) {
        // Into the other folder, after anything a file of the same name holds there.
        m_paths.folder = *folder;
        // Only a list with unwritten lines is pointed at the new file.
        if (m_lines.hasUnwrittenLines())
            m_lines.redirectTo(m_paths.dataFile());
        for (UnwrittenFile& file : m_unwritten) {
            file.paths.folder = *folder;
            file.lines.redirectTo(file.paths.dataFile());
        }
    }
    writeFiles();
    return unwrittenLineCount();
}

int DataFileWriter::unwrittenLineCount() const
{
    // The current list counts only when it would be written at all.
    int count = holdsLinesToWrite() ? m_lines.unwrittenLineCount() : 0;
    for (const UnwrittenFile& file : m_unwritten)
        count += file.lines.unwrittenLineCount();
    return count;
}

bool DataFileWriter::writeWhenDue()
{
    const core::Settings& settings = m_station.settings();
    const bool newFile = DataFileNaming::startsNewFile(filePeriod(), m_boundary, now());
    ++m_writeCounter;
    // With disk writes every 60 s and polling every 10 s this is 6, so the write comes on the 7th
    // call; max() keeps a zero polling period from dividing by zero.
    const int writeEvery = settings.diskWritePeriodS() / std::max(settings.pollingPeriodS(), 1);
    if (m_writeCounter <= writeEvery && !newFile)
        return false;
    writeFiles();
    // The period moves on with or without writing, or every pass would start a new file.
    if (newFile)
        beginNewFile();
    m_writeCounter = 0;
    return true;
}

void DataFileWriter::beginNewFile()
{
    // One moment names the file and sets its boundary, so they agree.
    const QDateTime moment = now();
    m_baseName = DataFileNaming::baseName(filePeriod(), moment, newFileStartTime(), m_regional);
    m_boundary = DataFileNaming::periodBegin(filePeriod(), moment, newFileStartTime());
    // The old file's lines are kept until they are on disk: a file change loses nothing.
    if (holdsLinesToWrite())
        m_unwritten.push_back({std::move(m_lines), m_paths});
    m_lines = DataLineList();
    m_linesRecorded = false;
    // Paths follow the new name after the old list has moved out.
    m_paths = pathsFor(m_baseName);
}

void DataFileWriter::writeFiles()
{
    if (m_folderBusy)
        return; // the other process's file is never rewritten from this one's memory
    // Older failed files are retried before the current one.
    retryUnwrittenFiles();
    if (m_station.settings().writeDataFiles() || holdsLinesToWrite())
        writeCurrentFile();
    else if (m_unwritten.empty())
        clearFailure();
}

bool DataFileWriter::holdsLinesToWrite() const
{
    if (!m_lines.hasUnwrittenLines())
        return false;
    // Lines recorded in this file count even if writing has since been turned off.
    return m_linesRecorded || m_station.settings().writeDataFiles();
}

bool DataFileWriter::writeCurrentFile()
{
    const DataLineWrite written =
        m_lines.write(m_paths, DataLineList::namesLines(m_station.sensors()));
    if (!written.ok()) {
        reportWriteFailure(written);
        return false;
    }
    // The failure stays set while any older file is still unwritten.
    if (m_unwritten.empty())
        clearFailure();
    return true;
}

void DataFileWriter::retryUnwrittenFiles()
{
    const QStringList names = DataLineList::namesLines(m_station.sensors());
    // Files written are dropped from the list; each failure is reported and its file kept.
    std::erase_if(m_unwritten, [&](UnwrittenFile& file) {
        const DataLineWrite written = file.lines.write(file.paths, names);
        if (!written.ok())
            reportWriteFailure(written);
        return written.ok();
    });
}

void DataFileWriter::reportWriteFailure(const DataLineWrite& written)
{
    // The data file's failure comes first; otherwise the failure is the names file's.
    reportFailure(!written.data.ok ? written.data : *written.names);
}

void DataFileWriter::reportFailure(const core::FileResult& failed)
{
    m_lastWriteFailure = failed;
    m_lastWriteError = failed.fileName + QStringLiteral(": ") + failed.error;
    m_failed(m_lastWriteError);
}

void DataFileWriter::clearFailure()
{
    m_lastWriteError.clear();
    m_lastWriteFailure = core::FileResult::success(QString());
}

void DataFileWriter::holdFolder(const QString& folder)
{
    // Each call starts as not busy and decides again.
    m_folderBusy = false;
    if (folder.isEmpty() || !m_station.settings().writeDataFiles()) {
        m_folderLock.release(); // nothing recorded there, nothing to hold
        return;
    }
    // The lock is held, or cannot be taken without another holder: not busy.
    if (m_folderLock.hold(folder) || !m_folderLock.holder())
        return; // held, or a folder that cannot be written: the write says why
    m_folderBusy = true;
    const core::FolderLock::Holder& holder = *m_folderLock.holder();
    // The message carries the holder's process id and host.
    reportFailure(core::FileResult::failure(
        folder, m_texts.text(u"FolderBusy").arg(holder.pid).arg(holder.host)));
}

DataFilePaths DataFileWriter::pathsFor(const QString& baseName) const
{
    const core::Settings& settings = m_station.settings();
    // Paths use the month of now when month subfolders are on.
    return DataFileNaming::paths(settings.dataFolder(), settings.monthSubfolders(), now(),
                                 baseName);
}

FilePeriod DataFileWriter::filePeriod() const
{
    if (m_runPeriod)
        return *m_runPeriod;
    // An unknown period index falls back to daily files.
    return DataFileNaming::filePeriod(m_station.settings().filePeriodIndex())
        .value_or(FilePeriod::Daily);
}

QTime DataFileWriter::newFileStartTime() const
{
    return m_runStartTime.value_or(m_station.settings().newFileStartTime());
}

} // namespace vostrand::acquisition
