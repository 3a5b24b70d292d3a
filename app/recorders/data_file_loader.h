#pragma once

#include "core/text_codec.h"
#include "recorders/recorder_fill.h"

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vostrand::recorders {

// What a data file's lines tell before any row is made for them.
struct DataFileSummary
{
    qint64 lines = 0;
    // 1: only measured values; 2: some group has a setpoint value; 3: some group has a power
    // value (the second and the third value after a group's address).
    int highestKind = 1;
    // The first line with the most '^' groups; -1 without lines.
    qint64 referenceLine = -1;
    int referenceGroups = 0;
};

// Reads a data table file whole for a file view, off the application's thread: the bytes in
// one buffer, the lines as views into it (the buffer goes when the last holder of the lines
// lets them go), and a scan of every line for its groups and value kinds, in parallel. The
// file is only read, never changed; progress can be read from any thread and a stop request
// ends the work within a few megabytes.
class DataFileLoader
{
public:
    enum class Outcome
    {
        Loaded,
        Cancelled,
        Failed,
    };

    // The whole lines of a file's first block, with their summary, while the rest is read
    // (on the reading thread).
    using HeadReady =
        std::function<void(std::shared_ptr<const DataLines> lines, DataFileSummary summary)>;

    // `partBytes`: the size of the parts the buffer is split and scanned in (0: the usual;
    // tests make it small so that every join of parts is crossed).
    explicit DataFileLoader(QString fileName, qsizetype partBytes = 0);

    // `head`, when given, hears of the whole lines of the first megabyte of a larger file.
    Outcome run(std::stop_token stop = {}, const HeadReady& head = {});

    // Any thread: work done so far out of workTotal() (bytes read, then bytes scanned).
    qint64 workDone() const { return m_done.load(std::memory_order_relaxed); }
    qint64 workTotal() const { return m_total.load(std::memory_order_relaxed); }

    const QString& fileName() const { return m_fileName; }
    const core::FileResult& result() const { return m_result; }
    const DataFileSummary& summary() const { return m_summary; }
    std::shared_ptr<const DataLines> lines() const { return m_lines; }

    // The summary of lines already split (tests, other readers of record lines).
    static DataFileSummary summarise(const DataLines& lines, const std::stop_token& stop = {},
                                     std::atomic<qint64>* done = nullptr);
    // Splits at CR LF, LF or a lone CR; the last line needs no end. The views point into
    // `bytes`, which must outlive them. A large buffer is split in parts of about `partBytes`
    // (0: the usual size) in parallel, each starting after a line feed.
    static DataLines splitLines(const QByteArray& bytes, qsizetype partBytes = 0);

private:
    struct Split
    {
        DataLines lines;
        DataFileSummary summary;
    };
    // The lines and, with `scan`, their summary, in one pass over each part while it is in
    // the cache.
    static Split split(const QByteArray& bytes, qsizetype partBytes, bool scan,
                       const std::stop_token& stop, std::atomic<qint64>* done);
    struct Scanned
    {
        std::shared_ptr<const DataLines> lines; // keep `bytes` alive
        DataFileSummary summary;
    };
    // The lines of `bytes` with their summary, in one pass; the lines own the bytes.
    static Scanned scanned(QByteArray bytes, qsizetype partBytes, const std::stop_token& stop,
                           std::atomic<qint64>* done);
    // bytes[from, to) of the open `file` in blocks; false on an error (m_result tells) or a
    // stop, `shortRead` set when the file ended before `to`.
    bool readSpan(QFile& file, qint64 from, qint64 to, char* into, const std::stop_token& stop,
                  bool& shortRead, QString& error);
    // The rest of the file from `from` into `into`, two halves at once; false when it failed
    // (m_result tells), stopped, or the file's length changed.
    bool readHalves(QFile& file, qint64 from, char* into, const std::stop_token& stop);
    static std::shared_ptr<const DataLines> owning(std::shared_ptr<QByteArray> bytes,
                                                   DataLines lines);
    bool read(const std::stop_token& stop, QByteArray& bytes, const HeadReady& head);

    QString m_fileName;
    qsizetype m_partBytes = 0;
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    core::FileResult m_result;
    DataFileSummary m_summary;
    std::shared_ptr<const DataLines> m_lines;
};

} // namespace vostrand::recorders
