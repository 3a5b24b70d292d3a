#include "recorders/record_line_parser.h"

#include "core/date_time.h"
#include "core/no_value.h"
#include "core/text_codec.h"
#include "recorders/series_column.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vostrand::recorders {

namespace {

constexpr char kBlank = ' ';
constexpr char kGroupMark = '^';
constexpr std::size_t kMaxToken = 20;
constexpr qsizetype kSpectrumXLength = 9;
// Enough for a record number, a date and a time in any regional form.
constexpr qsizetype kTimePrefix = 64;
constexpr std::string_view kEventKey = "eventtext=";
constexpr int kMostDigits = 15; // exact in a double, as is every power of ten to 1e15
constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

std::optional<float> narrowed(double number)
{
    const auto value = static_cast<float>(number);
    if (!std::isfinite(value) || !core::hasValue(value))
        return std::nullopt;
    return value;
}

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

// Milliseconds after a time's seconds ("10:00:00.100": the equal times of a table spread
// apart) are cut out of `prefix` and returned; the regional time has none.
int takeMilliseconds(QString& prefix, QChar timeSeparator)
{
    const qsizetype separator = prefix.lastIndexOf(timeSeparator);
    if (separator < 0)
        return 0;
    qsizetype at = separator + 1;
    while (at < prefix.size() && prefix[at].isDigit())
        ++at;
    if (at == separator + 1 || at >= prefix.size() || prefix[at] == timeSeparator ||
        (prefix[at] != u'.' && prefix[at] != u','))
        return 0;
    qsizetype end = at + 1;
    int ms = 0;
    int scale = 100;
    while (end < prefix.size() && prefix[end].isDigit() && end - at <= 3) {
        ms += (prefix[end].unicode() - u'0') * scale;
        scale /= 10;
        ++end;
    }
    if (end == at + 1 || (end < prefix.size() && prefix[end] != u' '))
        return 0;
    prefix.remove(at, end - at);
    return ms;
}

// A few bytes (a date, an address) compared in place: a library call costs more than they.
bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

RecordLineParser::RecordLineParser(const std::vector<Target>& rows, core::RegionalFormat regional)
    : m_reader(regional)
    , m_decimalSeparator(regional.decimalSeparator().toLatin1())
    , m_timeSeparator(regional.timeSeparator().toLatin1())
    , m_quickTime(m_reader.dateTimeTokenCount() == 2 && regional.timeSeparator().unicode() < 0x80 &&
                  regional.timeSeparator() != u' ')
    , m_rowCount(static_cast<int>(rows.size()))
{
    std::unordered_map<std::string, int> made;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::string address = rows[row].address.toStdString();
        auto [found, added] = made.try_emplace(address, static_cast<int>(m_addresses.size()));
        if (added) {
            m_addresses.push_back(address);
            m_slots.emplace_back();
        }
        m_slots[static_cast<std::size_t>(found->second)].push_back(
            {static_cast<int>(row), tokenOf(rows[row].kind)});
    }
    // The map keeps views of the strings above: all of them are made before any view.
    for (std::size_t i = 0; i < m_addresses.size(); ++i)
        m_indexOf.emplace(m_addresses[i], static_cast<int>(i));
}

std::optional<double> RecordLineParser::time(QByteArrayView line) const
{
    Cursor cursor;
    return time(line, cursor);
}

std::optional<double> RecordLineParser::time(QByteArrayView line, Cursor& cursor) const
{
    if (m_quickTime) {
        if (const auto quick = quickTime(line, cursor))
            return quick;
    }
    return slowTime(line);
}

std::optional<double> RecordLineParser::quickTime(QByteArrayView line, Cursor& cursor) const
{
    constexpr qsizetype kLongestDate = 16;
    constexpr qsizetype kLongestNumber = 20;
    const qsizetype first = line.indexOf(kBlank);
    if (first < 0 || first > kLongestNumber)
        return std::nullopt;
    const qsizetype dateEnd = line.indexOf(kBlank, first + 1);
    if (dateEnd <= first + 1 || dateEnd - first - 1 > kLongestDate)
        return std::nullopt;
    // h:mm[:ss], each part one or two digits, up to a blank, a group or the end.
    int parts[3] = {0, 0, 0};
    int count = 0;
    int digits = 0;
    qsizetype at = dateEnd + 1;
    for (; at < line.size() && line[at] != kBlank && line[at] != kGroupMark; ++at) {
        const char c = line[at];
        if (c >= '0' && c <= '9') {
            if (++digits > 2)
                return std::nullopt;
            parts[count] = parts[count] * 10 + (c - '0');
        } else if (c == m_timeSeparator && digits > 0 && count < 2) {
            ++count;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || count < 1 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    const QByteArrayView date = line.sliced(first + 1, dateEnd - first - 1);
    if (!cursor.dateKnown || !sameBytes(cursor.dateText, date)) {
        // A new date: the full reading decides, and its day is kept for the lines after it.
        const std::optional<double> full = slowTime(line);
        cursor.dateKnown = false;
        if (!full || *full < 0.0)
            return full;
        cursor.dateText = date.toByteArray();
        cursor.day = std::floor(*full);
        cursor.dateKnown = true;
        return full;
    }
    const qint64 ms = (parts[0] * 3600LL + parts[1] * 60LL + parts[2]) * 1000LL;
    return cursor.day + static_cast<double>(ms) / core::DateTime::kMillisecondsPerDay;
}

std::optional<double> RecordLineParser::slowTime(QByteArrayView line) const
{
    qsizetype end = line.indexOf(kGroupMark);
    end = std::min(end < 0 ? line.size() : end, kTimePrefix);
    QString prefix = QString::fromLatin1(line.first(end));
    const int ms = takeMilliseconds(prefix, QLatin1Char(m_timeSeparator));
    const std::optional<QDateTime> dateTime = m_reader.dateTime(prefix);
    if (!dateTime)
        return std::nullopt;
    return core::DateTime::toDays(dateTime->date(), dateTime->time().addMSecs(ms));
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
    const char* const begin = token.data();
    ScannedToken scanned;
    scanToken(begin, begin + token.size(), scanned);
    if (scanned.simple && scanned.size == token.size())
        return scanned.value();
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
    return narrowed(number);
}

// Inlined into the walk over a line's groups: it runs once per value of the file.
Q_ALWAYS_INLINE void RecordLineParser::scanToken(const char* from, const char* end,
                                                 ScannedToken& token) const
{
    // The usual "-123,4" is read while its end is looked for; anything else is left to value().
    // Written in place: a token returned by value is copied back through memory, which costs
    // more than reading it.
    const char* at = from;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    const auto isDigit = [](char c) {
        return static_cast<unsigned char>(c - '0') < 10;
    };
    quint64 mantissa = 0;
    const char* const digitsFrom = at;
    for (; at < end && isDigit(*at); ++at)
        mantissa = mantissa * 10 + static_cast<quint64>(*at - '0');
    int digits = static_cast<int>(at - digitsFrom);
    int decimals = 0;
    bool separator = false;
    if (at < end && *at == m_decimalSeparator) {
        separator = true;
        const char* const decimalsFrom = ++at;
        for (; at < end && isDigit(*at); ++at)
            mantissa = mantissa * 10 + static_cast<quint64>(*at - '0');
        decimals = static_cast<int>(at - decimalsFrom);
        digits += decimals;
    }
    bool simple = true;
    if (at < end && *at != kBlank) {
        simple = false; // something else follows: the full reading decides
        while (at < end && *at != kBlank)
            ++at;
    }
    token.data = from;
    token.size = static_cast<std::size_t>(at - from);
    token.simple = simple && digits > 0 && digits <= kMostDigits && !(separator && decimals == 0) &&
                   token.size <= kMaxToken;
    token.valid = false;
    token.number = 0.0f;
    if (token.simple) {
        const double number = static_cast<double>(mantissa) / kPowers[decimals];
        const std::optional<float> value = narrowed(negative ? -number : number);
        token.valid = value.has_value();
        token.number = value.value_or(0.0f);
    }
}

void RecordLineParser::values(QByteArrayView bytes, std::span<float> out) const
{
    Cursor cursor;
    values(bytes, out, cursor);
}

Q_ALWAYS_INLINE int RecordLineParser::addressIndex(std::string_view address, std::size_t group,
                                                   const Cursor& cursor) const
{
    // The group in the same place on the last line had this address, as a rule. Addresses
    // are a few characters: compared in place, not through a library call.
    if (group < cursor.order.size()) {
        const int expected = cursor.order[group];
        if (expected >= 0) {
            const std::string& known = m_addresses[static_cast<std::size_t>(expected)];
            if (sameBytes(QByteArrayView(known.data(), static_cast<qsizetype>(known.size())),
                          QByteArrayView(address.data(), static_cast<qsizetype>(address.size()))))
                return expected;
        }
    }
    const auto found = m_indexOf.find(address);
    return found == m_indexOf.end() ? -1 : found->second;
}

void RecordLineParser::values(QByteArrayView bytes, std::span<float> out, Cursor& cursor) const
{
    std::fill(out.begin(), out.end(), SeriesColumn::noPoint());
    if (cursor.seen.size() != m_addresses.size() || ++cursor.stamp == 0) {
        cursor.seen.assign(m_addresses.size(), 0);
        cursor.stamp = 1;
    }
    cursor.nextOrder.clear();
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const auto nextMark = [end](const char* from) {
        return static_cast<const char*>(
            std::memchr(from, kGroupMark, static_cast<std::size_t>(end - from)));
    };
    const char* at = nextMark(begin);
    while (at) {
        const char* address = at + 1;
        const char* addressEnd = address;
        while (addressEnd < end && *addressEnd != kBlank && *addressEnd != kGroupMark)
            ++addressEnd;
        if (addressEnd == end || *addressEnd == kGroupMark) {
            // an address without values is no group
            at = addressEnd == end ? nullptr : addressEnd;
            continue;
        }
        const int index =
            addressIndex(std::string_view(address, static_cast<std::size_t>(addressEnd - address)),
                         cursor.nextOrder.size(), cursor);
        cursor.nextOrder.push_back(index);
        if (index < 0 || cursor.seen[static_cast<std::size_t>(index)] == cursor.stamp) {
            at = nextMark(addressEnd);
            continue;
        }
        cursor.seen[static_cast<std::size_t>(index)] = cursor.stamp; // the first group counts
        // Up to three blank-separated tokens that start before the next group; a token runs
        // to the next blank, past a mark inside it, and the next group starts at that mark.
        ScannedToken tokens[3];
        int count = 0;
        const char* p = addressEnd;
        const char* next = nullptr;
        while (true) {
            while (p < end && *p == kBlank)
                ++p;
            if (p >= end)
                break;
            if (*p == kGroupMark) {
                next = p;
                break;
            }
            if (count == 3) {
                next = nextMark(p);
                break;
            }
            ScannedToken& token = tokens[count++];
            scanToken(p, end, token);
            const std::string_view text = token.text();
            p += text.size();
            if (!token.simple) {
                if (const auto mark = text.find(kGroupMark); mark != std::string_view::npos) {
                    next = text.data() + mark;
                    break;
                }
            }
        }
        for (const Slot& slot : m_slots[static_cast<std::size_t>(index)]) {
            const auto row = static_cast<std::size_t>(slot.row);
            if (slot.token < count && row < out.size()) {
                const ScannedToken& token = tokens[slot.token];
                if (const auto number = token.simple ? token.value() : value(token.text()))
                    out[row] = *number;
            }
        }
        at = next;
    }
    cursor.order.swap(cursor.nextOrder);
}

std::optional<QString> RecordLineParser::eventText(QByteArrayView line)
{
    // Almost every line has no event: a search for the key's first letter rules it out fastest.
    const std::string_view text(line.data(), static_cast<std::size_t>(line.size()));
    const std::size_t at = text.find(kEventKey);
    if (at == std::string_view::npos)
        return std::nullopt;
    return core::TextCodec::decode(line.sliced(static_cast<qsizetype>(at + kEventKey.size())));
}

bool RecordLineParser::isSpectrumHeader(QByteArrayView line)
{
    static const QByteArray kMark = core::TextCodec::encode(u"БПФ");
    return line.indexOf(kMark) >= 0;
}

} // namespace vostrand::recorders
