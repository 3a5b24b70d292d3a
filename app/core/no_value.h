#pragma once

#include <cmath>

#include <QtGlobal>

namespace vostrand::core {

// The register value a device gives for "no value", and the same marker as a number: it
// marks a missing measurement in records, files, replies and the database.
inline constexpr quint16 kNoValueRaw = 0x7FFF;
inline constexpr float NO_VALUE = kNoValueRaw;

// A value is present when its rounded integer differs from 32767. Not-a-number counts as
// missing too: it can never be shown or recorded as a measurement.
inline bool hasValue(float value)
{
    if (std::isnan(value))
        return false;
    // round(value) == 32767 exactly for 32766.5 <= value < 32767.5 (halves round away from
    // zero); comparing with the bounds spares the rounding on every value read.
    return !(value >= NO_VALUE - 0.5f && value < NO_VALUE + 0.5f);
}

} // namespace vostrand::core
