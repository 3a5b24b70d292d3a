#include "storage/database_extract.h"

#include "core/date_time.h"
#include "core/no_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace vostrand::storage {

namespace {

constexpr double kNotAnswered = 32766.0;

qint64 keyOf(int adress, int canal)
{
    return (qint64(adress) << 32) | quint32(canal);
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
        m_line += QByteArray::number(qsizetype(m_lines.size()) + 1);
        m_line += ' ';
        m_line += m_regional.formatDateTime(core::DateTime::toDateTime(time)).toLatin1();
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

std::vector<QByteArray> DatabaseExtract::takeLines()
{
    closeLine();
    return std::move(m_lines);
}

} // namespace vostrand::storage
