#pragma once

#include "recorders/axis_range.h"

#include <optional>

#include <QString>

namespace vostrand::recorders {

// The arithmetic of the window-settings dialog and of the logarithmic axes.
class WindowSettingsRules
{
public:
    // Items of the interval box "Интервал": 0 "Оставить" (or any typed text: whole minutes),
    // 1 "1 час", 2 "2 часа", 3 "4 часа", 4 "8 часов", 5 "Сутки", 6 "Неделя", 7 "Месяц",
    // 8 "Год".
    static constexpr int kIntervalItems = 9;

    // The time window in days for the chosen item, or for typed text taken as whole minutes;
    // `current` when the text is not a number.
    static double intervalDays(int item, const QString& text, double current);
    // The time axis from `start` with `width`: when the start is at or past the current
    // maximum the maximum goes first, either way the axis ends start + width.
    static AxisRange timeAxisFrom(double start, double width);
    // A logarithmic axis cannot begin at or below zero: a minimum below `threshold` becomes
    // 1e-16 and the maximum keeps the width above it.
    static AxisRange logarithmicLimits(AxisRange range, double threshold = 1e-16);
    // A typed axis limit: a regional or plain number; null for anything else.
    static std::optional<double> number(const QString& text, QChar decimalSeparator);
};

} // namespace vostrand::recorders
