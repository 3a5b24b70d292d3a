#include "storage/stored_value.h"

#include "core/date_time.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vostrand::storage {

double StoredValue::ofSingle(float value)
{
    if (!std::isfinite(value))
        return double(value);
    // Whole numbers (32767, most setpoints) need no trip through text.
    if (value == std::trunc(value) && std::fabs(value) < 1e7f)
        return double(value);
    std::array<char, 32> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    double parsed = double(value);
    std::from_chars(text.data(), written.ptr, parsed);
    return parsed;
}

QDateTime StoredValue::timestampOf(double days)
{
    return core::DateTime::toDateTime(days);
}

} // namespace vostrand::storage
