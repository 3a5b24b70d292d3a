/*
 * Turns the bytes of a text archive into its device section and its fragments. splitLines cuts the
 * bytes into line views; parse then walks them with a little state: lines before the first "FILE"
 * line belong to the device, where a "DEVICE" line turns on the reading of its address and name.
 * Each "FILE" line opens a new fragment whose key lines go through readKey until a "DATA" line;
 * the line after that is kept as the fragment's hex data. The hex helpers turn fixed-width digit
 * groups into numbers, times and channel descriptors, and read loads a file of bounded size before
 * parsing it.
 */
#include "archives/text_archive.h"

#include <limits>

#include <QFile>

namespace vostrand::archives {

namespace {

using Line = QByteArrayView;

// A CR directly followed by LF is one break, so "a\r\nb" gives two lines, not three. A lone CR or
// LF each end a line, so blank lines stay as empty views. The views point into `bytes`, which must
// outlive them.
std::vector<Line> splitLines(QByteArrayView bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.push_back(bytes.sliced(start, i - start));
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is still a line, so a file without a final newline loses nothing.
    if (start < size)
        lines.push_back(bytes.sliced(start));
    return lines;
}

// The text after `key` in the line, or null when the line does not hold the key.
std::optional<Line> after(Line line, QByteArrayView key)
{
    const qsizetype at = line.indexOf(key);
    if (at < 0)
        return std::nullopt;
    return line.sliced(at + key.size());
}

// The leading hex digits of `text` (at most `digits` of them, all there are when -1) as a
// number; null when there are none or fewer than `digits`.
std::optional<qint64> hexNumber(Line text, qsizetype digits = -1)
{
    text = text.trimmed();
    qsizetype end = 0;
    // Without a digit count, 15 digits at most are read: that is 60 bits, so `value` cannot
    // overflow qint64.
    const qsizetype limit = digits < 0 ? std::min<qsizetype>(text.size(), 15) : digits;
    qint64 value = 0;
    for (; end < limit && end < text.size(); ++end) {
        const char c = text[end];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    // "1A2g" gives 0x1A2 = 418, stopping at 'g'. With `digits` 4, "1A" stops after two digits and
    // gives null rather than a short number.
    if (end == 0 || (digits >= 0 && end < digits))
        return std::nullopt;
    return value;
}

std::optional<int> hexInt(Line text, qsizetype digits = -1)
{
    const auto value = hexNumber(text, digits);
    // A value above the int range gives null instead of a truncated int.
    if (!value || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

// Six hex pairs in the order year, month, day, hour, minute, second; the year counts from 2000.
// Each pair is hex, so "0C" is month 12 and "3B" is minute 59. Any missing or non-hex pair, or a
// date or time that Qt rejects, gives null.
std::optional<QDateTime> timeOf(Line text)
{
    text = text.trimmed();
    int parts[6] = {};
    for (int i = 0; i < 6; ++i) {
        const auto part =
            text.size() >= (i + 1) * 2 ? hexInt(text.sliced(i * 2, 2), 2) : std::nullopt;
        if (!part)
            return std::nullopt;
        parts[i] = *part;
    }
    const QDate date(2000 + parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// Groups of 8 hex digits. The first pair must be hex but is not kept; the next three are unit,
// type and decimals. The first bad group ends the list, and an incomplete trailing group is
// ignored.
std::vector<ChannelDescriptor> descriptorsOf(Line text)
{
    text = text.trimmed();
    std::vector<ChannelDescriptor> descriptors;
    for (qsizetype at = 0; at + 8 <= text.size(); at += 8) {
        const auto unit = hexInt(text.sliced(at + 2, 2), 2);
        const auto type = hexInt(text.sliced(at + 4, 2), 2);
        const auto decimals = hexInt(text.sliced(at + 6, 2), 2);
        if (!unit || !type || !decimals || !hexInt(text.sliced(at, 2), 2))
            break;
        descriptors.push_back({*unit, *type, *decimals});
    }
    return descriptors;
}

// The keys of one fragment, from its "FILE" line up to its "DATA" line.
void readKey(Line line, ArchiveFragment& fragment)
{
    // "eventtext=" before "event=" and "timestep=" before "time=": each holds the other's key
    // only in name, but the longer key is the one meant.
    if (const auto number = after(line, "number=")) {
        // Any number of digits is read. A value that is not hex sets the number to null, replacing
        // one read before.
        fragment.number = hexInt(*number);
    } else if (const auto step = after(line, "timestep=")) {
        fragment.stepSeconds = hexInt(*step, 4);
    } else if (const auto time = after(line, "time=")) {
        fragment.start = timeOf(*time);
    } else if (const auto channels = after(line, "arcchannels=")) {
        fragment.channels = hexInt(*channels, 4);
    } else if (const auto size = after(line, "recordsize=")) {
        fragment.recordSize = hexInt(*size, 4);
    } else if (const auto eventText = after(line, "eventtext=")) {
        QString name = TextArchive::decodeName(eventText->trimmed());
        // One leading underscore is dropped from the decoded name.
        if (name.startsWith(QLatin1Char('_')))
            name.remove(0, 1);
        fragment.eventText = name;
    } else if (const auto event = after(line, "event=")) {
        // An event value that is not hex becomes -1.
        fragment.eventCode = hexInt(*event).value_or(-1);
    } else if (const auto descriptor = after(line, "descriptor=")) {
        fragment.descriptors = descriptorsOf(*descriptor);
    }
}

} // namespace

// Group "4142" is the value 0x4142, so its low byte 0x42 ('B') comes before its high byte 0x41
// ('A'), giving "BA". A zero byte inside a group is skipped, so "4100" gives just "A".
QString TextArchive::decodeName(QByteArrayView hex, qsizetype maxDigits)
{
    // For the device name `maxDigits` is kMaxNameLength, 60, so at most 15 groups, or 30 bytes,
    // are read.
    if (maxDigits >= 0)
        hex = hex.first(std::min(hex.size(), maxDigits));
    QByteArray bytes;
    for (qsizetype at = 0; at + 4 <= hex.size(); at += 4) {
        const auto group = hexInt(hex.sliced(at, 4), 4);
        if (!group || *group == 0)
            break;
        if (const char low = char(*group & 0xFF))
            bytes += low;
        if (const char high = char(*group >> 8))
            bytes += high;
    }
    return core::TextCodec::decode(bytes);
}

TextArchive TextArchive::parse(QByteArrayView bytes)
{
    TextArchive archive;
    const std::vector<Line> lines = splitLines(bytes);
    bool inDevice = false;
    bool inData = false;
    ArchiveFragment* fragment = nullptr;
    for (const Line line : lines) {
        // "ARCFILE" also holds "FILE", so such a line must not open a fragment.
        if (line.contains("FILE") && !line.contains("ARCFILE")) {
            archive.fragments.emplace_back();
            // The pointer is taken again after each emplace_back, so a reallocation of the vector
            // never leaves it pointing at moved storage.
            fragment = &archive.fragments.back();
            inDevice = false;
            inData = false;
            continue;
        }
        if (!fragment) {
            if (line.contains("DEVICE"))
                inDevice = true;
            else if (inDevice) {
                // The key is spelled "adress=" in the files; two hex digits are required.
                if (const auto address = after(line, "adress="))
                    archive.address = hexInt(*address, 2);
                else if (const auto name = after(line, "name="))
                    archive.deviceName = decodeName(name->trimmed(), kMaxNameLength);
            }
            continue;
        }
        if (inData) {
            // The one line of hex digits after "[DATA]"; later lines are not the fragment's.
            if (!fragment->hasData) {
                fragment->hasData = true;
                fragment->data = line.trimmed().toByteArray();
            }
            continue;
        }
        // Checked after the "FILE" test, so a line holding both still opens a fragment.
        if (line.contains("DATA")) {
            inData = true;
            continue;
        }
        readKey(line, *fragment);
    }
    return archive;
}

// Every failure comes back as a failed FileResult without an archive; only a file that was read
// whole gets parsed.
TextArchive::Read TextArchive::read(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {core::FileResult::failure(fileName, file.errorString()), std::nullopt};
    // The size is checked before readAll, so a file larger than 1 GiB is never loaded into memory.
    if (file.size() > kMaxFileSize)
        return {core::FileResult::failure(fileName, QStringLiteral("the file is too large")),
                std::nullopt};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {core::FileResult::failure(fileName, file.errorString()), std::nullopt};
    return {core::FileResult::success(fileName), parse(bytes)};
}

} // namespace vostrand::archives
