/*
 * Caches the text of every possible 16-bit word for each distinct value rule. A merge formats each
 * word once and reuses the stored text after that.
 */
#include "archives/word_texts.h"

#include "archives/exponent_text.h"

#include <cstring>

namespace vostrand::archives {

namespace {

// One entry for each uint16 value.
constexpr std::size_t kWords = 1 << 16;

} // namespace

WordTexts::WordTexts(int serviceZone, char decimalSeparator)
    : m_serviceZone(serviceZone)
    , m_decimalSeparator(decimalSeparator)
{}

WordTexts::Table::Table(ValueKind kind, ChannelDescriptor descriptor, int serviceZone,
                        char separator)
    : m_kind(kind)
    , m_descriptor(descriptor)
    , m_serviceZone(serviceZone)
    , m_separator(separator)
    , m_texts(kWords)
{}

void WordTexts::Table::make(std::int16_t word, Text& text) const
{
    static_assert(sizeof Text::text >= ExponentText::kMaxLength - 1);
    const auto value = ArchiveFragment::decode(word, m_kind, m_descriptor, m_serviceZone);
    // A word with no value stores "X". Its length of 1 also marks the entry as written.
    if (!value) {
        text.text[0] = 'X';
        text.length = 1;
        return;
    }
    char written[ExponentText::kMaxLength];
    const char* end = ExponentText::write(written, *value, m_separator);
    // The length counts the bytes written up to end; only those bytes are copied.
    text.length = static_cast<std::uint8_t>(end - written);
    std::memcpy(text.text, written, text.length);
}

WordTexts::Table& WordTexts::table(int kind, const ChannelDescriptor& descriptor)
{
    const ValueKind valueKind = ArchiveFragment::kindOf(kind);
    // Powers ignore the descriptor; 16-bit floats ignore the decimals.
    const bool power = valueKind == ValueKind::Power;
    const bool floats = descriptor.valueType == ChannelDescriptor::kFloat16Type;
    // A power channel keys as (2, 0, 0) whatever its descriptor. A 16-bit float keys as (1,
    // kFloat16Type, 0). Any other channel keys as (0, valueType, decimals), so decimals 1 and 2
    // get separate tables.
    const auto key =
        std::tuple{power    ? 2
                   : floats ? 1
                            : 0,
                   power ? 0 : descriptor.valueType, power || floats ? 0 : descriptor.decimals};
    // operator[] inserts an empty pointer for a new key. The table is then built from the first
    // descriptor seen and shared by later channels with the same key.
    auto& table = m_tables[key];
    if (!table)
        table = std::make_unique<Table>(valueKind, descriptor, m_serviceZone, m_decimalSeparator);
    return *table;
}

} // namespace vostrand::archives
