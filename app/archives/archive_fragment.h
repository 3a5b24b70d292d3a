#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vostrand::archives {

// One archived channel: bytes 1..3 of its four-byte descriptor.
struct ChannelDescriptor
{
    static constexpr int kFloat16Type = 16;

    int unitCode = 0;
    int valueType = 0; // 16: 16-bit float; else a signed integer scaled by `decimals`
    int decimals = 0;
};

// Which value of a channel a record word holds; words of one kind come together in a record.
enum class ValueKind
{
    Measured,
    Setpoint,
    Power,
    Other, // a fourth value and beyond: decoded like a measured value
};

// One [FILE] section of a text archive. A key that is missing or does not decode stays null,
// so the fragment dialog can show "?" and the checks can name it.
struct ArchiveFragment
{
    std::optional<int> number;
    std::optional<QDateTime> start; // the device's clock, kept as UTC so that steps never jump
    std::optional<int> stepSeconds;
    std::optional<int> channels;
    std::optional<int> recordSize;
    int eventCode = 0; // -1 when "event=" does not decode
    QString eventText; // "eventtext=", decoded; replaces the code's label when not empty
    std::vector<ChannelDescriptor> descriptors;
    bool hasData = false;
    QByteArray data; // the hex digits of the records

    // Whole records in the data line; null without a record size above 0.
    std::optional<qint64> recordCount() const;
    // Values per channel (record size / channels); 0 when either is missing or 0.
    int valuesPerChannel() const;

    // The parameter that rules the fragment out, or null when it can be read: the last
    // failing one of recordsize, arcchannels, timestep, time, then descriptor (too few
    // channel descriptors would decode channels with another channel's rules).
    std::optional<QString> failedParameter() const;

    QDateTime recordTime(qint64 record) const;

    static constexpr int kHexPerWord = 4;
    // The value of each byte as a hex digit, -1 for the others.
    static constexpr std::array<std::int8_t, 256> kHexDigits = [] {
        std::array<std::int8_t, 256> digits{};
        digits.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            digits[std::size_t(c)] = std::int8_t(c - '0');
        for (int c = 'A'; c <= 'F'; ++c)
            digits[std::size_t(c)] = digits[std::size_t(c - 'A' + 'a')] = std::int8_t(c - 'A' + 10);
        return digits;
    }();

    // The word `channel` (from 0) of `kind` in `record`, as a signed 16-bit number; null when
    // its hex digits are no number.
    std::optional<std::int16_t> word(qint64 record, int channel, int kind) const;
    // The word of the four hex digits at `hex`; null when they are no number.
    static std::optional<std::int16_t> wordOf(const char* hex)
    {
        int bits = 0;
        for (int i = 0; i < kHexPerWord; ++i) {
            const int digit = kHexDigits[static_cast<unsigned char>(hex[i])];
            if (digit < 0)
                return std::nullopt;
            bits = bits << 4 | digit;
        }
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
    }
    // The value of that word: null beyond the service zone, for a 16-bit float outside
    // (0, 9.99e29) or an undecodable word.
    std::optional<double> value(qint64 record, int channel, int kind, int serviceZone) const;

    static ValueKind kindOf(int kind);
    static std::optional<double> decode(std::int16_t word, ValueKind kind,
                                        const ChannelDescriptor& descriptor, int serviceZone);
};

} // namespace vostrand::archives
