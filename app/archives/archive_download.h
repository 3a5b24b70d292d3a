#pragma once

#include "archives/archive_request.h"
#include "comm/exchange_results.h"
#include "core/device_table.h"
#include "core/text_table.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include <QElapsedTimer>

namespace vostrand::comm {
class Bus;
class BusJob;
class ModbusExchanges;
} // namespace vostrand::comm

namespace vostrand::archives {

// Where a download stands, for the dialog's gauge and label.
struct ArchiveDownloadProgress
{
    qint64 maximum = 0; // seconds of the interval, with 5 % to spare
    qint64 value = 0;   // seconds from "от" to the record read last
    QString label;      // "Файл 2 - 01.03.2026 10:05:00 - Записей 30 (95)"
};

// Reads the archive files of one device for an interval through the archive registers and
// keeps them as a text archive: finds the first file, asks for the first record at or after
// "от", streams each file's blocks through the data window and moves on file by file until
// "до", the end of the archive or "Прервать". Block errors end their file, not the download.
//
// Runs on the Bus thread one exchange a step (a single retry goes with its exchange), so
// that polling passes run in between and an abort takes effect after the exchange in flight.
class ArchiveDownload
{
public:
    static constexpr int kWindow = 0x0090;
    static constexpr int kWindowSize = 127;
    static constexpr int kFileSize = 0x0112;
    static constexpr int kFileStart = 0x0114;
    static constexpr int kSurplus = 0x011F;
    static constexpr int kNextFile = 0x0120;
    static constexpr int kFindFirst = 0x0121;
    static constexpr int kFirstFile = 0x0123;
    static constexpr int kSkip = 0x0124;
    static constexpr int kPositionLow = 0x0125;
    static constexpr int kPositionHigh = 0x0126;
    static constexpr int kStartStream = 0x012A;
    static constexpr int kStatus = 0x012B;
    static constexpr int kIntervalStart = 0x0146;
    static constexpr int kMaxChannels = 64;
    static constexpr int kSizeOverhead = 8; // words of a file size that hold no records
    static constexpr int kProgressEvery = 15;

    ArchiveDownload(ArchiveRequest request, core::TextTable texts = {});

    // Whole records of `recordSize` words that fit one read of the window, in words; 0 when
    // not even one fits.
    static int requestWords(int recordSize);
    // Records to pass over in the first file so that it starts at most one step before
    // `from`.
    static qint64 recordsToSkip(const QDateTime& fileStart, const QDateTime& from, int stepSeconds);

    // The archive kind (core::IdentificationRegisters::kArchiveKind): a file archive, the only
    // kind this download reads, is $F001.
    static constexpr quint16 kFileArchive = 0xF001;
    // A database load reads up to this long past now.
    static constexpr qint64 kDatabaseReachSeconds = 3600;
    // Bus thread, on the device's line: its archive kind; null when it does not answer.
    static std::optional<quint16> archiveType(comm::Bus& bus, const core::DeviceRecord& device);

    // A Long Bus job that steps this download until it is done.
    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<ArchiveDownload> self);

    // Bus thread: the next exchange; false once the download has finished.
    bool step(comm::Bus& bus);
    // Bus thread: every step at once (the headless program, tests).
    const ArchiveDownloadResult& run(comm::Bus& bus);

    // Any thread: "Прервать". The download stops after the exchange in flight and keeps
    // what it read.
    void abort() { m_abort.store(true); }
    bool finished() const { return m_finished.load(); }
    // After finished().
    const ArchiveDownloadResult& result() const { return m_result; }
    ArchiveDownloadProgress progress() const;
    // Any thread: the listing lines written since the last call, for the dialog to show
    // while the download runs.
    QStringList takeListing();
    const ArchiveRequest& request() const { return m_request; }

private:
    enum class Phase
    {
        Start,
        FirstFile,
        ArchiveStart,
        ArchiveSize,
        ListFiles,
        WriteFrom,
        ChannelCount,
        Identification,
        FindFirst,
        FileStart,
        FileSize,
        StartStream,
        BlockHeader,
        BlockBody,
        SkipRecords,
        DataRead,
        DataEnd,
        SkipBlock,
        NextFile,
        NextFileStart,
        NextFileSize,
        Finish,
    };

    // The file being streamed.
    struct Current
    {
        QDateTime start;
        quint32 size = 0; // words
        int stepSeconds = 0;
        int recordSize = 0;
        int type = 0;
        int channels = 0;
        QString descriptor;
        int eventCode = 0;
        QString eventText;
        int tag = 0;
        int length = 0;
        qint64 recordsLeft = 0; // what the file holds from the first record kept
        DownloadedFile file;
        int requests = 0;
        bool pastTo = false;
    };

    void runPhase(comm::Bus& bus, comm::ModbusExchanges& exchanges);
    void start();
    void firstFile(comm::Bus& bus, comm::ModbusExchanges& exchanges);
    void archiveStart(comm::Bus& bus, comm::ModbusExchanges& exchanges);
    void archiveSize(comm::Bus& bus, comm::ModbusExchanges& exchanges);
    void listFiles(comm::Bus& bus, comm::ModbusExchanges& exchanges);
    void writeFrom(comm::ModbusExchanges& exchanges);
    void channelCount(comm::ModbusExchanges& exchanges);
    void identification(comm::ModbusExchanges& exchanges);
    void findFirst(comm::ModbusExchanges& exchanges);
    void fileStart(comm::Bus& bus, comm::ModbusExchanges& exchanges, Phase next);
    void fileSize(comm::Bus& bus, comm::ModbusExchanges& exchanges, Phase next);
    void startStream(comm::ModbusExchanges& exchanges);
    void blockHeader(comm::ModbusExchanges& exchanges);
    void blockBody(comm::ModbusExchanges& exchanges);
    void dataHeader();
    void skipRecords(comm::ModbusExchanges& exchanges);
    void dataRead(comm::ModbusExchanges& exchanges);
    void dataEnd(comm::ModbusExchanges& exchanges);
    void skipBlock(comm::ModbusExchanges& exchanges);
    void nextFile(comm::ModbusExchanges& exchanges);
    void finish();

    bool portReady(comm::Bus& bus);
    void blockError(int number, const QString& text);
    void stop(ArchiveDownloadEnd end, const QString& message = {});
    void log(const QString& line);
    QString timeText(const QDateTime& time) const;
    void updateProgress();
    bool writeWithRetry(comm::Bus& bus, comm::ModbusExchanges& exchanges, int reg, quint16 value,
                        std::optional<std::chrono::milliseconds> pause = std::nullopt);
    std::optional<QDateTime> readTime(comm::Bus& bus, comm::ModbusExchanges& exchanges);
    std::optional<quint32> readSize(comm::Bus& bus, comm::ModbusExchanges& exchanges);
    comm::BlockReply readWindow(comm::ModbusExchanges& exchanges, int words, bool retry);

    const ArchiveRequest m_request;
    const core::TextTable m_texts;
    core::DeviceTable m_devices; // the one device, for the exchanges' routes
    comm::Bus* m_bus = nullptr;  // during a step only
    Phase m_phase = Phase::Start;
    ArchiveDownloadResult m_result;
    Current m_current;
    QDateTime m_archiveStart;
    int m_fileNumber = 0; // K
    int m_listed = 0;     // files counted by the file list
    qint64 m_listedBytes = 0;
    QDateTime m_lastListed;
    bool m_firstUsedFile = true; // the skip applies to the first file used only
    int m_channelTries = 0;
    qint64 m_totalRecords = 0;
    qint64 m_totalBytes = 0;
    QElapsedTimer m_clock;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_progressMutex;
    ArchiveDownloadProgress m_progress;
    QStringList m_listingNotTaken; // under m_progressMutex
};

} // namespace vostrand::archives
