#include "recorders/data_file_loader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include <QFile>

namespace vostrand::recorders {

namespace {

constexpr qint64 kChunk = 8 * 1024 * 1024;
// The first read is short: its lines are drawn while the rest is read.
constexpr qint64 kHeadChunk = 1024 * 1024;
// Fewer lines than this are scanned on the calling thread alone.
constexpr qint64 kLinesPerThread = 16384;
constexpr qint64 kBatch = 4096;
// A buffer is split and scanned in parts of this size, taken in turn by the threads.
constexpr qsizetype kPartBytes = 4 * 1024 * 1024;
// The rest of a file after its first block is read by two threads from this size on.
constexpr qint64 kParallelRead = 32 * 1024 * 1024;

struct LineScan
{
    int groups = 0;
    int kind = 1;
};

constexpr int kHighestKind = 3;

// How many times `mark` occurs, eight bytes at a time: a line holds a group mark every few
// dozen bytes, too often for a search per mark to pay.
int countOf(const char* data, qsizetype size, char mark)
{
    constexpr quint64 kLow7 = 0x7F7F'7F7F'7F7F'7F7FULL;
    constexpr quint64 kOnes = 0x0101'0101'0101'0101ULL;
    const quint64 pattern = kOnes * static_cast<unsigned char>(mark);
    int count = 0;
    qsizetype at = 0;
    for (; at + 8 <= size; at += 8) {
        quint64 word = 0;
        std::memcpy(&word, data + at, sizeof word);
        const quint64 x = word ^ pattern;
        // A 1 in each byte that is zero in x, and in no other; the product sums them into the
        // top byte.
        const quint64 zero = (~(((x & kLow7) + kLow7) | x | kLow7)) >> 7;
        count += static_cast<int>((zero * kOnes) >> 56);
    }
    for (; at < size; ++at)
        count += data[at] == mark ? 1 : 0;
    return count;
}

// The groups of one line and the highest value kind among them: a group is '^', the
// address, and up to three values before the next '^' or the end of the line. Once the
// highest kind is known, only the groups are counted.
LineScan scanLine(const char* data, qsizetype size, int knownKind)
{
    LineScan scan;
    scan.kind = knownKind;
    if (knownKind == kHighestKind) {
        scan.groups = countOf(data, size, '^');
        return scan;
    }
    const char* const end = data + size;
    const char* at =
        static_cast<const char*>(std::memchr(data, '^', static_cast<std::size_t>(size)));
    while (at) {
        ++scan.groups;
        const char* next = static_cast<const char*>(
            std::memchr(at + 1, '^', static_cast<std::size_t>(end - at - 1)));
        if (scan.kind == kHighestKind) {
            at = next;
            continue;
        }
        const char* groupEnd = next ? next : end;
        // Tokens after '^': the address is the first.
        int tokens = 0;
        bool inToken = false;
        for (const char* p = at + 1; p < groupEnd && tokens <= 3; ++p) {
            const bool blank = *p == ' ';
            if (!blank && !inToken)
                ++tokens;
            inToken = !blank;
        }
        if (tokens >= 4)
            scan.kind = kHighestKind;
        else if (tokens == 3 && scan.kind < 2)
            scan.kind = 2;
        at = next;
    }
    return scan;
}

struct RangeSummary
{
    int kind = 1;
    int groups = 0;
    qint64 line = -1;
};

void summariseRange(const DataLines& lines, qint64 first, qint64 last, const std::stop_token& stop,
                    std::atomic<qint64>* done, RangeSummary& out)
{
    qint64 bytes = 0;
    for (qint64 i = first; i < last; ++i) {
        const QByteArray& line = lines[static_cast<std::size_t>(i)];
        const LineScan scan = scanLine(line.constData(), line.size(), out.kind);
        out.kind = std::max(out.kind, scan.kind);
        if (out.line < 0 || scan.groups > out.groups) {
            out.line = i;
            out.groups = scan.groups;
        }
        bytes += line.size() + 1;
        if ((i - first) % kBatch == kBatch - 1) {
            if (done)
                done->fetch_add(bytes, std::memory_order_relaxed);
            bytes = 0;
            if (stop.stop_requested())
                return;
        }
    }
    if (done)
        done->fetch_add(bytes, std::memory_order_relaxed);
}

// Adds a part's summary; parts come in line order, and a later part is the reference only with
// more groups. `offset`: the part's first line in the whole.
void addPart(DataFileSummary& summary, const RangeSummary& part, qint64 offset)
{
    summary.highestKind = std::max(summary.highestKind, part.kind);
    if (part.line >= 0 && (summary.referenceLine < 0 || part.groups > summary.referenceGroups)) {
        summary.referenceLine = offset + part.line;
        summary.referenceGroups = part.groups;
    }
}

// Where the part nearest `at` starts: after the first line feed at or after at - 1, so that
// every part starts a line (a line feed always ends one); `size` when none is left.
qsizetype partStart(const char* data, qsizetype size, qsizetype at)
{
    const void* lf = std::memchr(data + at - 1, '\n', static_cast<std::size_t>(size - at + 1));
    return lf ? static_cast<const char*>(lf) - data + 1 : size;
}

// The lines of data[begin, end): ends at CR LF, LF or a lone CR; the last needs no end.
void splitRange(const char* data, qsizetype begin, qsizetype end, DataLines& lines)
{
    // Room for about as many lines as the start of the range promises, so that a big range's
    // list is not copied over and over while it grows.
    constexpr qsizetype kSample = 64 * 1024;
    const qsizetype size = end - begin;
    const qsizetype sample = std::min(size, kSample);
    if (const int sampled = countOf(data + begin, sample, '\n'); sampled > 0 && sample < size)
        lines.reserve(static_cast<std::size_t>(size / sample * sampled * 11 / 10));
    qsizetype start = begin;
    qsizetype i = begin;
    while (i < end) {
        const void* found = std::memchr(data + i, '\n', static_cast<std::size_t>(end - i));
        const qsizetype lf = found ? static_cast<const char*>(found) - data : end;
        // A lone CR inside the stretch ends a line too.
        const void* cr = std::memchr(data + i, '\r', static_cast<std::size_t>(lf - i));
        if (cr) {
            const qsizetype at = static_cast<const char*>(cr) - data;
            lines.push_back(QByteArray::fromRawData(data + start, at - start));
            i = (at + 1 < end && data[at + 1] == '\n') ? at + 2 : at + 1;
            start = i;
            continue;
        }
        if (lf >= end)
            break;
        lines.push_back(QByteArray::fromRawData(data + start, lf - start));
        i = lf + 1;
        start = i;
    }
    if (start < end)
        lines.push_back(QByteArray::fromRawData(data + start, end - start));
}

} // namespace

DataFileLoader::DataFileLoader(QString fileName, qsizetype partBytes)
    : m_fileName(std::move(fileName))
    , m_partBytes(partBytes)
    , m_result(core::FileResult::success(m_fileName))
{}

DataLines DataFileLoader::splitLines(const QByteArray& bytes, qsizetype partBytes)
{
    return split(bytes, partBytes, false, {}, nullptr).lines;
}

DataFileLoader::Split DataFileLoader::split(const QByteArray& bytes, qsizetype partBytes, bool scan,
                                            const std::stop_token& stop, std::atomic<qint64>* done)
{
    const char* const data = bytes.constData();
    const qsizetype size = bytes.size();
    const qsizetype step = partBytes > 0 ? partBytes : kPartBytes;
    std::vector<qsizetype> starts{0};
    for (qsizetype at = step; at < size;) {
        const qsizetype start = partStart(data, size, at);
        if (start >= size)
            break;
        starts.push_back(start);
        at = start + step;
    }
    starts.push_back(size);

    struct Part
    {
        DataLines lines;
        RangeSummary summary;
    };
    const std::size_t count = starts.size() - 1;
    std::vector<Part> parts(count);
    std::atomic<std::size_t> next{0};
    // Parts are taken one at a time: a thread that the machine holds back takes fewer.
    const auto work = [&] {
        for (std::size_t k = next++; k < count && !stop.stop_requested(); k = next++) {
            Part& part = parts[k];
            splitRange(data, starts[k], starts[k + 1], part.lines);
            if (scan)
                summariseRange(part.lines, 0, static_cast<qint64>(part.lines.size()), stop, done,
                               part.summary);
        }
    };
    {
        const std::size_t threads =
            std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
    }

    Split made;
    std::size_t total = 0;
    for (const Part& part : parts)
        total += part.lines.size();
    made.lines.reserve(total);
    for (Part& part : parts) {
        addPart(made.summary, part.summary, static_cast<qint64>(made.lines.size()));
        made.lines.insert(made.lines.end(), std::make_move_iterator(part.lines.begin()),
                          std::make_move_iterator(part.lines.end()));
        part.lines = {};
    }
    made.summary.lines = static_cast<qint64>(made.lines.size());
    return made;
}

DataFileSummary DataFileLoader::summarise(const DataLines& lines, const std::stop_token& stop,
                                          std::atomic<qint64>* done)
{
    const auto total = static_cast<qint64>(lines.size());
    const qint64 threads = std::clamp<qint64>(total / kLinesPerThread, 1,
                                              std::max(1u, std::thread::hardware_concurrency()));
    const qint64 chunk = (total + threads - 1) / threads;
    std::vector<RangeSummary> parts(static_cast<std::size_t>(threads));
    {
        std::vector<std::jthread> helpers;
        for (qint64 t = 1; t < threads; ++t) {
            const qint64 first = t * chunk;
            const qint64 last = std::min(total, first + chunk);
            helpers.emplace_back([&lines, first, last, &stop, done, &parts, t] {
                summariseRange(lines, first, last, stop, done, parts[static_cast<std::size_t>(t)]);
            });
        }
        summariseRange(lines, 0, std::min(total, chunk), stop, done, parts[0]);
    }
    DataFileSummary summary;
    summary.lines = total;
    for (const RangeSummary& part : parts)
        addPart(summary, part, 0); // their lines count from the first of all
    return summary;
}

DataFileLoader::Scanned DataFileLoader::scanned(QByteArray bytes, qsizetype partBytes,
                                                const std::stop_token& stop,
                                                std::atomic<qint64>* done)
{
    auto owned = std::make_shared<QByteArray>(std::move(bytes));
    Split made = split(*owned, partBytes, true, stop, done);
    return {owning(std::move(owned), std::move(made.lines)), made.summary};
}

bool DataFileLoader::readSpan(QFile& file, qint64 from, qint64 to, char* into,
                              const std::stop_token& stop, bool& shortRead, QString& error)
{
    for (qint64 at = from; at < to;) {
        if (stop.stop_requested())
            return false;
        const qint64 n = file.read(into + at, std::min(kChunk, to - at));
        if (n < 0) {
            error = file.errorString();
            return false;
        }
        if (n == 0) {
            shortRead = true;
            return true;
        }
        at += n;
        m_done.fetch_add(n, std::memory_order_relaxed);
    }
    return true;
}

bool DataFileLoader::readHalves(QFile& file, qint64 from, char* into, const std::stop_token& stop)
{
    // Copying from the system's cache into fresh pages costs more than the copy itself: two
    // threads take half each.
    const qint64 size = file.size();
    const qint64 middle = from + (size - from) / 2;
    bool shortFirst = false;
    bool shortSecond = false;
    QString errorFirst;
    QString errorSecond;
    bool second = false;
    {
        std::jthread helper([&] {
            QFile other(m_fileName);
            if (!other.open(QIODevice::ReadOnly) || !other.seek(middle)) {
                errorSecond = other.errorString();
                return;
            }
            second = readSpan(other, middle, size, into, stop, shortSecond, errorSecond);
        });
        const bool first = readSpan(file, from, middle, into, stop, shortFirst, errorFirst);
        helper.join();
        second = second && first;
    }
    if (!errorFirst.isEmpty() || !errorSecond.isEmpty()) {
        m_result =
            core::FileResult::failure(m_fileName, errorFirst.isEmpty() ? errorSecond : errorFirst);
        return false;
    }
    return second && !shortFirst && !shortSecond && file.seek(size);
}

bool DataFileLoader::read(const std::stop_token& stop, QByteArray& bytes, const HeadReady& head)
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_result = core::FileResult::failure(m_fileName, file.errorString());
        return false;
    }
    const qint64 size = file.size();
    m_total.store(2 * std::max<qint64>(size, 1), std::memory_order_relaxed);
    bytes.resize(size);
    qint64 got = 0;
    bool halves = size >= kParallelRead;
    bool headTold = false;
    while (true) {
        if (stop.stop_requested())
            return false;
        if (halves && got > 0) {
            halves = false;
            if (readHalves(file, got, bytes.data(), stop)) {
                got = size;
            } else {
                if (stop.stop_requested() || !m_result.ok)
                    return false;
                // The file changed its length meanwhile: read it again as it is now.
                if (!file.seek(0)) {
                    m_result = core::FileResult::failure(m_fileName, file.errorString());
                    return false;
                }
                m_done.store(0, std::memory_order_relaxed);
                got = 0;
            }
        }
        if (got == bytes.size()) // a file that grows while it is read
            bytes.resize(got + kChunk);
        const qint64 wanted = std::min<qint64>(got == 0 ? kHeadChunk : kChunk, bytes.size() - got);
        const qint64 n = file.read(bytes.data() + got, wanted);
        if (n < 0) {
            m_result = core::FileResult::failure(m_fileName, file.errorString());
            return false;
        }
        if (n == 0)
            break;
        const bool first = got == 0;
        got += n;
        m_done.fetch_add(n, std::memory_order_relaxed);
        if (first && head && !headTold && got < size) {
            headTold = true;
            // Up to the last line end of the block: a cut line would show a wrong point.
            const qsizetype end = QByteArrayView(bytes.constData(), got).lastIndexOf('\n');
            if (end > 0) {
                Scanned block =
                    scanned(QByteArray(bytes.constData(), end + 1), m_partBytes, stop, nullptr);
                head(std::move(block.lines), block.summary);
            }
        }
    }
    bytes.resize(got);
    m_total.store(2 * std::max<qint64>(got, 1), std::memory_order_relaxed);
    return true;
}

DataFileLoader::Outcome DataFileLoader::run(std::stop_token stop, const HeadReady& head)
{
    QByteArray bytes;
    try {
        if (!read(stop, bytes, head))
            return stop.stop_requested() ? Outcome::Cancelled : Outcome::Failed;
        m_done.store(m_total.load() / 2, std::memory_order_relaxed);
        Scanned whole = scanned(std::move(bytes), m_partBytes, stop, &m_done);
        m_summary = whole.summary;
        m_lines = std::move(whole.lines);
    } catch (const std::bad_alloc&) {
        m_lines.reset();
        m_result = core::FileResult::failure(m_fileName, QStringLiteral("is too large for the "
                                                                        "memory available"));
        return Outcome::Failed;
    }
    if (stop.stop_requested()) {
        m_lines.reset();
        return Outcome::Cancelled;
    }
    m_done.store(m_total.load(), std::memory_order_relaxed);
    return Outcome::Loaded;
}

std::shared_ptr<const DataLines> DataFileLoader::owning(std::shared_ptr<QByteArray> bytes,
                                                        DataLines lines)
{
    auto* made = new DataLines(std::move(lines));
    // The lines are views into the buffer: it lives as long as they do.
    return std::shared_ptr<const DataLines>(made, [bytes](const DataLines* gone) { delete gone; });
}

} // namespace vostrand::recorders
