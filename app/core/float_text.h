#pragma once

#include <QChar>
#include <QString>

namespace vostrand::core {

// Values are kept as 4-byte floats; people and other programs get the shortest decimal that
// reads back as the same float (120.6, not 120.5999984741211).
class FloatText
{
public:
    // "120.6"; an empty text for a NaN or an infinity.
    static QString shortest(float value, QChar decimalSeparator = QLatin1Char('.'));
    // The double nearest that decimal, for cells and rows that hold doubles; a NaN or an
    // infinity stays as it is.
    static double decimal(float value);
};

} // namespace vostrand::core
