#pragma once

#include <optional>

#include <QDateTime>
#include <QtGlobal>

namespace vostrand::sim {

// Faults of the archive memory, each aimed at one place of the block stream.
struct ArchiveFaults
{
    // Reads of the data window answered before the instrument falls silent for good.
    std::optional<int> silentAfterReads;
    // File (from 0) whose descriptor block is streamed under an unknown tag.
    std::optional<int> badTagFile;
    // File (from 0) whose data block header carries a length other than 0xFFFF.
    std::optional<int> wrongLengthFile;
};

// What an instrument's archive memory holds: `files` archive files of `recordsPerFile`
// records each, `stepMs` apart, one after the other with a gap between files.
struct ArchiveConfig
{
    QDateTime start; // the first record of the first file
    int files = 2;
    int recordsPerFile = 100;
    qint64 stepMs = 10000;
    int valuesPerChannel = 1; // 1 measured value, 2 and setpoint, 3 and output power
    // Words per record; more than the channels' values pads each record with zero words.
    std::optional<int> recordSize;
    int gapSeconds = 60;  // from one file's last record to the next file's start
    quint8 eventCode = 1; // every file's event block; codes above 3 carry a text
    ArchiveFaults faults;
};

} // namespace vostrand::sim
