#pragma once

#include "archive_config.h"
#include "archive_image.h"
#include "register_region.h"

#include <array>
#include <optional>

#include <QDateTime>

namespace vostrand::sim {

// The archive registers of an instrument with a file archive: a file cursor, the current
// file's start and size, the interval start, and the data window through which the current
// file's blocks stream. The clock is a region of every instrument (DeviceClock).
class ArchiveMemory : public RegisterRegion
{
public:
    static constexpr quint16 kWindow = 0x0090;
    static constexpr int kWindowSize = 127;
    static constexpr quint16 kFileSize = 0x0112;  // two words, low first
    static constexpr quint16 kFileStart = 0x0114; // six words
    static constexpr quint16 kSurplus = 0x011F;
    static constexpr quint16 kNextFile = 0x0120;
    static constexpr quint16 kFindFirst = 0x0121;
    static constexpr quint16 kFirstFile = 0x0123;
    static constexpr quint16 kSkip = 0x0124;
    static constexpr quint16 kPositionLow = 0x0125;
    static constexpr quint16 kPositionHigh = 0x0126;
    static constexpr quint16 kStartStream = 0x012A;
    static constexpr quint16 kStatus = 0x012B;
    static constexpr quint16 kIntervalStart = 0x0146; // six words

    // $12B: what the last data read or file step met, or why the record search failed.
    static constexpr quint16 kStatusNone = 0;
    static constexpr quint16 kEndOfFile = 1;
    static constexpr quint16 kEndOfArchive = 2;
    static constexpr quint16 kNoRecordInInterval = 3;
    // The file size counts the data words and the eight words of the time block.
    static constexpr int kSizeOverhead = 8;

    ArchiveMemory(ArchiveImage image, ArchiveFaults faults);

    bool covers(quint16 address) const override;
    std::optional<quint16> read(quint16 address, double seconds) override;
    bool write(quint16 address, quint16 value, double seconds) override;
    void readDone(quint16 start, int count) override;
    bool silent() const override;

private:
    using Fields = std::array<quint16, 6>;

    const ArchiveFileImage& current() const { return m_image.files().at(m_file); }
    const QByteArray& stream() const { return m_streams.at(m_file); }
    qsizetype streamWords() const { return stream().size() / 2; }
    std::optional<quint16> windowWord(int index) const;
    quint16 fileSizeWord(int index) const;
    bool selectFile(std::size_t index);
    bool findFirstRecord();
    static Fields fieldsOf(const QDateTime& dateTime);
    static QDateTime dateTimeOf(const Fields& fields);

    ArchiveImage m_image;
    ArchiveFaults m_faults;
    std::vector<QByteArray> m_streams; // each file's blocks as they stream, faults applied
    std::size_t m_file = 0;
    bool m_streaming = false;
    qsizetype m_position = 0; // words into the current file's stream
    quint16 m_surplus = 0;
    quint16 m_status = kStatusNone;
    int m_dataReads = 0;
    Fields m_interval{};
};

} // namespace vostrand::sim
