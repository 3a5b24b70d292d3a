#pragma once

#include <array>

#include <QtGlobal>

namespace vostrand::recorders {

// The colours of new series, chosen by a colour number. Colours are kept as 0x00BBGGRR colour
// values, the form the settings, the view companions and the stored layouts use.
class SeriesPalette
{
public:
    static constexpr int kSize = 160;
    static constexpr quint32 kOutOfRange = 0x7F7F7F;

    // Entries 0..15 are the base colours; 16k + j (k = 1..9) blends base colour j with the next
    // one by a fixed fraction. Numbers outside 0..159 give grey.
    static quint32 colour(int number);

    static constexpr int red(quint32 colour) { return static_cast<int>(colour & 0xFF); }
    static constexpr int green(quint32 colour) { return static_cast<int>((colour >> 8) & 0xFF); }
    static constexpr int blue(quint32 colour) { return static_cast<int>((colour >> 16) & 0xFF); }

private:
    static const std::array<quint32, kSize>& table();
};

} // namespace vostrand::recorders
