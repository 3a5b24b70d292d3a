#pragma once

#include <cmath>

namespace vostrand::core {

// The value that marks a missing measurement in records, files, replies and the database.
inline constexpr float NO_VALUE = 32767.0f;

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
