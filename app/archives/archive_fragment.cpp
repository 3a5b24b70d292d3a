/*
 * Reads values out of one parsed [FILE] section: counts its records, decides whether it can be
 * read, and turns a record's four-hex-digit words into numbers by each channel's descriptor. word,
 * value and decode form the path from a data offset to a scaled number. recordTime dereferences
 * the fragment's fields without checking them, so it relies on failedParameter having found
 * nothing.
 */
#include "archives/archive_fragment.h"

#include "comm/channel_value.h"

#include <cmath>
#include <cstdlib>

namespace vostrand::archives {

std::optional<qint64> ArchiveFragment::recordCount() const
{
    if (!recordSize || *recordSize <= 0)
        return std::nullopt;
    // A partial record is dropped: 130 hex digits are 32 words, and with a record size of 8 that
    // is 4 records.
    return data.size() / kHexPerWord / *recordSize;
}

int ArchiveFragment::valuesPerChannel() const
{
    if (!recordSize || !channels || *channels <= 0 || *recordSize <= 0)
        return 0;
    // Leftover words are dropped: 10 words over 3 channels give 3 values each.
    return *recordSize / *channels;
}

std::optional<QString> ArchiveFragment::failedParameter() const
{
    std::optional<QString> failed;
    // Each check overwrites the last, so with every parameter missing "time" is the one named.
    if (!recordSize || *recordSize < 1)
        failed = QStringLiteral("recordsize");
    if (!channels || *channels < 1)
        failed = QStringLiteral("arcchannels");
    if (!stepSeconds || *stepSeconds < 1)
        failed = QStringLiteral("timestep");
    if (!start)
        failed = QStringLiteral("time");
    if (failed)
        return failed;
    // A record smaller than one word per channel holds no whole value of every channel.
    if (valuesPerChannel() < 1)
        return QStringLiteral("recordsize");
    if (qsizetype(descriptors.size()) < *channels)
        return QStringLiteral("descriptor");
    return std::nullopt;
}

QDateTime ArchiveFragment::recordTime(qint64 record) const
{
    // Expects start and stepSeconds to be set, as failedParameter checks.
    return start->addSecs(record * *stepSeconds);
}

std::optional<std::int16_t> ArchiveFragment::word(qint64 record, int channel, int kind) const
{
    // Words are kind-major within a record: with record size 6 and 2 channels, record 1, channel
    // 1, kind 2 is word 6+4+1 = 11, hex digits 44 to 47.
    const qint64 index = record * *recordSize + qint64(kind) * *channels + channel;
    const qint64 at = index * kHexPerWord;
    // An offset outside the data, such as a truncated last record, gives null instead of a read.
    if (at < 0 || at + kHexPerWord > data.size())
        return std::nullopt;
    return wordOf(data.constData() + at);
}

std::optional<double> ArchiveFragment::value(qint64 record, int channel, int kind,
                                             int serviceZone) const
{
    const auto raw = word(record, channel, kind);
    // A channel without a descriptor cannot be decoded, so its value is null.
    if (!raw || channel >= qsizetype(descriptors.size()))
        return std::nullopt;
    return decode(*raw, kindOf(kind), descriptors[std::size_t(channel)], serviceZone);
}

ValueKind ArchiveFragment::kindOf(int kind)
{
    switch (kind) {
    case 0:
        return ValueKind::Measured;
    case 1:
        return ValueKind::Setpoint;
    case 2:
        return ValueKind::Power;
    default:
        return ValueKind::Other;
    }
}

std::optional<double> ArchiveFragment::decode(std::int16_t word, ValueKind kind,
                                              const ChannelDescriptor& descriptor, int serviceZone)
{
    // The service zone applies to the raw word before any scaling, power included.
    if (std::abs(int(word)) >= serviceZone)
        return std::nullopt;
    // Power is always tenths, whatever the descriptor says: 123 gives 12.3.
    if (kind == ValueKind::Power)
        return word * 0.1;
    if (descriptor.valueType == ChannelDescriptor::kFloat16Type) {
        const double value = comm::ChannelValue::fl16ToFloat(static_cast<std::uint16_t>(word));
        // Zero and negative floats are rejected along with those at or above the ceiling.
        if (value > 0.0 && value < comm::ChannelValue::kFloat16Ceiling)
            return value;
        return std::nullopt;
    }
    // Decimals 0 to 9 are looked up; any others, negative included, go through pow, so -2
    // multiplies by 100.
    static constexpr double kScales[] = {1.0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
    if (descriptor.decimals >= 0 && descriptor.decimals < int(std::size(kScales)))
        return word * kScales[descriptor.decimals];
    return word * std::pow(10.0, -descriptor.decimals);
}

} // namespace vostrand::archives
