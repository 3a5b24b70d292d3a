#pragma once

#include "archives/archive_fragment.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace vostrand::archives {

// The merge's value texts by word: a channel's value is a function of its 16-bit word, its
// kind and its descriptor, so each of the 65,536 texts of one such rule is written once, on
// first use, and copied after that ("X" where the word gives no value).
class WordTexts
{
public:
    WordTexts(int serviceZone, char decimalSeparator);

    // One text: `length` bytes of `text`; the whole array may be copied.
    struct Text
    {
        std::uint8_t length = 0; // 0: not written yet
        char text[15];
    };

    class Table
    {
    public:
        Table(ValueKind kind, ChannelDescriptor descriptor, int serviceZone, char separator);
        const Text& text(std::int16_t word)
        {
            Text& text = m_texts[static_cast<std::uint16_t>(word)];
            if (text.length == 0)
                make(word, text);
            return text;
        }

    private:
        void make(std::int16_t word, Text& text) const;

        ValueKind m_kind;
        ChannelDescriptor m_descriptor;
        int m_serviceZone;
        char m_separator;
        std::vector<Text> m_texts;
    };

    // The table of `kind` (from 0) of a channel with `descriptor`.
    Table& table(int kind, const ChannelDescriptor& descriptor);

private:
    int m_serviceZone;
    char m_decimalSeparator;
    // Tables by the parts of the rule that tell values apart.
    std::map<std::tuple<int, int, int>, std::unique_ptr<Table>> m_tables;
};

} // namespace vostrand::archives
