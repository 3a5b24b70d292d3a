#include "recorders/recorder_fill.h"

#include <algorithm>
#include <barrier>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

namespace vostrand::recorders {

namespace {

constexpr double kMinutesPerDay = 1440.0;
// Lines between looks at the stop request and updates of the progress count.
constexpr qint64 kBatch = 1024;
// Lines a thread reads as one part: fewer than this are read on the calling thread alone.
constexpr qint64 kLinesPerPart = 16384;
// Lines read into a small line-by-line buffer before they go to the columns in runs, and
// taken back from the columns the same way while they are placed: a column is some megabytes
// from the next, so the rows of one line would share their cache sets.
constexpr qint64 kTile = 256;
// Fewer values than this have their gaps decided on the calling thread alone.
constexpr qint64 kValuesPerThread = 64 * 1024;
// At most this many rows have their gaps decided together over one stretch of lines.
constexpr int kRowsTogether = 8;

// The first point of every series is a null point, so a data file asks at its first gap and
// the database at its second.
int questionAtNullRun(LinesSource source)
{
    return source == LinesSource::Database ? 3 : 2;
}

std::size_t at(qint64 index)
{
    return static_cast<std::size_t>(index);
}

} // namespace

RecorderFill::RecorderFill(FillRequest request, std::shared_ptr<const DataLines> lines)
    : m_request(std::move(request))
    , m_lines(lines ? std::move(lines) : std::make_shared<const DataLines>())
    , m_totalLines(static_cast<qint64>(m_lines->size()))
    , m_parser(m_request.rows, m_request.regional)
    , m_gapDays(std::max(m_request.gapMinutes, 1) / kMinutesPerDay)
{
    const std::size_t rows = m_request.rows.size();
    m_result.store.setSeriesCount(static_cast<int>(rows));
    m_result.previousTimes.assign(rows, 0.0);
    m_nullRun.assign(rows, 0);
}

qint64 RecorderFill::progressStep(qint64 lines)
{
    if (lines < 2)
        return 1;
    return std::max<qint64>(1, 5 * static_cast<qint64>(std::floor(std::sqrt(double(lines)))));
}

std::vector<RecordLineParser::Target> RecorderFill::targetsOf(const std::vector<RecorderRow>& rows)
{
    std::vector<RecordLineParser::Target> targets;
    targets.reserve(rows.size());
    for (const RecorderRow& row : rows)
        targets.push_back({row.address, row.kind()});
    return targets;
}

RecorderFill::Step RecorderFill::run(std::stop_token stop)
{
    m_question.reset();
    if (!m_isParsed) {
        if (!m_lines)
            return Step::Cancelled; // read once already and stopped: nothing left to read
        const bool parsed = parse(stop);
        m_lines.reset();
        if (!parsed)
            return Step::Cancelled;
        order();
        m_isParsed = true;
    }
    return place(stop);
}

void RecorderFill::answer(bool doubleTheGap)
{
    if (!m_question)
        return;
    if (doubleTheGap)
        m_gapDays = 2.0 * m_question->intervalMinutes / kMinutesPerDay;
    else
        m_asking = false; // one answer per fill is enough
    m_question.reset();
}

bool RecorderFill::parse(const std::stop_token& stop)
{
    const qint64 total = totalLines();
    const std::size_t rows = m_request.rows.size();
    m_parsed.x.assign(at(total), std::numeric_limits<double>::quiet_NaN());
    m_parsed.columns.assign(rows, {});
    if (m_request.fileView)
        m_parsed.events.assign(at(total), std::nullopt);
    m_result.spectrum =
        m_request.fileView && total > 0 && RecordLineParser::isSpectrumHeader((*m_lines)[0]);

    const qint64 part = m_request.linesPerPart > 0 ? m_request.linesPerPart : kLinesPerPart;
    const qint64 parts = (total + part - 1) / part;
    const qint64 threads =
        std::clamp<qint64>(parts, 1, std::max(1u, std::thread::hardware_concurrency()));
    // Each thread sizes its share of the columns, so that their pages are taken in parallel;
    // no line is read before every column has its size. Parts are then taken in turn, so that
    // a thread the machine holds back takes fewer.
    std::barrier sized(static_cast<std::ptrdiff_t>(threads));
    std::atomic<qint64> next{0};
    const auto work = [this, threads, part, parts, total, rows, &sized, &next, &stop](qint64 t) {
        for (auto row = static_cast<std::size_t>(t); row < rows;
             row += static_cast<std::size_t>(threads))
            m_parsed.columns[row].resize(at(total));
        sized.arrive_and_wait();
        for (qint64 k = next++; k < parts && !stop.stop_requested(); k = next++)
            parseRange(k * part, std::min(total, (k + 1) * part), stop);
    };
    {
        std::vector<std::jthread> helpers;
        for (qint64 t = 1; t < threads; ++t)
            helpers.emplace_back(work, t);
        work(0);
    } // the helpers join here
    return !stop.stop_requested();
}

void RecorderFill::parseRange(qint64 first, qint64 last, const std::stop_token& stop)
{
    const std::size_t rows = m_request.rows.size();
    std::vector<float> tile(at(kTile) * rows);
    RecordLineParser::Cursor cursor;
    for (qint64 from = first; from < last; from += kTile) {
        const qint64 to = std::min(last, from + kTile);
        for (qint64 line = from; line < to; ++line) {
            const QByteArray& bytes = (*m_lines)[at(line)];
            const std::optional<double> x =
                m_result.spectrum ? m_parser.spectrumX(bytes) : m_parser.time(bytes, cursor);
            if (!x || !std::isfinite(*x))
                continue; // a line whose time does not convert is skipped (its values unread)
            m_parsed.x[at(line)] = *x;
            m_parser.values(bytes, std::span<float>(tile.data() + at(line - from) * rows, rows),
                            cursor);
            if (m_request.fileView)
                m_parsed.events[at(line)] = RecordLineParser::eventText(bytes);
        }
        for (std::size_t row = 0; row < rows; ++row) {
            float* column = m_parsed.columns[row].data() + from;
            for (qint64 k = 0; k < to - from; ++k)
                column[k] = tile[at(k) * rows + row];
        }
        m_done.fetch_add(to - from, std::memory_order_relaxed);
        if (stop.stop_requested())
            return;
    }
}

void RecorderFill::order()
{
    m_order.clear();
    m_order.reserve(m_parsed.x.size());
    for (qint64 line = 0; line < totalLines(); ++line) {
        if (!std::isnan(m_parsed.x[at(line)]))
            m_order.push_back(line);
    }
    // A time going backwards (a clock set back, a merged file) is placed in time order.
    const auto earlier = [this](qint64 a, qint64 b) {
        return m_parsed.x[at(a)] < m_parsed.x[at(b)];
    };
    m_reordered = !std::is_sorted(m_order.begin(), m_order.end(), earlier);
    if (m_reordered)
        std::stable_sort(m_order.begin(), m_order.end(), earlier);
    // The lines without a time count as placed at once.
    m_done.fetch_add(totalLines() - static_cast<qint64>(m_order.size()), std::memory_order_relaxed);
}

RecorderFill::Step RecorderFill::place(const std::stop_token& stop)
{
    const auto count = static_cast<qint64>(m_order.size());
    if (m_position == 0 && m_nextRow == 0 && placeByRows(stop))
        m_position = count;
    if (stop.stop_requested())
        return Step::Cancelled;
    while (m_position < count) {
        const qint64 line = m_order[at(m_position)];
        if (m_position < m_tileStart || m_position >= m_tileEnd)
            loadTile(m_position);
        if (m_nextRow == 0 && m_request.fileView && m_parsed.events[at(line)])
            m_pendingLabel = m_parsed.events[at(line)];
        if (!decideValues(m_parsed.x[at(line)]))
            return Step::Question;
        decideLabel();
        ++m_position;
        m_nextRow = 0;
        if (m_position % kBatch == 0) {
            m_done.fetch_add(kBatch / 2, std::memory_order_relaxed);
            if (stop.stop_requested())
                return Step::Cancelled;
        }
    }
    m_tile = {};
    if (!build(stop)) {
        // Some columns may have gone to the store: a later run has nothing left to place.
        m_parsed = {};
        m_isParsed = false;
        return Step::Cancelled;
    }
    m_done.store(workTotal(), std::memory_order_relaxed);
    m_result.lines = count;
    m_parsed = {};
    return Step::Finished;
}

bool RecorderFill::placeByRows(const std::stop_token& stop)
{
    const auto rows = static_cast<int>(m_request.rows.size());
    const auto count = static_cast<qint64>(m_order.size());
    const int asksAt = m_request.fileView && m_asking ? questionAtNullRun(m_request.source) : 0;
    // From the values as read, before any becomes a null point.
    std::vector<std::pair<qint64, QString>> labels = labelsByLine();
    const std::vector<double> times = placedTimes();
    // Lines in file order with none skipped: a line's place is its number.
    const bool inPlace = !m_reordered && count == totalLines();
    std::vector<std::vector<NullAt>> nulls(at(rows));
    std::vector<double> previous = m_result.previousTimes;
    std::vector<int> runs = m_nullRun;
    // A few rows at a time over a stretch of lines: the stretch's times stay in the cache
    // while each row's column streams past.
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int together = std::clamp(rows / (2 * threads), 1, kRowsTogether);
    const int groups = (rows + together - 1) / together;
    std::atomic<int> next{0};
    std::atomic<bool> asks{false};
    const auto work = [&] {
        for (int group = next++; group < groups && !asks && !stop.stop_requested();
             group = next++) {
            const int lastRow = std::min(rows, (group + 1) * together);
            for (qint64 from = 0; from < count && !asks; from += kTile * 16) {
                const qint64 to = std::min(count, from + kTile * 16);
                for (int row = group * together; row < lastRow; ++row) {
                    const auto r = at(row);
                    float* const column = m_parsed.columns[r].data();
                    double last = previous[r];
                    int run = runs[r];
                    for (qint64 position = from; position < to; ++position) {
                        const qint64 line = inPlace ? position : m_order[at(position)];
                        const float value = column[line];
                        if (SeriesColumn::isNoPoint(value))
                            continue;
                        const double x = times[at(position)];
                        const bool gap = !m_result.spectrum && x - last > m_gapDays;
                        last = x;
                        if (!gap) {
                            run = 0;
                            continue;
                        }
                        column[line] = SeriesColumn::nullPoint();
                        nulls[r].push_back({position, row, value});
                        if (++run == asksAt) {
                            asks = true;
                            break;
                        }
                    }
                    previous[r] = last;
                    runs[r] = run;
                }
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        // A small fill is not worth a thread, unless a test cuts it in parts.
        const bool small = count * rows < kValuesPerThread && m_request.linesPerPart == 0;
        for (int t = 1; t < std::min(small ? 1 : threads, groups); ++t)
            helpers.emplace_back(work);
        work();
    }
    if (asks || stop.stop_requested()) {
        // Back to the values as read: the lines are placed one by one from the start.
        for (const auto& rowNulls : nulls) {
            for (const NullAt& null : rowNulls)
                m_parsed.columns[at(null.series)][at(m_order[at(null.row)])] = null.value;
        }
        return false;
    }
    for (auto& rowNulls : nulls)
        m_nulls.insert(m_nulls.end(), rowNulls.begin(), rowNulls.end());
    m_result.previousTimes = std::move(previous);
    m_nullRun = std::move(runs);
    m_labels = std::move(labels);
    m_done.fetch_add(count / 2, std::memory_order_relaxed);
    return true;
}

std::vector<double> RecorderFill::placedTimes() const
{
    std::vector<double> times;
    times.reserve(m_order.size());
    for (const qint64 line : m_order)
        times.push_back(m_parsed.x[at(line)]);
    return times;
}

std::vector<std::pair<qint64, QString>> RecorderFill::labelsByLine() const
{
    std::vector<std::pair<qint64, QString>> labels;
    if (!m_request.fileView || m_request.rows.empty())
        return labels;
    // An event text labels the next point of the first series that reads a number.
    const std::vector<float>& first = m_parsed.columns[0];
    std::optional<QString> pending;
    for (qint64 position = 0; position < static_cast<qint64>(m_order.size()); ++position) {
        const qint64 line = m_order[at(position)];
        if (m_parsed.events[at(line)])
            pending = m_parsed.events[at(line)];
        if (pending && std::isfinite(first[at(line)])) {
            labels.emplace_back(position, *pending);
            pending.reset();
        }
    }
    return labels;
}

void RecorderFill::loadTile(qint64 position)
{
    const std::size_t rows = m_request.rows.size();
    m_tileStart = position;
    m_tileEnd = std::min(static_cast<qint64>(m_order.size()), position + kTile);
    m_tile.resize(at(kTile) * rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const std::vector<float>& column = m_parsed.columns[row];
        for (qint64 p = m_tileStart; p < m_tileEnd; ++p)
            m_tile[at(p - m_tileStart) * rows + row] = column[at(m_order[at(p)])];
    }
}

float RecorderFill::tileValue(std::size_t row) const
{
    return m_tile[at(m_position - m_tileStart) * m_request.rows.size() + row];
}

bool RecorderFill::decideValues(double x)
{
    const qint64 line = m_order[at(m_position)];
    const std::size_t rows = m_request.rows.size();
    const float* const values = m_tile.data() + at(m_position - m_tileStart) * rows;
    for (int row = m_nextRow; row < static_cast<int>(rows); ++row) {
        const auto r = static_cast<std::size_t>(row);
        const float value = values[r];
        if (SeriesColumn::isNoPoint(value))
            continue;
        double& previous = m_result.previousTimes[r];
        // A spectrum's X is a frequency: the gap between times does not apply to it.
        const bool gap = !m_result.spectrum && x - previous > m_gapDays;
        const double interval = x - previous;
        previous = x;
        if (!gap) {
            m_nullRun[r] = 0;
            continue;
        }
        m_parsed.columns[r][at(line)] = SeriesColumn::nullPoint();
        m_nulls.push_back({m_position, row, value});
        if (++m_nullRun[r] == questionAtNullRun(m_request.source) && m_request.fileView &&
            m_asking) {
            m_question = GapQuestion{row, interval * kMinutesPerDay};
            m_nextRow = row + 1;
            return false;
        }
    }
    return true;
}

void RecorderFill::decideLabel()
{
    // An event text labels the next point of the first series that draws.
    if (m_pendingLabel && !m_request.rows.empty() && std::isfinite(tileValue(0))) {
        m_labels.emplace_back(m_position, *m_pendingLabel);
        m_pendingLabel.reset();
    }
}

std::vector<float> RecorderFill::placedColumn(std::vector<float> parsed) const
{
    const auto count = static_cast<qint64>(m_order.size());
    if (m_reordered) {
        std::vector<float> placed(at(count));
        for (qint64 position = 0; position < count; ++position)
            placed[at(position)] = parsed[at(m_order[at(position)])];
        return placed;
    }
    // Lines in file order, maybe with some skipped: each moves down to its place, never up.
    if (count < static_cast<qint64>(parsed.size())) {
        for (qint64 position = 0; position < count; ++position)
            parsed[at(position)] = parsed[at(m_order[at(position)])];
        parsed.resize(at(count));
    }
    return parsed;
}

bool RecorderFill::build(const std::stop_token& stop)
{
    const auto series = static_cast<int>(m_request.rows.size());
    const int threads = std::clamp(
        series / 4, 1, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    const auto work = [this, threads, series, &stop](int first) {
        for (int c = first; c < series && !stop.stop_requested(); c += threads) {
            auto& parsed = m_parsed.columns[static_cast<std::size_t>(c)];
            m_result.store.column(c).assign(placedColumn(std::move(parsed)));
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work, t);
        work(0);
    }
    if (stop.stop_requested())
        return false;
    m_result.store.assignTimes(placedTimes());
    for (const NullAt& null : m_nulls)
        m_result.store.column(null.series).setNullValue(null.row, null.value);
    for (const auto& [row, text] : m_labels)
        m_result.store.column(0).setLabel(row, text);
    return true;
}

} // namespace vostrand::recorders
