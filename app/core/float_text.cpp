/*
 * Both functions go through digitsOf, which writes the shortest decimal that reads back as the
 * same float. shortest() turns it into text with the chosen separator, and decimal() parses it as
 * a double.
 */
#include "core/float_text.h"

#include <charconv>
#include <cmath>

namespace vostrand::core {

namespace {

struct Digits
{
    char text[32];
    const char* end = text;
};

// std::to_chars on a float gives exactly the shortest round-trip decimal.
Digits digitsOf(float value)
{
    Digits digits;
    digits.end = std::to_chars(digits.text, digits.text + sizeof digits.text, value).ptr;
    return digits;
}

} // namespace

QString FloatText::shortest(float value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return QString();
    const Digits digits = digitsOf(value);
    // No terminator is written, so the length comes from the end pointer.
    QString text = QString::fromLatin1(digits.text, digits.end - digits.text);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

double FloatText::decimal(float value)
{
    if (!std::isfinite(value))
        return double(value);
    const Digits digits = digitsOf(value);
    double parsed = double(value);
    // 120.6f is 120.5999984741211 as a double; parsing 120.6 gives the double nearest 120.6
    // instead. A failed parse keeps double(value).
    std::from_chars(digits.text, digits.end, parsed);
    return parsed;
}

} // namespace vostrand::core
