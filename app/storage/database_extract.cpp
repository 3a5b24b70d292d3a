#include "storage/database_extract.h"

#include "core/date_time.h"
#include "core/no_value.h"
#include "storage/database_queries.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <thread>

#include <QTimeZone>

namespace vostrand::storage {

namespace {

constexpr double kNotAnswered = 32766.0;

constexpr int kMostParts = 4;

qint64 keyOf(int adress, int canal)
{
    return (qint64(adress) << 32) | quint32(canal);
}

// Whether the local clock changes within a day of `date`: a time in a gap moves, so only
// days far from a change keep their stored times as they are.
bool clockChangesNear(QDate date)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return true;
    if (!zone.hasTransitions())
        return false;
    const QDateTime before(date.addDays(-1), QTime(0, 0), Qt::UTC);
    const QTimeZone::OffsetData next = zone.nextTransition(before);
    return next.atUtc.isValid() && next.atUtc < QDateTime(date.addDays(2), QTime(0, 0), Qt::UTC);
}

} // namespace

DatabaseExtract::DatabaseExtract(const std::vector<ViewRow>& chosen, core::RegionalFormat regional)
    : m_regional(std::move(regional))
    , m_separator(m_regional.decimalSeparator().toLatin1())
{
    for (const ViewRow& row : chosen) {
        Wanted& wanted = m_wanted[keyOf(row.adress, row.canal)];
        wanted.address = row.address.toLatin1();
        wanted.value = wanted.value || row.kind == StoredKind::Value;
        wanted.setpoint = wanted.setpoint || row.kind == StoredKind::Setpoint;
        wanted.power = wanted.power || row.kind == StoredKind::Power;
    }
}

bool DatabaseExtract::isNoValue(double value)
{
    if (!std::isfinite(value))
        return true;
    const double whole = std::trunc(value);
    return whole == double(core::NO_VALUE) || whole == kNotAnswered;
}

void DatabaseExtract::add(double time, int adress, int canal, double result, double setpoint,
                          double power)
{
    ++m_rowsRead;
    const auto found = m_wanted.find(keyOf(adress, canal));
    if (found == m_wanted.end())
        return;
    if (m_open && time != m_lineTime)
        closeLine();
    if (!m_open) {
        m_open = true;
        m_lineTime = time;
        // Lines of one span are alike: the longest so far is room enough for the next.
        m_line.reserve(m_longestLine);
        appendTime(time);
        m_line += ' ';
    }
    const Wanted& wanted = found->second;
    m_line += '^';
    m_line += wanted.address;
    m_line += ' ';
    appendValue(result, wanted.value);
    appendValue(setpoint, wanted.setpoint);
    appendValue(power, wanted.power);
}

void DatabaseExtract::appendTime(double time)
{
    const QDate date = core::DateTime::toDate(time);
    if (date.isValid() && date != m_day) {
        m_day = date;
        m_dayText = m_regional.formatDate(date).toLatin1();
        m_plainDay = !clockChangesNear(date);
    }
    if (!date.isValid() || !m_plainDay) {
        m_line += m_regional.formatDateTime(core::DateTime::toDateTime(time)).toLatin1();
        return;
    }
    m_line += m_dayText;
    m_line += ' ';
    m_line += m_regional.formatTime(core::DateTime::toTime(time)).toLatin1();
}

void DatabaseExtract::appendValue(double value, bool wanted)
{
    if (!wanted || isNoValue(value)) {
        m_line += "X ";
        return;
    }
    ++m_matched;
    std::array<char, 32> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(),
                                       static_cast<float>(value), std::chars_format::fixed);
    for (char* c = text.data(); c != written.ptr; ++c) {
        if (*c == '.')
            *c = m_separator;
    }
    m_line.append(text.data(), written.ptr - text.data());
    m_line += ' ';
}

void DatabaseExtract::closeLine()
{
    if (!m_open)
        return;
    m_longestLine = std::max(m_longestLine, m_line.size());
    m_lines.push_back(std::move(m_line));
    m_line = QByteArray();
    m_open = false;
}

std::vector<QByteArray> DatabaseExtract::takeLines(qint64 firstNumber)
{
    closeLine();
    std::vector<QByteArray> numbered;
    numbered.reserve(m_lines.size());
    for (QByteArray& line : m_lines) {
        QByteArray made = QByteArray::number(firstNumber++);
        made.reserve(made.size() + 1 + line.size());
        made += ' ';
        made += line;
        numbered.push_back(std::move(made));
        line = QByteArray(); // let go of each as it is copied
    }
    m_lines.clear();
    return numbered;
}

DatabaseExtract::Extracted DatabaseExtract::read(const DatabaseLocation& location, double from,
                                                 double to, const std::vector<ViewRow>& chosen,
                                                 const core::RegionalFormat& regional, int parts)
{
    const int count = parts > 0 ? parts
                                : std::clamp(static_cast<int>(std::thread::hardware_concurrency()),
                                             1, kMostParts);
    // Rows of one time fall in one part: the parts' lines follow each other as one read's.
    const auto edge = [from, to, count](int part) {
        if (part == 0)
            return from;
        if (part == count)
            return to;
        return from + (to - from) * part / count;
    };
    std::vector<DatabaseExtract> extracts(static_cast<std::size_t>(count),
                                          DatabaseExtract(chosen, regional));
    std::vector<Fetched<qint64>> reads(static_cast<std::size_t>(count));
    const auto readPart = [&](int part) {
        DatabaseExtract& extract = extracts[static_cast<std::size_t>(part)];
        reads[static_cast<std::size_t>(part)] =
            DatabaseQueries::read(location, edge(part), edge(part + 1),
                                  [&extract](double t, int a, int c, double r, double s, double p) {
                                      extract.add(t, a, c, r, s, p);
                                  });
    };
    {
        std::vector<std::jthread> helpers;
        for (int part = 1; part < count; ++part)
            helpers.emplace_back(readPart, part);
        readPart(0);
    }
    Extracted extracted;
    for (std::size_t part = 0; part < extracts.size(); ++part) {
        if (!reads[part].ok()) {
            extracted.error = reads[part].error;
            extracted.lines.clear();
            return extracted;
        }
        extracted.matched += extracts[part].matched();
        std::vector<QByteArray> lines =
            extracts[part].takeLines(static_cast<qint64>(extracted.lines.size()) + 1);
        extracted.lines.insert(extracted.lines.end(), std::make_move_iterator(lines.begin()),
                               std::make_move_iterator(lines.end()));
    }
    return extracted;
}

} // namespace vostrand::storage
