#include "recorders/recorder_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

namespace vostrand::recorders {

namespace {

constexpr double kMinutesPerDay = 1440.0;
// Lines between looks at the stop request and updates of the progress count.
constexpr qint64 kBatch = 1024;
// Fewer lines than this are read on the calling thread alone.
constexpr qint64 kLinesPerThread = 4096;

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
    m_parsed.x.assign(at(total), std::numeric_limits<double>::quiet_NaN());
    m_parsed.values.reset(new float[at(total) * m_request.rows.size()]);
    if (m_request.fileView)
        m_parsed.events.assign(at(total), std::nullopt);
    m_result.spectrum =
        m_request.fileView && total > 0 && RecordLineParser::isSpectrumHeader((*m_lines)[0]);

    const qint64 threads = std::clamp<qint64>(total / kLinesPerThread, 1,
                                              std::max(1u, std::thread::hardware_concurrency()));
    const qint64 chunk = (total + threads - 1) / std::max<qint64>(threads, 1);
    {
        std::vector<std::jthread> helpers;
        for (qint64 t = 1; t < threads; ++t) {
            const qint64 first = t * chunk;
            const qint64 last = std::min(total, first + chunk);
            helpers.emplace_back([this, first, last, stop] { parseRange(first, last, stop); });
        }
        parseRange(0, std::min(total, chunk), stop);
    } // the helpers join here
    return !stop.stop_requested();
}

void RecorderFill::parseRange(qint64 first, qint64 last, const std::stop_token& stop)
{
    const std::size_t rows = m_request.rows.size();
    RecordLineParser::Cursor cursor;
    for (qint64 line = first; line < last; ++line) {
        if ((line - first) % kBatch == kBatch - 1) {
            m_done.fetch_add(kBatch, std::memory_order_relaxed);
            if (stop.stop_requested())
                return;
        }
        const QByteArray& bytes = (*m_lines)[at(line)];
        const std::optional<double> x =
            m_result.spectrum ? m_parser.spectrumX(bytes) : m_parser.time(bytes, cursor);
        if (!x || !std::isfinite(*x))
            continue; // a line whose time does not convert is skipped (its values unread)
        m_parsed.x[at(line)] = *x;
        m_parser.values(bytes, std::span<float>(m_parsed.values.get() + at(line) * rows, rows),
                        cursor);
        if (m_request.fileView)
            m_parsed.events[at(line)] = RecordLineParser::eventText(bytes);
    }
    m_done.fetch_add((last - first) % kBatch, std::memory_order_relaxed);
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
    if (!std::is_sorted(m_order.begin(), m_order.end(), earlier))
        std::stable_sort(m_order.begin(), m_order.end(), earlier);
    // The lines without a time count as placed at once.
    m_done.fetch_add(totalLines() - static_cast<qint64>(m_order.size()), std::memory_order_relaxed);
}

RecorderFill::Step RecorderFill::place(const std::stop_token& stop)
{
    const auto count = static_cast<qint64>(m_order.size());
    while (m_position < count) {
        const qint64 line = m_order[at(m_position)];
        if (m_nextRow == 0 && m_request.fileView && m_parsed.events[at(line)])
            m_pendingLabel = m_parsed.events[at(line)];
        if (!decideValues(m_parsed.x[at(line)]))
            return Step::Question;
        decideLabel(line);
        ++m_position;
        m_nextRow = 0;
        if (m_position % kBatch == 0) {
            m_done.fetch_add(kBatch / 2, std::memory_order_relaxed);
            if (stop.stop_requested())
                return Step::Cancelled;
        }
    }
    if (!build(stop))
        return Step::Cancelled;
    m_done.store(workTotal(), std::memory_order_relaxed);
    m_result.lines = count;
    m_parsed = {};
    return Step::Finished;
}

bool RecorderFill::decideValues(double x)
{
    const qint64 line = m_order[at(m_position)];
    const std::size_t rows = m_request.rows.size();
    float* values = m_parsed.values.get() + at(line) * rows;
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
        values[r] = SeriesColumn::nullPoint();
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

void RecorderFill::decideLabel(qint64 line)
{
    // An event text labels the next point of the first series that draws.
    const std::size_t rows = m_request.rows.size();
    if (m_pendingLabel && rows > 0 && std::isfinite(m_parsed.values[at(line) * rows])) {
        m_labels.emplace_back(m_position, *m_pendingLabel);
        m_pendingLabel.reset();
    }
}

void RecorderFill::buildColumns(int first, int last, std::vector<std::vector<float>>& columns,
                                const std::stop_token& stop) const
{
    const std::size_t rows = m_request.rows.size();
    const auto count = static_cast<qint64>(m_order.size());
    for (int c = first; c < last; ++c)
        columns[static_cast<std::size_t>(c)].resize(at(count));
    // Tile by tile: the lines of a tile stay in the cache while each column takes its run of
    // them in one go. Column by column within a line would write to addresses a whole column
    // apart, which share their cache sets.
    constexpr qint64 kTile = 256;
    std::vector<const float*> tile(at(kTile));
    for (qint64 from = 0; from < count; from += kTile) {
        if (stop.stop_requested())
            return;
        const qint64 to = std::min(count, from + kTile);
        for (qint64 position = from; position < to; ++position)
            tile[at(position - from)] = m_parsed.values.get() + at(m_order[at(position)]) * rows;
        for (int c = first; c < last; ++c) {
            float* column = columns[static_cast<std::size_t>(c)].data() + from;
            for (qint64 k = 0; k < to - from; ++k)
                column[k] = tile[at(k)][c];
        }
    }
}

bool RecorderFill::build(const std::stop_token& stop)
{
    const auto series = static_cast<int>(m_request.rows.size());
    std::vector<std::vector<float>> columns(static_cast<std::size_t>(series));
    const int threads = std::clamp(
        series / 4, 1, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    const int share = (series + threads - 1) / std::max(threads, 1);
    const auto work = [this, &columns, &stop](int first, int last) {
        buildColumns(first, last, columns, stop);
        for (int c = first; c < last && !stop.stop_requested(); ++c)
            m_result.store.column(c).assign(std::move(columns[static_cast<std::size_t>(c)]));
    };
    {
        std::vector<std::jthread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work, std::min(series, t * share),
                                 std::min(series, (t + 1) * share));
        work(0, std::min(series, share));
    }
    if (stop.stop_requested())
        return false;
    std::vector<double> times;
    times.reserve(m_order.size());
    for (const qint64 line : m_order)
        times.push_back(m_parsed.x[at(line)]);
    m_result.store.assignTimes(std::move(times));
    for (const NullAt& null : m_nulls)
        m_result.store.column(null.series).setNullValue(null.row, null.value);
    for (const auto& [row, text] : m_labels)
        m_result.store.column(0).setLabel(row, text);
    return true;
}

} // namespace vostrand::recorders
