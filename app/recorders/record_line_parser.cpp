#include "recorders/record_line_parser.h"

#include "core/date_time.h"
#include "core/no_value.h"
#include "core/text_codec.h"
#include "recorders/series_column.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vostrand::recorders {

namespace {

constexpr char kBlank = ' ';
constexpr char kGroupMark = '^';
constexpr std::size_t kMaxToken = 20;
constexpr qsizetype kSpectrumXLength = 9;
// Enough for a record number, a date and a time in any regional form.
constexpr qsizetype kTimePrefix = 64;
constexpr std::string_view kEventKey = "eventtext=";

int tokenOf(SignalKind kind)
{
    switch (kind) {
    case SignalKind::Setpoint:
        return 1;
    case SignalKind::Power:
        return 2;
    case SignalKind::Measured:
        break;
    }
    return 0;
}

std::string_view viewOf(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

RecordLineParser::RecordLineParser(const std::vector<Target>& rows, core::RegionalFormat regional)
    : m_reader(regional)
    , m_decimalSeparator(regional.decimalSeparator().toLatin1())
    , m_rowCount(static_cast<int>(rows.size()))
{
    // The map keeps views of these strings: they are all made before any view is taken.
    m_addresses.reserve(rows.size());
    for (const Target& target : rows)
        m_addresses.push_back(target.address.toStdString());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        m_slots[m_addresses[row]].push_back({static_cast<int>(row), tokenOf(rows[row].kind)});
    }
}

std::optional<double> RecordLineParser::time(QByteArrayView line) const
{
    qsizetype end = line.indexOf(kGroupMark);
    end = std::min(end < 0 ? line.size() : end, kTimePrefix);
    const QString prefix = QString::fromLatin1(line.first(end));
    const std::optional<QDateTime> dateTime = m_reader.dateTime(prefix);
    if (!dateTime)
        return std::nullopt;
    return core::DateTime::toDays(dateTime->date(), dateTime->time());
}

std::optional<double> RecordLineParser::spectrumX(QByteArrayView line) const
{
    const qsizetype blank = line.indexOf(kBlank);
    if (blank < 0)
        return std::nullopt;
    const QString text = QString::fromLatin1(
        line.sliced(blank + 1).first(std::min(kSpectrumXLength, line.size() - blank - 1)));
    return m_reader.regional().parseNumber(text);
}

std::optional<float> RecordLineParser::value(std::string_view token) const
{
    if (token.empty() || token.size() > kMaxToken || token == "X")
        return std::nullopt;
    if (token.front() == '+')
        token.remove_prefix(1);
    char buffer[kMaxToken + 1];
    std::size_t length = 0;
    for (const char c : token) {
        if (c == m_decimalSeparator)
            buffer[length++] = '.';
        else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')
            buffer[length++] = c;
        else
            return std::nullopt;
    }
    double number = 0.0;
    const auto [stop, error] = std::from_chars(buffer, buffer + length, number);
    if (error != std::errc() || stop != buffer + length || !std::isfinite(number))
        return std::nullopt;
    const auto narrowed = static_cast<float>(number);
    if (!std::isfinite(narrowed) || !core::hasValue(narrowed))
        return std::nullopt;
    return narrowed;
}

void RecordLineParser::values(QByteArrayView bytes, std::span<float> out) const
{
    std::fill(out.begin(), out.end(), SeriesColumn::noPoint());
    std::vector<bool> seen(out.size(), false);
    const std::string_view line = viewOf(bytes);
    std::size_t at = line.find(kGroupMark);
    while (at != std::string_view::npos) {
        const std::size_t addressStart = at + 1;
        const std::size_t addressEnd = line.find(kBlank, addressStart);
        const std::size_t next = line.find(kGroupMark, addressStart);
        if (addressEnd == std::string_view::npos ||
            (next != std::string_view::npos && next < addressEnd)) {
            at = next;
            continue;
        }
        const auto found = m_slots.find(line.substr(addressStart, addressEnd - addressStart));
        if (found != m_slots.end()) {
            // Up to three tokens before the next group.
            std::string_view tokens[3];
            int count = 0;
            std::size_t position = addressEnd;
            const std::size_t groupEnd = next == std::string_view::npos ? line.size() : next;
            while (count < 3) {
                position = line.find_first_not_of(kBlank, position);
                if (position == std::string_view::npos || position >= groupEnd)
                    break;
                std::size_t tokenEnd = line.find(kBlank, position);
                if (tokenEnd == std::string_view::npos)
                    tokenEnd = line.size();
                tokens[count++] = line.substr(position, tokenEnd - position);
                position = tokenEnd;
            }
            for (const Slot& slot : found->second) {
                const auto row = static_cast<std::size_t>(slot.row);
                if (seen[row] || row >= out.size())
                    continue; // the first group of an address counts
                seen[row] = true;
                if (slot.token < count) {
                    if (const auto number = value(tokens[slot.token]))
                        out[row] = *number;
                }
            }
        }
        at = next;
    }
}

std::optional<QString> RecordLineParser::eventText(QByteArrayView line)
{
    const qsizetype at =
        line.indexOf(QByteArrayView(kEventKey.data(), static_cast<qsizetype>(kEventKey.size())));
    if (at < 0)
        return std::nullopt;
    return core::TextCodec::decode(line.sliced(at + static_cast<qsizetype>(kEventKey.size())));
}

bool RecordLineParser::isSpectrumHeader(QByteArrayView line)
{
    static const QByteArray kMark = core::TextCodec::encode(u"БПФ");
    return line.indexOf(kMark) >= 0;
}

} // namespace vostrand::recorders
