/*
 * Turns one decoded request line into reply lines built from a station snapshot. reply() handles a
 * leading 't', 's' or 'p' by looking up the device whose address is the rest of the line and
 * adding its stored reply. It then matches that same rest against the fixed commands in
 * replyAfterKey. A request that matches nothing gives no lines, and replyBytes then gives empty
 * bytes. Numbers are formatted here with the regional decimal separator rather than by the locale,
 * and multi-value fields end in kFieldEnd.
 */
#include "network/data_server_replies.h"

#include "core/date_time.h"
#include "core/lang.h"
#include "core/text_codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace vostrand::network {

namespace {

using acquisition::PollingState;
using acquisition::StationSnapshot;

// A service zone stored as this value is sent as 0 in the scan listing.
constexpr qint16 kNoServiceZone = 32000;
// Scales of at most 0.1 get 5 significant digits and 3 decimals; larger ones get 3 significant
// digits and 1 decimal.
constexpr int kScaleFinePrecision = 5;
constexpr int kScaleFineDigits = 3;
constexpr int kScalePrecision = 3;
constexpr int kScaleDigits = 1;
constexpr int kMaxScaleDecimals = 45; // enough for the smallest single-precision number
// A listing index needs no more digits than this; longer numbers are out of range anyway.
constexpr qsizetype kMaxIndexDigits = 9;

// Polling and Stopping both count as running for every command that checks.
bool pollingRuns(const StationSnapshot& snapshot)
{
    return snapshot.state == PollingState::Polling || snapshot.state == PollingState::Stopping;
}

// Significant digits and the decimal exponent of `value` rounded to `precision` digits.
struct Decimal
{
    QByteArray digits; // without trailing zeros, at least one digit
    int exponent = 0;
    bool negative = false;
};

// Formats |value| with printf's %e at precision digits and splits the text. At precision 3,
// 0.012345 gives "1.23e-02", so digits "123" and exponent -2; 1.5 gives "1.50e+00", so digits "15"
// and exponent 0. The sign is kept apart, and -0.0 counts as not negative. Zero gives digits "0".
Decimal decimalOf(double value, int precision)
{
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*e", precision - 1, std::fabs(value));
    const QByteArray text(buffer.data());
    const qsizetype e = text.indexOf('e');
    Decimal decimal;
    decimal.negative = std::signbit(value) && value != 0.0;
    decimal.digits = text.left(e);
    decimal.digits.replace('.', QByteArray());
    decimal.exponent = std::atoi(text.constData() + e + 1);
    while (decimal.digits.size() > 1 && decimal.digits.endsWith('0'))
        decimal.digits.chop(1);
    return decimal;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The text passes through wireText, so a tab or line end inside it cannot break the field or the
// line.
QString field(const QString& text)
{
    return DataServerReplies::wireText(text) + DataServerReplies::kFieldEnd;
}

QString field(qint64 number)
{
    return QString::number(number) + DataServerReplies::kFieldEnd;
}

// The last device with that address wins, as several may carry one.
const core::DeviceRecord* deviceByKey(const StationSnapshot& snapshot, QStringView key)
{
    const auto& records = snapshot.devices.records();
    const auto found =
        std::find_if(records.rbegin(), records.rend(),
                     [key](const core::DeviceRecord& d) { return d.NetAdress == key; });
    // Null when no device has that address; reply() then sends an empty line.
    return found == records.rend() ? nullptr : &*found;
}

// Accepts only 1 to 9 ASCII digits, so toLongLong cannot overflow and signs, spaces or trailing
// text are refused. Leading zeros are allowed: "007" gives 7.
std::optional<qsizetype> indexOf(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > kMaxIndexDigits)
        return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

} // namespace

// The field end holds a tab, which is why wireText turns tabs inside values into spaces.
const QString DataServerReplies::kFieldEnd = QStringLiteral("^\t");
const QString DataServerReplies::kErrorPrefix = QStringLiteral("Error Vostrand: ");

DataServerReplies::DataServerReplies(core::RegionalFormat regional, core::TextTable texts)
    : m_regional(std::move(regional))
    , m_texts(std::move(texts))
{}

// The prefix letter is also stripped before the command match, so "tdt" adds the device line for
// address "dt" (empty when there is none) and then the polling-period line. A t, s or p request
// always yields at least one line.
QStringList DataServerReplies::reply(QStringView request, const StationSnapshot& snapshot,
                                     ScanListing& listing) const
{
    QStringList lines;
    if (!request.isEmpty()) {
        const QChar first = request.front();
        if (first == u't' || first == u's' || first == u'p') {
            request = request.mid(1);
            const core::DeviceRecord* device = deviceByKey(snapshot, request);
            lines << wireText(!device         ? QString()
                              : first == u't' ? device->TReply
                              : first == u's' ? device->SpReply
                                              : device->PwReply);
        }
    }
    replyAfterKey(request, snapshot, listing, lines);
    return lines;
}

// An exact "ipscan" rebuilds the stored listing and answers with the number ScanListing::replace
// returns. "ipscan" followed by an index answers that line of the stored listing, or nothing when
// the index is refused or line() has none. The exact match is tested first, since it would also
// pass startsWith.
void DataServerReplies::replyAfterKey(QStringView request, const StationSnapshot& snapshot,
                                      ScanListing& listing, QStringList& lines) const
{
    static const QString ipscan = QStringLiteral("ipscan");
    if (request == u"ddtime") {
        lines << dayNumberText(snapshot);
    } else if (request == u"IPTimer22") {
        lines << (pollingRuns(snapshot) ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (request == u"dttimer") {
        lines << QString::number(snapshot.settings.pollingPeriodS());
    } else if (request == u"dt") {
        lines << QString::number(snapshot.settings.pollingPeriodS()) + u' ' +
                     m_texts.text(u"T_Serv") + QStringLiteral(", s");
    } else if (request == u"allsensors" || request == u"1") {
        // Reports why there is no record: polling is not running, or no record line has arrived
        // yet.
        if (!pollingRuns(snapshot))
            lines << kErrorPrefix + m_texts.text(u"No_reading");
        else if (snapshot.lastRecordLine.isEmpty())
            lines << kErrorPrefix + m_texts.text(u"No_data");
        else
            lines << snapshot.lastRecordLine;
    } else if (request == ipscan) {
        lines << QString::number(listing.replace(scanListing(snapshot)));
    } else if (request.startsWith(ipscan)) {
        if (const auto index = indexOf(request.mid(ipscan.size())))
            if (auto line = listing.line(*index))
                lines << *line;
    } else if (request == u"allmodbus") {
        lines << allModbus(snapshot);
    } else if (request == u"gstat") {
        lines << (pollingRuns(snapshot) ? programWords(snapshot) : QStringLiteral("0"));
    }
}

// No lines give empty bytes, which the data server takes as no reply.
QByteArray DataServerReplies::replyBytes(QByteArrayView request, const StationSnapshot& snapshot,
                                         ScanListing& listing) const
{
    const QStringList lines = reply(core::TextCodec::decode(request), snapshot, listing);
    return lines.isEmpty() ? QByteArray() : core::TextCodec::joinLines(lines);
}

// One line of fields: 1, the timer interval, the device count and the day number. Then come every
// device's TReply and, when the settings ask for them, every SpReply and every PwReply, each block
// in device order. Gives "0" when polling is not running.
QString DataServerReplies::allModbus(const StationSnapshot& snapshot) const
{
    if (!pollingRuns(snapshot))
        return QStringLiteral("0");
    const auto& devices = snapshot.devices.records();
    QString text = field(1) + field(snapshot.timerIntervalMs) + field(snapshot.devices.Devcount()) +
                   field(dayNumberText(snapshot));
    for (const core::DeviceRecord& device : devices)
        text += field(device.TReply);
    if (snapshot.settings.readSetpoint())
        for (const core::DeviceRecord& device : devices)
            text += field(device.SpReply);
    if (snapshot.settings.readPower())
        for (const core::DeviceRecord& device : devices)
            text += field(device.PwReply);
    return text;
}

// A field for the device count, then for each device its position and its words as hex text, one
// field each. It does not check the polling state; gstat does that first.
QString DataServerReplies::programWords(const StationSnapshot& snapshot)
{
    const auto& devices = snapshot.devices.records();
    QString text = field(snapshot.devices.Devcount());
    for (std::size_t d = 0; d < devices.size(); ++d) {
        const core::DeviceRecord& device = devices[d];
        text += field(static_cast<qint64>(d));
        // Record order: the run state, the status words S0 .. S6, the program icon.
        text += field(wordsText(device.RunState, device.Canals));
        for (const auto& words : device.StatusWords)
            text += field(wordsText(words, device.Canals));
        text += field(wordsText(device.ProgramIcon, device.Canals));
    }
    return text;
}

// Tab, carriage return and line feed would end a field or a line on the wire, so they become a
// space and '?'.
QString DataServerReplies::wireText(QStringView text)
{
    QString wire = text.toString();
    wire.replace(u'\t', u' ').replace(u'\r', u'?').replace(u'\n', u'?');
    return wire;
}

// Gives four uppercase hex digits per word, each taken as 16 bits, for as many words as channels
// says. A negative count gives empty text, and counts above kMaxChannels are capped. Two channels
// holding 0x1A and 0xFFFF give "001AFFFF".
QString DataServerReplies::wordsText(const core::DeviceRecord::ChannelWords& words, int channels)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto count = static_cast<std::size_t>(
        std::clamp(channels, 0, static_cast<int>(core::DeviceRecord::kMaxChannels)));
    QString text(static_cast<qsizetype>(count * 4), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t j = 0; j < count; ++j) {
        const auto word = static_cast<quint16>(words[j]);
        for (int shift = 12; shift >= 0; shift -= 4)
            *out++ = QLatin1Char(kHex[(word >> shift) & 0xF]);
    }
    return text;
}

// Line layout: the device count, two lines per device (name, then fields), the sensor count, two
// lines per sensor, then one line with every device's Regtype. Hence the reserve of 2 per device,
// 2 per sensor and 3 more.
QStringList DataServerReplies::scanListing(const StationSnapshot& snapshot) const
{
    const QChar separator = m_regional.decimalSeparator();
    const auto& devices = snapshot.devices.records();
    const auto& sensors = snapshot.sensors.records();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(2 * devices.size() + 2 * sensors.size() + 3));
    lines << QString::number(devices.size());
    for (const core::DeviceRecord& device : devices) {
        lines << wireText(device.Name);
        lines << field(device.NetAdress) + field(device.Prot) + field(device.Canals) +
                     field(device.Lumirex);
    }
    lines << QString::number(sensors.size());
    for (const core::SensorRecord& sensor : sensors) {
        lines << wireText(sensor.Name);
        // A channel or device the configuration does not know is sent as -1.
        lines << field(sensor.Adr) + field(sensor.Can.value_or(-1)) + field(sensor.Protocol) +
                     field(sensor.Dimension) + field(sensor.Ind.value_or(-1)) +
                     field(sensor.Sluj == kNoServiceZone ? 0 : sensor.Sluj) + field(sensor.Dopusk) +
                     field(sensor.Aktiv ? 1 : 0) + field(scaleText(sensor.Mas, separator)) +
                     field(sensor.CanType);
    }
    QString types;
    for (const core::DeviceRecord& device : devices)
        types += field(device.Regtype);
    lines << types;
    return lines;
}

// The day number of passTime in general format at kDayDigits significant digits; "0" when passTime
// is invalid.
QString DataServerReplies::dayNumberText(const StationSnapshot& snapshot) const
{
    if (!snapshot.passTime.isValid())
        return QStringLiteral("0");
    return generalText(core::DateTime::toDays(snapshot.passTime), kDayDigits,
                       m_regional.decimalSeparator());
}

QString DataServerReplies::generalText(double value, int precision, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0.0)
        return QStringLiteral("0");
    const Decimal d = decimalOf(value, precision);
    QString text = d.negative ? QStringLiteral("-") : QString();
    const auto digits = QString::fromLatin1(d.digits);
    if (d.exponent < -4 || d.exponent >= precision) {
        text += digits.front();
        if (digits.size() > 1)
            text += decimalSeparator + digits.mid(1);
        return text + u'E' + QString::number(d.exponent);
    }
    if (d.exponent < 0)
        return text + u'0' + decimalSeparator + QString(-d.exponent - 1, u'0') + digits;
    const qsizetype integerDigits = d.exponent + 1;
    if (digits.size() <= integerDigits)
        return text + digits + QString(integerDigits - digits.size(), u'0');
    return text + digits.left(integerDigits) + decimalSeparator + digits.mid(integerDigits);
}

// Fixed form with digits decimals, but no more decimals than the significant digits at precision
// allow; printf rounds to that many and zeros fill the rest. Values with more integer digits than
// precision fall back to generalText. At precision 3 and digits 1, 100 gives "100,0", 12345 gives
// "1,23E4", and -0.0001 prints as "-0.0" before its sign is dropped.
QString DataServerReplies::fixedText(double value, int precision, int digits,
                                     QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const Decimal rounded = decimalOf(value, precision);
    if (value != 0.0 && rounded.exponent + 1 > precision)
        return generalText(value, precision, decimalSeparator);
    // Fewer decimals when the significant digits run out first; zeros fill up the rest.
    const int decimals = value == 0.0 ? 0 : std::clamp(precision - 1 - rounded.exponent, 0, digits);
    std::array<char, 400> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    QString text = QString::fromLatin1(buffer.data());
    if (digits > 0) {
        if (decimals == 0)
            text += u'.';
        text += QString(digits - decimals, u'0');
    }
    if (text.startsWith(u'-') &&
        std::all_of(text.begin() + 1, text.end(), [](QChar c) { return c == u'0' || c == u'.'; }))
        text.remove(0, 1); // no "-0,0"
    text.replace(u'.', decimalSeparator);
    return text;
}

// Fine scales (at most 0.1, including zero and negatives) use the 5 and 3 settings, others 3 and
// 1. When the result parsed back as a float differs from mas, decimals grow from digits upward
// until it matches, with 45 as the last try. For example, 0.25 at one decimal does not read back,
// so the loop returns "0,25" at two.
QString DataServerReplies::scaleText(float mas, QChar decimalSeparator)
{
    const double value = mas;
    const bool fine = value <= 0.1;
    const int digits = fine ? kScaleFineDigits : kScaleDigits;
    const QString text =
        fixedText(value, fine ? kScaleFinePrecision : kScalePrecision, digits, decimalSeparator);
    // The client multiplies every value by what it reads here: a scale of 0.25 sent as "0,3"
    // would be wrong by a fifth. Such a scale gets the decimals it needs to read back exactly.
    const auto readBack = [decimalSeparator](QString written) {
        // Parsing needs '.', so the regional separator is turned back into a dot first.
        written.replace(decimalSeparator, u'.');
        bool ok = false;
        const float read = static_cast<float>(written.toDouble(&ok));
        return ok ? std::optional<float>(read) : std::nullopt;
    };
    // Non-finite scales are returned as fixedText wrote them.
    if (!std::isfinite(value) || readBack(text) == mas)
        return text;
    for (int decimals = digits; decimals <= kMaxScaleDecimals; ++decimals) {
        const QString exact = QString::number(value, 'f', decimals);
        if (readBack(exact) == mas || decimals == kMaxScaleDecimals)
            return QString(exact).replace(u'.', decimalSeparator);
    }
    return text;
}

} // namespace vostrand::network
