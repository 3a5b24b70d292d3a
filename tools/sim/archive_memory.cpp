/*
 * Serves an instrument's file archive over the archive registers, from an ArchiveImage built
 * beforehand. The constructor copies each file's blocks into a per-file stream and applies the
 * configured faults to those copies only. A host picks a file with the first-file or next-file
 * register, or with a record search over the interval start. With the start-stream register it
 * then reads the stream through the data window. Each successful window read reaches readDone,
 * which advances the word position, counts any overshoot as surplus and sets the end-of-file or
 * end-of-archive status. All cursor state (file, position, streaming flag, surplus, status) is
 * reset by selectFile.
 */
#include "archive_memory.h"

namespace vostrand::sim {

namespace {

constexpr quint8 kUnknownBlock = 0x09;

} // namespace

ArchiveMemory::ArchiveMemory(ArchiveImage image, ArchiveFaults faults)
    : m_image(std::move(image))
    , m_faults(faults)
{
    // The image itself stays as built; only the streamed copy of a file whose index matches a
    // fault gets its header byte changed.
    for (std::size_t index = 0; index < m_image.files().size(); ++index) {
        const ArchiveFileImage& file = m_image.files()[index];
        QByteArray blocks = file.blocks;
        const auto at = static_cast<int>(index);
        // Replaces the second byte of the descriptor block's header with kUnknownBlock in that one
        // file's stream.
        if (m_faults.badTagFile == at)
            blocks[file.descriptorOffset + 1] = static_cast<char>(kUnknownBlock);
        // Replaces the third byte of the data block's header with 0x12 in that one file's stream.
        if (m_faults.wrongLengthFile == at)
            blocks[file.dataOffset + 2] = 0x12;
        m_streams.push_back(blocks);
    }
}

// Claims the 127-word window (0x0090..0x010E), everything from the file size to the status
// register (0x0112..0x012B) and the six interval words. Claimed addresses that read and write do
// not handle are refused rather than passed on to other regions.
bool ArchiveMemory::covers(quint16 address) const
{
    return (address >= kWindow && address < kWindow + kWindowSize) ||
           (address >= kFileSize && address <= kStatus) ||
           (address >= kIntervalStart && address < kIntervalStart + 6);
}

std::optional<quint16> ArchiveMemory::read(quint16 address, double /*seconds*/)
{
    // Checked before the empty-archive case; windowWord refuses the read itself when there are no
    // streams.
    if (address >= kWindow && address < kWindow + kWindowSize)
        return windowWord(address - kWindow);
    // With no files, only the status register answers, and it always reports end of archive.
    if (m_streams.empty())
        return address == kStatus ? std::optional<quint16>(kEndOfArchive) : std::nullopt;
    if (address == kFileSize || address == kFileSize + 1)
        return fileSizeWord(address - kFileSize);
    if (address >= kFileStart && address < kFileStart + 6)
        return fieldsOf(current().start)[address - kFileStart];
    switch (address) {
    case kSurplus:
        return m_surplus;
    case kStatus:
        return m_status;
    case kPositionLow:
        return static_cast<quint16>(m_position & 0xFFFF);
    case kPositionHigh:
        return static_cast<quint16>((m_position >> 16) & 0xFFFF);
    default:
        return std::nullopt;
    }
}

bool ArchiveMemory::write(quint16 address, quint16 value, double /*seconds*/)
{
    if (address >= kIntervalStart && address < kIntervalStart + 6) {
        m_interval[address - kIntervalStart] = value;
        return true;
    }
    if (m_streams.empty())
        return false;
    switch (address) {
    case kFirstFile:
        // Only the value 0xFFFF is accepted; the first file is selected but does not stream until
        // the start-stream register is written.
        return value == 0xFFFF && selectFile(0);
    case kNextFile:
        if (value != 1)
            return false;
        // At the last file the cursor stays where it is; only the status changes.
        if (m_file + 1 >= m_streams.size()) {
            m_status = kEndOfArchive;
            return false;
        }
        // The next file streams from its first block at once.
        selectFile(m_file + 1);
        m_streaming = true;
        return true;
    case kFindFirst:
        return value == 1 && findFirstRecord();
    case kStartStream:
        // Any value other than 1 stops streaming, is refused, and still rewinds the position and
        // clears the status.
        m_streaming = value == 1;
        m_position = 0;
        m_status = kStatusNone;
        return value == 1;
    case kSkip:
        // Skipping is clamped to the stream's end, so a large skip leaves the next window read
        // refused.
        m_position = std::min<qsizetype>(m_position + value, streamWords());
        return true;
    case kPositionLow:
        // The two position registers each replace one half of a 32-bit word position; for example,
        // writing 0x0002 high and 0x0010 low gives position 0x20010.
        m_position = (m_position & ~qsizetype(0xFFFF)) | value;
        return true;
    case kPositionHigh:
        m_position = (m_position & 0xFFFF) | (qsizetype(value) << 16);
        return true;
    default:
        return false;
    }
}

void ArchiveMemory::readDone(quint16 start, int count)
{
    // Only a read that starts at the window's first register, while streaming, advances the
    // stream; reads that start elsewhere in the window leave it in place.
    if (start != kWindow || !m_streaming)
        return;
    ++m_dataReads;
    const qsizetype end = m_position + count;
    m_surplus = 0;
    // Example: at position 120 of a 200-word stream, a 127-word read ends at 247. The surplus is
    // then 47, the status becomes end of file (or end of archive on the last file) and the
    // position stops at 200.
    if (end >= streamWords()) {
        m_surplus = static_cast<quint16>(end - streamWords());
        m_status = m_file + 1 >= m_streams.size() ? kEndOfArchive : kEndOfFile;
    }
    m_position = std::min(end, streamWords());
}

bool ArchiveMemory::silent() const
{
    // Once the data reads reach the configured count, the region stays silent for good; the count
    // is never reset.
    return m_faults.silentAfterReads && m_dataReads >= *m_faults.silentAfterReads;
}

// Past the file's last word a read is refused; one that only overshoots it gets zero words
// (the surplus, counted in $11F).
std::optional<quint16> ArchiveMemory::windowWord(int index) const
{
    if (!m_streaming || m_streams.empty() || m_position >= streamWords())
        return std::nullopt;
    // Example: at position 10, window index 5 is stream word 15, built big-endian from bytes 30
    // and 31.
    const qsizetype at = m_position + index;
    if (at >= streamWords())
        return quint16{0};
    const QByteArray& bytes = stream();
    return static_cast<quint16>((static_cast<quint8>(bytes[2 * at]) << 8) |
                                static_cast<quint8>(bytes[2 * at + 1]));
}

quint16 ArchiveMemory::fileSizeWord(int index) const
{
    const ArchiveFileImage& file = current();
    // The size counts record words plus kSizeOverhead and is split into a low word at kFileSize
    // and a high word after it.
    const auto size = static_cast<quint32>(kSizeOverhead + file.records * file.recordSize);
    return static_cast<quint16>(index == 0 ? size & 0xFFFF : size >> 16);
}

bool ArchiveMemory::selectFile(std::size_t index)
{
    m_file = index;
    m_streaming = false;
    m_position = 0;
    m_surplus = 0;
    m_status = kStatusNone;
    return true;
}

// The file holding the interval start, or the first file after it; refused (with the error
// number in $12B) when the archive ends before it.
bool ArchiveMemory::findFirstRecord()
{
    // Fields that do not make a valid date give an invalid time, so no file matches and the search
    // reports that no record lies in the interval.
    const QDateTime from = dateTimeOf(m_interval);
    const qint64 stepMs = m_image.stepMs();
    for (std::size_t index = 0; index < m_image.files().size(); ++index) {
        const ArchiveFileImage& file = m_image.files()[index];
        // The file's last record time. Example: a 10:00 start, a 60000 ms step and 30 records give
        // 10:29, so an interval start of 10:15 selects this file. Files are tried in order, and
        // the first one that ends at or after the interval start wins.
        const QDateTime last = file.start.addMSecs(stepMs * (file.records - 1));
        if (from.isValid() && last >= from)
            return selectFile(index);
    }
    m_status = kNoRecordInInterval;
    return false;
}

ArchiveMemory::Fields ArchiveMemory::fieldsOf(const QDateTime& dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // Years are stored as an offset from 2000; the clock region uses the same six-word layout.
    return {static_cast<quint16>(date.year() - 2000), static_cast<quint16>(date.month()),
            static_cast<quint16>(date.day()),         static_cast<quint16>(time.hour()),
            static_cast<quint16>(time.minute()),      static_cast<quint16>(time.second())};
}

QDateTime ArchiveMemory::dateTimeOf(const Fields& fields)
{
    return QDateTime(QDate(2000 + fields[0], fields[1], fields[2]),
                     QTime(fields[3], fields[4], fields[5]));
}

} // namespace vostrand::sim
