/*
 * Converts between a stored FontLook and a QFont. The family, and any attribute the look does not
 * carry, come from a fallback font; the colour is kept beside the font when going the other way.
 */
#include "recorders/ui/font_looks.h"

#include <algorithm>

namespace vostrand::recorders::ui {

QFont fontOf(const FontLook& look, const QFont& fallback)
{
    QFont font = fallback;
    if (!look.name.isEmpty())
        font.setFamily(look.name);
    // Sizes below 1 point become 1, so a zero or negative stored size still gives a usable font.
    font.setPointSize(std::max(look.size, 1));
    font.setBold(look.bold);
    font.setItalic(look.italic);
    font.setUnderline(look.underline);
    font.setStrikeOut(look.strikeOut);
    return font;
}

FontLook lookOf(const QFont& font, quint32 colour)
{
    FontLook look;
    look.name = font.family();
    // A font sized in pixels has no point size.
    look.size =
        font.pointSize() > 0 ? font.pointSize() : std::max(1, static_cast<int>(font.pointSizeF()));
    look.colour = colour;
    look.bold = font.bold();
    look.italic = font.italic();
    look.underline = font.underline();
    look.strikeOut = font.strikeOut();
    return look;
}

} // namespace vostrand::recorders::ui
