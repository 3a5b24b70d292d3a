/*
 * Converts singles and day numbers into the forms the tables are written with.
 */
#include "storage/stored_value.h"

#include "core/date_time.h"
#include "core/float_text.h"

namespace vostrand::storage {

double StoredValue::ofSingle(float value)
{
    return core::FloatText::decimal(value);
}

QDateTime StoredValue::timestampOf(double days)
{
    return core::DateTime::toDateTime(days);
}

} // namespace vostrand::storage
