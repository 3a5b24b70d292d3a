#pragma once

#include <QDateTime>

namespace vostrand::storage {

// How values and times cross into the tables.
class StoredValue
{
public:
    // A single as the double that prints like it: 21.3f is kept as 21.3, not 21.2999992.
    static double ofSingle(float value);
    // A day number as the timestamp PostgreSQL keeps (local time, to the millisecond).
    static QDateTime timestampOf(double days);
};

} // namespace vostrand::storage
