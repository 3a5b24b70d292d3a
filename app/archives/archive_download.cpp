/*
 * Downloads a device's archive over Modbus as a state machine that advances one phase per step, so
 * a bus job can interleave it with other traffic while run drives it to the end. It first checks
 * that the device answers, then reads the archive's start and size, optionally lists every file,
 * writes the interval start, and reads the channel count and identification. After that it finds
 * the first record and streams each file's blocks through a register window: parameters,
 * descriptor, events and data. Data outside the interval is skipped or cut, each finished file
 * goes into the result, and finish writes the text archive and the log. Progress and log lines are
 * shared with other threads under m_progressMutex.
 */
#include "archives/archive_download.h"

#include "archives/archive_download_files.h"
#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/device_link.h"
#include "comm/modbus_exchanges.h"
#include "core/text_codec.h"

#include <utility>

#include <QDir>

namespace vostrand::archives {

namespace {

using namespace std::chrono_literals;
using core::ExchangeStatus;
using Registers = core::IdentificationRegisters;

// The pause between the two attempts of a time read, and of the first-file write.
constexpr auto kRetryPause = 10ms;
constexpr quint16 kFirstFileValue = 0xFFFF;
constexpr int kDataLength = 0xFFFF;
constexpr int kParametersTag = 0x0101;
constexpr int kDescriptorTag = 0x0102;
constexpr int kDataTag = 0x0103;
constexpr int kEventTag = 0x0104;
constexpr int kFirstTextEvent = 4;
// Status register values that dataEnd and nextFile compare against.
constexpr quint16 kEndOfFile = 1;
constexpr quint16 kEndOfArchive = 2;
constexpr int kHexPerWord = 4;

// Three header bytes are six hex characters, and each word is four more; for two words this
// returns characters 6 to 13.
QString dataHex(const comm::BlockReply& reply, int words)
{
    // The normalised reply: address, function, byte count, then the data.
    return reply.reply.mid(6, static_cast<qsizetype>(words) * kHexPerWord);
}

std::optional<quint16> word(const comm::BlockReply& reply, int index)
{
    const std::vector<quint16> words = reply.registers();
    const auto at = static_cast<std::size_t>(index);
    // An index past the reply gives an empty optional, so a short reply shows up as a missing word
    // rather than a garbage one.
    return at < words.size() ? std::optional<quint16>(words[at]) : std::nullopt;
}

} // namespace

ArchiveDownload::ArchiveDownload(ArchiveRequest request, core::TextTable texts)
    : m_request(std::move(request))
    , m_texts(std::move(texts))
{
    // The exchanges work from a table holding only this device.
    m_devices = core::DeviceTable::of(m_request.device);
    m_result.from = m_request.from;
    m_result.to = m_request.to;
}

// Returns the largest multiple of recordSize that fits in kWindowSize, so a window never ends
// inside a record; if the window were 125 words and records were 12 words, the request would be
// 120.
int ArchiveDownload::requestWords(int recordSize)
{
    // A zero or negative size gives 0, which dataHeader rejects as block error 103.
    if (recordSize <= 0)
        return 0;
    return (kWindowSize / recordSize) * recordSize;
}

qint64 ArchiveDownload::recordsToSkip(const QDateTime& fileStart, const QDateTime& from,
                                      int stepSeconds)
{
    // A file starting at 10:00 with from at 10:05:30 and a 60 s step gives 330 / 60 = 5, so the
    // first record kept is the one at 10:05. Integer division keeps the first kept record at or
    // before `from`.
    const qint64 seconds = fileStart.secsTo(from);
    if (stepSeconds <= 0 || seconds <= 0)
        return 0;
    return seconds / stepSeconds;
}

std::shared_ptr<comm::BusJob> ArchiveDownload::makeJob(std::shared_ptr<ArchiveDownload> self)
{
    auto job = std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long,
                                              QStringLiteral("archive download"));
    // The loop captures `self`, which keeps the download alive while the job runs; each call is
    // one step, and a false return ends the loop.
    job->addLoop([self](comm::Bus& bus) { return self->step(bus); });
    return job;
}

const ArchiveDownloadResult& ArchiveDownload::run(comm::Bus& bus)
{
    while (step(bus)) {
    }
    return m_result;
}

ArchiveDownloadProgress ArchiveDownload::progress() const
{
    const std::lock_guard lock(m_progressMutex);
    return m_progress;
}

QStringList ArchiveDownload::takeListing()
{
    const std::lock_guard lock(m_progressMutex);
    // Returns the lines logged since the last call and empties the buffer, so a poller sees each
    // line once.
    return std::exchange(m_listingNotTaken, {});
}

bool ArchiveDownload::step(comm::Bus& bus)
{
    // Once finished, every further step does nothing and returns false.
    if (m_finished.load())
        return false;
    // An abort jumps to Finish instead of stopping, so files already read are still saved.
    if (m_abort.load() && m_phase != Phase::Finish) {
        log(m_texts.text(u"ArcLogAborted"));
        m_result.end = ArchiveDownloadEnd::Aborted;
        m_phase = Phase::Finish;
    }
    // Start does not touch the device and Finish only writes files, so only the phases in between
    // need the link.
    if (m_phase != Phase::Start && m_phase != Phase::Finish && !portReady(bus)) {
        stop(ArchiveDownloadEnd::NotAnswering, m_texts.text(u"ArcNoAnswer"));
        return false;
    }
    comm::ModbusExchanges exchanges(bus, m_devices);
    // m_bus is set only while this phase runs; handlers that receive no bus use it for
    // writeWithRetry.
    m_bus = &bus;
    runPhase(bus, exchanges);
    m_bus = nullptr;
    return !m_finished.load();
}

void ArchiveDownload::runPhase(comm::Bus& bus, comm::ModbusExchanges& exchanges)
{
    switch (m_phase) {
    case Phase::Start:
        return start();
    case Phase::FirstFile:
        return firstFile(bus, exchanges);
    case Phase::ArchiveStart:
        return archiveStart(bus, exchanges);
    case Phase::ArchiveSize:
        return archiveSize(bus, exchanges);
    case Phase::ListFiles:
        return listFiles(bus, exchanges);
    case Phase::WriteFrom:
        return writeFrom(exchanges);
    case Phase::ChannelCount:
        return channelCount(exchanges);
    case Phase::Identification:
        return identification(exchanges);
    case Phase::FindFirst:
        return findFirst(exchanges);
    case Phase::FileStart:
        // fileStart and fileSize serve both the first file and the later ones. The `next` argument
        // decides whether the stream start follows (first file) or block headers follow directly
        // (later files).
        return fileStart(bus, exchanges, Phase::FileSize);
    case Phase::FileSize:
        return fileSize(bus, exchanges, Phase::StartStream);
    case Phase::StartStream:
        return startStream(exchanges);
    case Phase::BlockHeader:
        return blockHeader(exchanges);
    case Phase::BlockBody:
        return blockBody(exchanges);
    case Phase::SkipRecords:
        return skipRecords(exchanges);
    case Phase::DataRead:
        return dataRead(exchanges);
    case Phase::DataEnd:
        return dataEnd(exchanges);
    case Phase::SkipBlock:
        return skipBlock(exchanges);
    case Phase::NextFile:
        return nextFile(exchanges);
    case Phase::NextFileStart:
        return fileStart(bus, exchanges, Phase::NextFileSize);
    case Phase::NextFileSize:
        return fileSize(bus, exchanges, Phase::BlockHeader);
    case Phase::Finish:
        return finish();
    }
}

void ArchiveDownload::start()
{
    m_clock.start();
    const core::DeviceRecord& device = m_request.device;
    // The header lines are only built when listing, since log discards them otherwise.
    if (m_request.listing) {
        const QString link = device.YesRJ45
                                 ? QStringLiteral(" %1:%2").arg(device.IP, device.IPPort)
                                 : m_texts.text(u"ArcLogPort").arg(device.Port, device.BaudRate);
        const QString protocol = ArchiveDownloadFiles::protocolText(device);
        log(m_request.programTitle);
        log(device.Name);
        log(m_texts.text(u"ArcLogDevice")
                .arg(device.NetAdress.toInt(nullptr, 16))
                .arg(device.Canals)
                .arg(link, protocol));
        log(QString(60, QLatin1Char('=')));
    }
    // Checked before anything reaches the device: an empty interval writes nothing.
    if (!m_result.from.isValid() || !m_result.to.isValid() || m_result.from >= m_result.to)
        return stop(ArchiveDownloadEnd::IntervalEmpty, m_texts.text(u"ArcFromTo"));
    // The first visit to ChannelCount only checks that the device answers; see channelCount.
    m_phase = Phase::ChannelCount;
}

// Runs twice: right after start, to learn whether the device answers (then FirstFile), and again
// after WriteFrom, to take the real channel count. No answer ends the download on either visit.
void ArchiveDownload::channelCount(comm::ModbusExchanges& exchanges)
{
    const comm::RegisterReply reply =
        exchanges.ReadRegister(m_request.device.NetAdress, 0, Registers::kChannelCount);
    const quint16 count = reply.valueOrNoValue();
    if (count == core::kNoValueRaw) {
        log(m_texts.text(u"ArcLogNoAnswer"));
        m_result.answered = false;
        return stop(ArchiveDownloadEnd::NotAnswering, m_texts.text(u"ArcNoAnswer"));
    }
    m_result.answered = true;
    if (m_phase == Phase::ChannelCount && m_channelTries == 0) {
        // The first read only asks whether the device answers at all.
        ++m_channelTries;
        m_phase = Phase::FirstFile;
        return;
    }
    if (count > kMaxChannels) {
        // A count above kMaxChannels is read once more: the first bad count raises m_channelTries
        // from 1 to 2 and keeps the phase, and a second bad count stops the download.
        if (m_channelTries++ < 2) {
            log(m_texts.text(u"ArcLogChannels"));
            return;
        }
        return stop(ArchiveDownloadEnd::BadChannelCount,
                    m_texts.text(u"ArcChannels") + QString::number(count) + QStringLiteral(" - ") +
                        QString::number(count));
    }
    m_current.channels = count;
    m_phase = Phase::Identification;
}

void ArchiveDownload::firstFile(comm::Bus& bus, comm::ModbusExchanges& exchanges)
{
    Q_UNUSED(bus);
    // A refused write is only logged; the download continues.
    if (!writeWithRetry(*m_bus, exchanges, kFirstFile, kFirstFileValue, kRetryPause))
        log(m_texts.text(u"ArcLogFirstFile"));
    m_phase = Phase::ArchiveStart;
}

void ArchiveDownload::archiveStart(comm::Bus& bus, comm::ModbusExchanges& exchanges)
{
    const std::optional<QDateTime> start = readTime(bus, exchanges);
    if (!start) {
        log(m_texts.text(u"ArcLogNoStart"));
    } else {
        m_archiveStart = *start;
        log(m_texts.text(u"ArcLogStart") + timeText(*start));
    }
    m_phase = Phase::ArchiveSize;
}

void ArchiveDownload::archiveSize(comm::Bus& bus, comm::ModbusExchanges& exchanges)
{
    const std::optional<quint32> size = readSize(bus, exchanges);
    // The interval start is raised to the archive's start, so nothing older is requested; if that
    // leaves from at or after to, the download stops here.
    if (m_archiveStart.isValid() && m_archiveStart > m_result.from)
        m_result.from = m_archiveStart;
    if (m_result.from >= m_result.to)
        return stop(ArchiveDownloadEnd::IntervalEmpty, m_texts.text(u"ArcFromTo"));
    // A failed size read leaves 0.
    m_current.size = size.value_or(0);
    if (m_request.listing && m_request.listFiles) {
        log(m_texts.text(u"ArcLogFiles"));
        m_listed = 1;
        // Sizes are in words and are doubled for bytes.
        m_listedBytes = qint64(m_current.size) * 2;
        m_lastListed = m_archiveStart;
        log(m_texts.text(u"ArcLogListed").arg(1).arg(timeText(m_archiveStart)).arg(m_listedBytes));
        m_phase = Phase::ListFiles;
        return;
    }
    m_phase = Phase::WriteFrom;
}

void ArchiveDownload::listFiles(comm::Bus& bus, comm::ModbusExchanges& exchanges)
{
    // Each pass moves the device to the next file. Listing ends on an abort, a refused write, or a
    // file whose start time cannot be read.
    bool more = !m_abort.load() && writeWithRetry(*m_bus, exchanges, kNextFile, 1);
    if (more) {
        const std::optional<QDateTime> start = readTime(bus, exchanges);
        const std::optional<quint32> size = readSize(bus, exchanges);
        // Only a start later than the last one listed counts, so a file reported again is not
        // counted twice.
        if (start && *start > m_lastListed) {
            ++m_listed;
            m_lastListed = *start;
            m_listedBytes += qint64(size.value_or(0)) * 2;
            log(m_texts.text(u"ArcLogListed")
                    .arg(m_listed)
                    .arg(timeText(*start))
                    .arg(qint64(size.value_or(0)) * 2));
        }
        more = start.has_value();
    }
    if (more)
        return;
    log(m_texts.text(u"ArcLogListTotal")
            .arg(m_abort.load() ? m_texts.text(u"ArcLogFirst") : m_texts.text(u"ArcLogAll"))
            .arg(m_listed)
            .arg(m_listedBytes));
    log(QString(60, QLatin1Char('-')));
    m_phase = Phase::WriteFrom;
}

void ArchiveDownload::writeFrom(comm::ModbusExchanges& exchanges)
{
    const QString& netAdress = m_request.device.NetAdress;
    // The interval start is written at most twice. The first failure is recorded in the messages
    // and the listing, and a second failure stops the download.
    if (exchanges.WriteSixRegisters(netAdress, kIntervalStart, m_result.from).written)
        return void(m_phase = Phase::ChannelCount);
    m_result.messages << m_texts.text(u"ArcFromNotSet");
    log(m_texts.text(u"ArcFromNotSet"));
    if (!exchanges.WriteSixRegisters(netAdress, kIntervalStart, m_result.from).written)
        return stop(ArchiveDownloadEnd::IntervalRefused);
    m_phase = Phase::ChannelCount;
}

void ArchiveDownload::identification(comm::ModbusExchanges& exchanges)
{
    const comm::BlockReply reply = exchanges.ReadRegisters(
        m_request.device.NetAdress, Registers::kModel, Registers::kModelCount);
    // The name is the identification's first 24 bytes; a failed read leaves zeros.
    QString name = reply.good() ? dataHex(reply, Registers::kModelCount) : QString();
    // The name is always 48 hex characters (24 bytes), cut or padded with '0'; a failed read gives
    // 48 zeros.
    name = name.left(48).leftJustified(48, QLatin1Char('0'));
    // These lines head the text archive that finish saves and that ArchiveDatabaseLoad rebuilds
    // from the result.
    m_result.deviceLines = {
        QStringLiteral("adress=") + m_request.device.NetAdress.rightJustified(2, QLatin1Char('0')),
        QStringLiteral("channels=") + ArchiveDownloadFiles::hex(m_current.channels, 2),
        QStringLiteral("name=") + name};
    log(m_texts.text(u"ArcLogInterval").arg(timeText(m_result.from), timeText(m_result.to)));
    m_phase = Phase::FindFirst;
}

void ArchiveDownload::findFirst(comm::ModbusExchanges& exchanges)
{
    const QString& netAdress = m_request.device.NetAdress;
    const comm::WriteReply reply = exchanges.WriteRegister(netAdress, 0, kFindFirst, 1);
    // Both a refused write and a Modbus exception count as failure; the status register is read
    // only to build the message.
    if (!reply.written || reply.exception) {
        const quint16 error = exchanges.ReadRegister(netAdress, 0, kStatus).valueOrNoValue();
        const QString message = m_texts.text(u"ArcError") + QLatin1Char(' ') +
                                QString::number(error) + m_texts.text(u"ArcFirstRec");
        log(message + QStringLiteral(" - ") + QString::number(reply.echoedOrNoValue()));
        return stop(ArchiveDownloadEnd::NoFirstRecord, message);
    }
    {
        const std::lock_guard lock(m_progressMutex);
        // The maximum is the interval in seconds plus 5%, so a one-day interval of 86400 s gives
        // 90720. updateProgress sets the value as seconds from `from` to the latest record.
        m_progress.maximum = qint64(double(m_result.from.secsTo(m_result.to)) * 1.05);
    }
    m_phase = Phase::FileStart;
}

void ArchiveDownload::fileStart(comm::Bus& bus, comm::ModbusExchanges& exchanges, Phase next)
{
    // A failed read leaves an invalid time, which dataHeader rejects when this file's data block
    // arrives.
    m_current.start = readTime(bus, exchanges).value_or(QDateTime());
    m_phase = next;
}

void ArchiveDownload::fileSize(comm::Bus& bus, comm::ModbusExchanges& exchanges, Phase next)
{
    m_current.size = readSize(bus, exchanges).value_or(0);
    // Bytes are counted for every file that is reached, whether or not its data is kept.
    m_result.bytes += qint64(m_current.size) * 2;
    // Only later files pass BlockHeader; the first file is logged in startStream.
    if (next == Phase::BlockHeader) {
        ++m_fileNumber;
        log(m_texts.text(u"ArcLogFile")
                .arg(m_fileNumber)
                .arg(timeText(m_current.start))
                .arg(qint64(m_current.size) * 2));
        // A file that starts after "до" ends the download.
        if (m_current.start.isValid() && m_current.start > m_result.to)
            return void(m_phase = Phase::Finish);
    }
    m_phase = next;
}

void ArchiveDownload::startStream(comm::ModbusExchanges& exchanges)
{
    // The first file is number 1, and fileSize counts later files up from here.
    m_fileNumber = 1;
    if (!writeWithRetry(*m_bus, exchanges, kStartStream, 1))
        log(m_texts.text(u"ArcLogStream"));
    log(m_texts.text(u"ArcLogFile")
            .arg(1)
            .arg(timeText(m_current.start))
            .arg(qint64(m_current.size) * 2));
    m_phase = Phase::BlockHeader;
}

void ArchiveDownload::blockHeader(comm::ModbusExchanges& exchanges)
{
    // A header is two words, the tag and then the length in bytes, read without retry.
    const comm::BlockReply reply = readWindow(exchanges, 2, false);
    const std::optional<quint16> tag = word(reply, 0);
    const std::optional<quint16> length = word(reply, 1);
    if (!reply.good() || !tag || !length)
        return blockError(1, m_texts.text(u"ArcLogHeadBit"));
    m_current.tag = *tag;
    m_current.length = *length;
    // Every known tag has the high byte 0x01; any other tag is block error 2, which ends this
    // file.
    if ((*tag >> 8) != 0x01)
        return blockError(
            2, m_texts.text(u"ArcLogHead")
                   .arg(ArchiveDownloadFiles::hex(*tag, 4), ArchiveDownloadFiles::hex(*length, 4)));
    // A data tag with length 0xFFFF opens the streamed records; a data tag with any other length
    // is skipped.
    if (*tag == kDataTag && *length == kDataLength)
        return dataHeader();
    if (*tag == kDataTag) {
        log(m_texts.text(u"ArcLogError5"));
        return void(m_phase = Phase::SkipBlock);
    }
    if (*tag != kParametersTag && *tag != kDescriptorTag && *tag != kEventTag) {
        log(m_texts.text(u"ArcLogError6") + ArchiveDownloadFiles::hex(*tag, 4));
        return void(m_phase = Phase::SkipBlock);
    }
    m_phase = Phase::BlockBody;
}

void ArchiveDownload::blockBody(comm::ModbusExchanges& exchanges)
{
    // Length is in bytes, so 6 gives 3 words. A zero length or one beyond the window reads
    // nothing, and the block then fails as a block error.
    const int words = m_current.length / 2;
    const bool fits = words > 0 && words <= kWindowSize;
    const comm::BlockReply reply = fits ? readWindow(exchanges, words, false) : comm::BlockReply{};
    const QString hex = reply.good() ? dataHex(reply, words) : QString();
    const bool good = hex.size() == words * kHexPerWord && fits;
    // Set first so that each branch goes back to header reading; blockError replaces it with
    // NextFile.
    m_phase = Phase::BlockHeader;
    if (m_current.tag == kParametersTag) {
        if (!good || words < 3)
            return blockError(101, m_texts.text(u"ArcLogBlock101") + reply.reply);
        // The step is in milliseconds, low word first: 0x2710, 0x0000 gives 10000 ms, which is 10
        // s. A step under one second becomes 0, and dataHeader rejects it.
        const quint32 stepMs = (quint32(*word(reply, 1)) << 16) | *word(reply, 0);
        m_current.stepSeconds = static_cast<int>(stepMs / 1000);
        // The high byte of the third word is the record size in words, and the low byte is the
        // type.
        m_current.recordSize = *word(reply, 2) >> 8;
        m_current.type = *word(reply, 2) & 0xFF;
        log(m_texts.text(u"ArcLogStep")
                .arg(m_current.stepSeconds)
                .arg(m_current.recordSize)
                .arg(ArchiveDownloadFiles::hex(m_current.type, 2)));
    } else if (m_current.tag == kDescriptorTag) {
        if (!good)
            return blockError(102, m_texts.text(u"ArcLogBlock102") + hex);
        m_current.descriptor = hex;
        // The descriptor holds four bytes per channel.
        m_current.channels = m_current.length / 4;
    } else {
        if (!good)
            return blockError(104, m_texts.text(u"ArcLogBlock104") + reply.reply);
        m_current.eventCode = *word(reply, 0) & 0xFF;
        m_current.eventText =
            m_current.eventCode >= kFirstTextEvent ? hex + QStringLiteral("0000") : QString();
        log(m_texts.text(u"ArcLogEvent").arg(m_current.eventCode));
    }
}

void ArchiveDownload::dataHeader()
{
    Current& current = m_current;
    const int recordSize = current.recordSize;
    if (requestWords(recordSize) == 0 || current.stepSeconds <= 0)
        return blockError(103,
                          m_texts.text(u"ArcLogBlock103").arg(recordSize).arg(current.stepSeconds));
    const qint64 records =
        current.size > kSizeOverhead ? (qint64(current.size) - kSizeOverhead) / recordSize : 0;
    const QDateTime end = current.start.addSecs(records * current.stepSeconds);
    // A file with no start time, or one that ends before from, is dropped as a block error and the
    // next file is read.
    if (!current.start.isValid() || end < m_result.from)
        return blockError(1031, m_texts.text(u"ArcLogOutside"));
    current.recordsLeft = records;
    current.file = DownloadedFile{};
    current.file.number = m_fileNumber;
    current.file.start = current.start;
    current.file.stepSeconds = current.stepSeconds;
    current.file.channels = current.channels;
    current.file.recordSize = current.recordSize;
    current.file.eventCode = current.eventCode;
    current.file.eventText = current.eventText;
    current.file.descriptor = current.descriptor;
    current.requests = 0;
    current.pastTo = false;
    // Only the first file that reaches this point is trimmed at its head; later files are read
    // from their start.
    const qint64 skip =
        m_firstUsedFile ? recordsToSkip(current.start, m_result.from, current.stepSeconds) : 0;
    m_firstUsedFile = false;
    if (skip > 0) {
        current.recordsLeft = std::max<qint64>(0, records - skip);
        // The kept file's start moves to its first kept record, so record times derived from it
        // stay right.
        current.file.start = current.start.addSecs(skip * current.stepSeconds);
        log(m_texts.text(u"ArcLogSkip")
                .arg(skip)
                .arg(ArchiveDownloadFiles::hex(skip * recordSize, 8)));
        // The skip count travels to skipRecords in m_current.length.
        m_current.length = static_cast<int>(skip); // carried to the skip step
        return void(m_phase = Phase::SkipRecords);
    }
    m_phase = Phase::DataRead;
}

void ArchiveDownload::skipRecords(comm::ModbusExchanges& exchanges)
{
    const QString& netAdress = m_request.device.NetAdress;
    const comm::TwoRegistersReply old = exchanges.ReadTwoRegisters(netAdress, kPositionLow);
    if (!old.values)
        return blockError(1, m_texts.text(u"ArcLogPosBit"));
    // The position is 32 bits, low word first.
    const quint32 oldPosition = (quint32((*old.values)[1]) << 16) | (*old.values)[0];
    log(m_texts.text(u"ArcLogOldPos")
            .arg(oldPosition)
            .arg(ArchiveDownloadFiles::hex(oldPosition, 8)));
    // The position moves past the skipped records: 100 + 5 records × 7 words gives 135.
    const quint32 position =
        oldPosition + static_cast<quint32>(m_current.length) * quint32(m_current.recordSize);
    const bool written =
        writeWithRetry(*m_bus, exchanges, kPositionLow, static_cast<quint16>(position & 0xFFFF)) &&
        writeWithRetry(*m_bus, exchanges, kPositionHigh, static_cast<quint16>(position >> 16));
    // The position is read back, and a mismatch or failed write is block error 1, so a write the
    // device ignored does not go unnoticed.
    const comm::TwoRegistersReply now = exchanges.ReadTwoRegisters(netAdress, kPositionLow);
    const quint32 newPosition =
        now.values ? (quint32((*now.values)[1]) << 16) | (*now.values)[0] : 0;
    if (!written || newPosition != position)
        return blockError(1, m_texts.text(u"ArcLogPosNotSet"));
    log(m_texts.text(u"ArcLogNewPos")
            .arg(newPosition)
            .arg(ArchiveDownloadFiles::hex(newPosition, 8))
            .arg(timeText(m_current.file.start)));
    m_phase = Phase::DataRead;
}

void ArchiveDownload::dataRead(comm::ModbusExchanges& exchanges)
{
    Current& current = m_current;
    const int words = requestWords(current.recordSize);
    const comm::BlockReply reply = readWindow(exchanges, words, true);
    const QString hex = reply.good() ? dataHex(reply, words) : QString();
    // A failed or short reply ends the data of this file.
    if (hex.size() != words * kHexPerWord) {
        // The end of the file, a silent device or an answer that makes no sense.
        return void(m_phase = Phase::DataEnd);
    }
    current.file.data += hex;
    m_totalBytes += 2 * words;
    ++current.requests;
    // The window holds whole records, so records() − 1 is the latest record read.
    const QDateTime last = current.file.recordTime(current.file.records() - 1);
    if (current.requests % kProgressEvery == 0)
        updateProgress();
    // Marking pastTo ends the whole download after this file is closed.
    if (last > m_result.to) {
        current.pastTo = true;
        m_phase = Phase::DataEnd;
    }
}

void ArchiveDownload::dataEnd(comm::ModbusExchanges& exchanges)
{
    Current& current = m_current;
    const QString& netAdress = m_request.device.NetAdress;
    const quint16 status = exchanges.ReadRegister(netAdress, 0, kStatus).valueOrNoValue();
    // At the end of a file or of the archive, the surplus register gives the words read past the
    // end, which are chopped: a surplus of 3 removes 12 hex characters.
    if (status == kEndOfFile || status == kEndOfArchive) {
        const comm::RegisterReply surplus = exchanges.ReadRegister(netAdress, 0, kSurplus);
        if (surplus.value)
            current.file.data.chop(qsizetype(*surplus.value) * kHexPerWord);
        log(status == kEndOfFile ? QStringLiteral("Ok") : m_texts.text(u"ArcLogEnd"));
    }
    // Never more records than the file holds, whatever the surplus count said, and whole
    // records only.
    const qint64 wholeRecords = std::min<qint64>(current.file.records(), current.recordsLeft);
    // Data holding 105 records with 100 left keeps 100.
    current.file.data.truncate(wholeRecords * current.recordSize * kHexPerWord);
    m_totalRecords += current.file.records();
    if (current.pastTo)
        log(m_texts.text(u"ArcLogPastTo") +
            timeText(current.file.recordTime(current.file.records() - 1)));
    m_result.files.push_back(current.file);
    current.eventCode = 0;
    current.eventText.clear();
    updateProgress();
    if (status == kEndOfArchive)
        m_result.endOfArchive = true;
    // The end of the archive or a record past `to` finishes the download; otherwise the next file
    // is read.
    m_phase = status == kEndOfArchive || current.pastTo ? Phase::Finish : Phase::NextFile;
}

void ArchiveDownload::skipBlock(comm::ModbusExchanges& exchanges)
{
    // Skips the block by its length in words (20 bytes gives 10), then ends the file as error 5
    // for data or 6 otherwise, with no extra line because blockHeader already logged the cause.
    writeWithRetry(*m_bus, exchanges, kSkip, static_cast<quint16>(m_current.length / 2));
    blockError(m_current.tag == kDataTag ? 5 : 6, QString());
}

void ArchiveDownload::nextFile(comm::ModbusExchanges& exchanges)
{
    // Once the device accepts the move, the next file's start and size are read. Otherwise a
    // status above end-of-file marks the end of the archive, and the download finishes either way.
    if (writeWithRetry(*m_bus, exchanges, kNextFile, 1))
        return void(m_phase = Phase::NextFileStart);
    const quint16 status =
        exchanges.ReadRegister(m_request.device.NetAdress, 0, kStatus).valueOrNoValue();
    if (status != core::kNoValueRaw && status > kEndOfFile) {
        log(m_texts.text(u"ArcLogEndFound"));
        m_result.endOfArchive = true;
    }
    m_phase = Phase::Finish;
}

void ArchiveDownload::finish()
{
    // The clock is valid only if start ran.
    m_result.elapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    if (m_request.listing) {
        log(m_texts.text(u"ArcLogDone"));
        if (m_current.pastTo && !m_result.files.empty()) {
            const DownloadedFile& last = m_result.files.back();
            log(m_texts.text(u"ArcLogPastEnd") + timeText(last.recordTime(last.records() - 1)));
        }
        if (m_result.endOfArchive)
            log(m_texts.text(u"ArcLogArcEnd"));
        // At least one second, so the rate never divides by zero; a 0.4 s run reports bytes per 1
        // s.
        const qint64 seconds = std::max<qint64>(1, m_result.elapsedMs / 1000);
        log(m_texts.text(u"ArcLogTime") +
            QTime(0, 0).addMSecs(int(m_result.elapsedMs)).toString(QStringLiteral("HH:mm:ss")));
        log(m_texts.text(u"ArcLogRate").arg(m_totalBytes).arg(m_totalBytes / seconds));
    }
    // Loading into a database needs no file: without a data folder the archive stays in
    // memory rather than landing in whatever folder is current.
    if (m_request.archivesFolder.isEmpty()) {
        m_finished.store(true);
        return;
    }
    QDir folder(m_request.archivesFolder);
    // mkpath(".") creates the folder and any missing parents, and succeeds when it already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        return stop(ArchiveDownloadEnd::NoArchivesFolder,
                    m_texts.text(u"No_DirCre") + QLatin1Char(' ') + m_request.archivesFolder);
    }
    const QString path = folder.filePath(
        ArchiveDownloadFiles::archiveName(m_request.device, m_result.from, m_request.format));
    const core::FileResult saved = core::TextCodec::writeLines(
        path, ArchiveDownloadFiles::textArchive(m_result.deviceLines, m_result.files));
    if (saved.ok)
        m_result.archivePath = path;
    else
        m_result.messages << saved.error;
    if (m_request.listing) {
        const QString logPath = folder.filePath(ArchiveDownloadFiles::logName(m_request.device));
        // The log file is attempted even when the archive failed to save.
        if (core::TextCodec::writeLines(logPath, m_result.listing).ok)
            m_result.logPath = logPath;
    }
    // An earlier end such as Aborted is replaced only when saving failed.
    if (!saved.ok)
        m_result.end = ArchiveDownloadEnd::SaveFailed;
    m_finished.store(true);
}

// Standalone: builds a one-device table and reads the archive-kind register, returning an empty
// optional when that yields no value.
std::optional<quint16> ArchiveDownload::archiveType(comm::Bus& bus,
                                                    const core::DeviceRecord& device)
{
    const core::DeviceTable one = core::DeviceTable::of(device);
    comm::ModbusExchanges exchanges(bus, one);
    return exchanges.ReadRegister(device.NetAdress, 0, Registers::kArchiveKind).value;
}

bool ArchiveDownload::portReady(comm::Bus& bus)
{
    return comm::useLinkOf(bus, m_request.device);
}

// The file ends here; the download goes on with the next one.
void ArchiveDownload::blockError(int number, const QString& text)
{
    // An empty text, as skipBlock passes, writes no log line.
    if (!text.isEmpty())
        log(m_texts.text(u"ArcLogError").arg(number).arg(text));
    m_current.eventCode = 0;
    m_current.eventText.clear();
    m_phase = Phase::NextFile;
}

// Ends at once without going through finish, so nothing is written to disk.
void ArchiveDownload::stop(ArchiveDownloadEnd end, const QString& message)
{
    m_result.end = end;
    if (!message.isEmpty()) {
        m_result.messages << message;
        log(message);
    }
    m_result.elapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    m_finished.store(true);
}

void ArchiveDownload::log(const QString& line)
{
    // Without listing, log lines are not kept at all.
    if (!m_request.listing)
        return;
    m_result.listing << line;
    // m_result.listing feeds the saved log; the second copy is what takeListing hands to other
    // threads, so only it needs the mutex.
    const std::lock_guard lock(m_progressMutex);
    m_listingNotTaken << line;
}

QString ArchiveDownload::timeText(const QDateTime& time) const
{
    // An invalid time is shown as "?".
    return time.isValid() ? m_request.format.formatDateTime(time) : QStringLiteral("?");
}

void ArchiveDownload::updateProgress()
{
    const DownloadedFile& file = m_current.file;
    // The max keeps an empty file at record 0 instead of −1.
    const QDateTime last = file.recordTime(std::max(0, file.records() - 1));
    const std::lock_guard lock(m_progressMutex);
    // The value is seconds since from, never negative, matching the maximum set in findFirst.
    m_progress.value = std::max<qint64>(0, m_result.from.secsTo(last));
    m_progress.label = m_texts.text(u"ArcProgress")
                           .arg(file.number)
                           .arg(timeText(last))
                           .arg(file.records())
                           .arg(m_totalRecords + file.records());
}

bool ArchiveDownload::writeWithRetry(comm::Bus& bus, comm::ModbusExchanges& exchanges, int reg,
                                     quint16 value, std::optional<std::chrono::milliseconds> pause)
{
    const QString& netAdress = m_request.device.NetAdress;
    // At most two attempts, with a pause only between them and only when one is given.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const comm::WriteReply reply = exchanges.WriteRegister(netAdress, 0, reg, value);
        if (reply.written && !reply.exception)
            return true;
        if (attempt == 0 && pause)
            bus.pause(*pause);
    }
    return false;
}

// A start time is read again once, 10 ms later, when it failed or makes no date.
std::optional<QDateTime> ArchiveDownload::readTime(comm::Bus& bus, comm::ModbusExchanges& exchanges)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const comm::DateTimeReply reply =
            exchanges.ReadDateTime(m_request.device.NetAdress, kFileStart);
        // A reply whose date is invalid counts as a failed read.
        if (reply.dateTime && reply.dateTime->isValid())
            return reply.dateTime;
        if (attempt == 0)
            bus.pause(kRetryPause);
    }
    return std::nullopt;
}

// The size is read again once when it failed or is 0.
std::optional<quint32> ArchiveDownload::readSize(comm::Bus& bus, comm::ModbusExchanges& exchanges)
{
    std::optional<quint32> size;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const comm::TwoRegistersReply reply =
            exchanges.ReadTwoRegisters(m_request.device.NetAdress, kFileSize);
        if (reply.values)
            size = (quint32((*reply.values)[1]) << 16) | (*reply.values)[0];
        // A size of 0 is read again. After two tries the last value read, possibly 0, is returned,
        // or an empty optional if neither read answered.
        if (size && *size > 0)
            return size;
        if (attempt == 0)
            bus.pause(kRetryPause);
    }
    return size;
}

comm::BlockReply ArchiveDownload::readWindow(comm::ModbusExchanges& exchanges, int words,
                                             bool retry)
{
    comm::BlockReply reply = exchanges.ReadRegisters(m_request.device.NetAdress, kWindow, words);
    // An exception is the device's answer (past the file end); only a lost exchange is
    // asked again.
    if (retry && !reply.good() && reply.status != ExchangeStatus::Exception)
        reply = exchanges.ReadRegisters(m_request.device.NetAdress, kWindow, words);
    return reply;
}

} // namespace vostrand::archives
