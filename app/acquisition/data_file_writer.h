#pragma once

#include "acquisition/data_file_naming.h"
#include "acquisition/data_line_list.h"
#include "core/folder_lock.h"
#include "core/regional_format.h"
#include "core/station.h"
#include "core/text_codec.h"
#include "core/text_table.h"

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QTime>

namespace vostrand::acquisition {

// Writes the record lines of polling to the data table files: continues the file of the
// period when polling begins, writes it from time to time, and begins a new file when the
// file period ends. A file whose write failed keeps its lines and is written again at every
// later write, into another folder when the user picks one. A data folder is recorded into by
// one process: while another one holds it, this writer records nothing there.
class DataFileWriter
{
public:
    using Clock = std::function<QDateTime()>;
    // A data file or names file could not be read or written; the lines stay for the next
    // write.
    using FailureSink = std::function<void(const QString& message)>;

    DataFileWriter(core::Station& station, core::RegionalFormat regional, Clock clock,
                   FailureSink failed, core::TextTable texts = {});

    // Polling begins: the file of this period (or `chosen`, the file the user picked for a
    // per-start period) is loaded so that recording continues it. The file period and its
    // start time are those of now until finish().
    void begin(const std::optional<ChosenDataFile>& chosen);
    // A pass with a value recorded `line` at `time`; it joins the file while data files are
    // written.
    void addLine(const QString& line, const QDateTime& time);
    // After every pass: writes once the disk-write period has passed, and begins the next
    // file when the file period has ended. Whether that moment came.
    bool writeWhenDue();
    // Polling ended: the file is written a last time. Lines that stay unwritten are kept.
    void finish();
    // Writes what is still unwritten again, into `folder` instead of each file's own folder
    // when given. The lines still unwritten after.
    int writeAgain(const std::optional<QString>& folder);

    const DataLineList& dataLines() const { return m_lines; }
    const DataFilePaths& currentPaths() const { return m_paths; }
    const QString& baseName() const { return m_baseName; }
    QDateTime fileBoundary() const { return m_boundary; }
    // The time of the current file's last line: what the file held at the start, then the
    // last pass with a value.
    QDateTime lastLineTime() const { return m_lastLineTime; }
    int writeCounter() const { return m_writeCounter; }
    const QString& lastWriteError() const { return m_lastWriteError; }
    // The file and the reason of the last failed write; ok once a write succeeds.
    const core::FileResult& lastWriteFailure() const { return m_lastWriteFailure; }
    // Recorded lines not on disk yet, in the current file and in earlier ones.
    int unwrittenLineCount() const;

private:
    void prepareFile(const std::optional<ChosenDataFile>& chosen, bool unwrittenLines);
    void beginNewFile();
    // Writes the files that hold lines to keep: earlier failed ones, and the current one while
    // files are written or once it holds lines recorded while they were.
    void writeFiles();
    bool holdsLinesToWrite() const;
    bool writeCurrentFile();
    void retryUnwrittenFiles();
    void reportWriteFailure(const DataLineWrite& written);
    void reportFailure(const core::FileResult& failed);
    void clearFailure();
    // Holds the data folder of the file begun; another process holding it makes this run
    // record nothing.
    void holdFolder(const QString& folder);

    DataFilePaths pathsFor(const QString& baseName) const;
    FilePeriod filePeriod() const;
    QDateTime now() const { return m_clock(); }
    QTime newFileStartTime() const;

    core::Station& m_station;
    const core::RegionalFormat m_regional;
    const Clock m_clock;
    const FailureSink m_failed;
    const core::TextTable m_texts;
    core::FolderLock m_folderLock;
    bool m_folderBusy = false;

    int m_writeCounter = 0;
    QDateTime m_boundary;
    // The rollover rule is that of the start: a change while polling waits for the next one.
    std::optional<FilePeriod> m_runPeriod;
    std::optional<QTime> m_runStartTime;
    // A line went into the current list in this run, so the list must reach the disk even
    // when writing is switched off meanwhile.
    bool m_linesRecorded = false;
    QString m_baseName;
    // Fixed when the file begins, so a file stays in one month folder to its last write.
    DataFilePaths m_paths;
    QDateTime m_lastLineTime;
    DataLineList m_lines;
    // Earlier files whose last write failed: retried at every write until they are on disk.
    struct UnwrittenFile
    {
        DataLineList lines;
        DataFilePaths paths;
    };
    std::vector<UnwrittenFile> m_unwritten;
    QString m_lastWriteError;
    core::FileResult m_lastWriteFailure;
};

} // namespace vostrand::acquisition
