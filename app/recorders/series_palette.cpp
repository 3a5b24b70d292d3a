#include "recorders/series_palette.h"

namespace vostrand::recorders {

namespace {

constexpr int kBaseColours = 16;

// clBlack, clLime, clWebGold, clBlue, clFuchsia, clAqua, clRed, clMaroon, clGreen, clOlive,
// clNavy, clPurple, clTeal, clGray, clMoneyGreen, clSkyBlue, and clMedGray as the partner of
// the last one.
constexpr std::array<quint32, kBaseColours + 1> kBase = {
    0x000000, 0x00FF00, 0x00D7FF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x0000FF, 0x000080, 0x008000,
    0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0DCC0, 0xF0CAA6, 0xA4A0A0,
};

struct Fraction
{
    int b;
    int a;
};

// The share of the next colour in rows k = 1..9.
constexpr std::array<Fraction, 9> kFractions = {
    {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {3, 4}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}};

int blendByte(int c, int d, Fraction f)
{
    // Integer arithmetic truncating toward zero, as the stored palettes were made.
    return c - f.b * (c - d) / f.a;
}

quint32 blend(quint32 from, quint32 to, Fraction f)
{
    const int r = blendByte(SeriesPalette::red(from), SeriesPalette::red(to), f);
    const int g = blendByte(SeriesPalette::green(from), SeriesPalette::green(to), f);
    const int b = blendByte(SeriesPalette::blue(from), SeriesPalette::blue(to), f);
    return static_cast<quint32>(r) | (static_cast<quint32>(g) << 8) |
           (static_cast<quint32>(b) << 16);
}

std::array<quint32, SeriesPalette::kSize> makeTable()
{
    std::array<quint32, SeriesPalette::kSize> table{};
    for (int j = 0; j < kBaseColours; ++j)
        table[static_cast<std::size_t>(j)] = kBase[static_cast<std::size_t>(j)];
    for (int k = 1; k <= 9; ++k) {
        for (int j = 0; j < kBaseColours; ++j) {
            const auto index = static_cast<std::size_t>(kBaseColours * k + j);
            table[index] =
                blend(kBase[static_cast<std::size_t>(j)], kBase[static_cast<std::size_t>(j + 1)],
                      kFractions[static_cast<std::size_t>(k - 1)]);
        }
    }
    return table;
}

} // namespace

const std::array<quint32, SeriesPalette::kSize>& SeriesPalette::table()
{
    static const std::array<quint32, kSize> kTable = makeTable();
    return kTable;
}

quint32 SeriesPalette::colour(int number)
{
    if (number < 0 || number >= kSize)
        return kOutOfRange;
    return table()[static_cast<std::size_t>(number)];
}

} // namespace vostrand::recorders
