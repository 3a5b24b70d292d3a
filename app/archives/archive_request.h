#pragma once

#include "core/device_record.h"
#include "core/regional_format.h"

#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vostrand::archives {

// What one download from a device's archive memory is asked to do.
struct ArchiveRequest
{
    core::DeviceRecord device; // a copy: the download runs apart from the table
    int deviceIndex = -1;
    QDateTime from;
    QDateTime to;
    bool listing = false;   // "листинг": the listing is kept and saved as the log file
    bool listFiles = false; // "список файлов": the listing starts with every archive file
    QString archivesFolder; // ⟨data folder⟩/Archives; empty: nothing saved (database load)
    core::RegionalFormat format = core::RegionalFormat::russian();
    QString programTitle; // application name and version, for the listing's header
};

// One archive file as downloaded: the [FILE] section of the text archive.
struct DownloadedFile
{
    int number = 0;
    QDateTime start; // of the first record kept
    int stepSeconds = 0;
    int channels = 0;
    int recordSize = 0;
    int eventCode = 0;
    QString eventText;  // hex
    QString descriptor; // hex, eight digits per channel
    QString data;       // hex, four digits per word

    int records() const { return recordSize > 0 ? int(data.size() / 4 / recordSize) : 0; }
    QDateTime recordTime(int index) const
    {
        return start.addSecs(static_cast<qint64>(index) * stepSeconds);
    }
};

enum class ArchiveDownloadEnd
{
    Completed,        // up to "до" or to the end of the archive
    Aborted,          // "Прервать"
    NotAnswering,     // the channel count did not come
    IntervalEmpty,    // "от" not before "до"
    IntervalRefused,  // the interval start would not write
    BadChannelCount,  // more than 64 channels, twice
    NoFirstRecord,    // the search for the first record failed
    NoArchivesFolder, // the folder for the files could not be made
    SaveFailed,       // the text archive could not be written
};

struct ArchiveDownloadResult
{
    ArchiveDownloadEnd end = ArchiveDownloadEnd::Completed;
    bool answered = false;
    QDateTime from; // moved to the archive start when the interval began before it
    QDateTime to;
    QStringList deviceLines;
    std::vector<DownloadedFile> files;
    QStringList listing;
    QStringList messages; // for a message box, in order
    QString archivePath;  // the saved text archive; empty when none was saved
    QString logPath;
    bool endOfArchive = false;
    qint64 bytes = 0; // data read from the window
    qint64 elapsedMs = 0;

    bool saved() const { return !archivePath.isEmpty(); }
    int records() const
    {
        int total = 0;
        for (const DownloadedFile& file : files)
            total += file.records();
        return total;
    }
};

} // namespace vostrand::archives
