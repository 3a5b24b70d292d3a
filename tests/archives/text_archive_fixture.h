// Text archives built in the tests: the device section and [FILE] sections as the converters
// write them, with any key left out or spoilt on purpose.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <QByteArray>

namespace vostrand::testing {

struct FragmentText
{
    std::string number = "0001";
    std::string time = "1A0C0A090500"; // 2026-12-10 09:05:00
    std::string step = "003C";
    std::string channels = "0002";
    std::string recordSize = "0006";
    std::string event = "00";
    std::string eventText;
    std::string descriptor = "00000001"  // channel 1: °C, integer, 1 decimal
                             "00010000"; // channel 2: %, integer, no decimals
    std::vector<std::uint16_t> words;
    bool withData = true;
};

inline std::string hexWord(std::uint16_t word)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string hex;
    for (int shift = 12; shift >= 0; shift -= 4)
        hex += digits[(word >> shift) & 0xF];
    return hex;
}

inline std::string fragmentSection(const FragmentText& f)
{
    std::string text = "[FILE]\r\nnumber=" + f.number + "\r\ntime=" + f.time + "\r\n";
    text += "timestep=" + f.step + "\r\narcchannels=" + f.channels +
            "\r\nrecordsize=" + f.recordSize + "\r\nevent=" + f.event +
            "\r\neventtext=" + f.eventText + "\r\ndescriptor=" + f.descriptor + "\r\n";
    if (f.withData) {
        text += "[DATA]\r\n";
        for (const auto word : f.words)
            text += hexWord(word);
        text += "\r\n";
    }
    return text;
}

// "ABC" as the name keys hold it: 16-bit groups, low byte first, "0000" at the end.
inline std::string nameHex(const std::string& name)
{
    std::string hex;
    for (std::size_t i = 0; i < name.size(); i += 2) {
        const auto low = std::uint8_t(name[i]);
        const auto high = i + 1 < name.size() ? std::uint8_t(name[i + 1]) : std::uint8_t(0);
        hex += hexWord(std::uint16_t(high << 8 | low));
    }
    return hex + "0000";
}

inline QByteArray textArchive(std::initializer_list<FragmentText> fragments,
                              const std::string& device = "[DEVICE]\r\nadress=0A\r\n")
{
    std::string text = "[ARCFILE]\r\nversion=from vostrand loaded\r\nformat=ASCII-HEX\r\n" + device;
    for (const auto& fragment : fragments)
        text += fragmentSection(fragment);
    return QByteArray::fromStdString(text);
}

} // namespace vostrand::testing
