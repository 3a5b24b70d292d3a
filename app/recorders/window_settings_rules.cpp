/*
 * Turns interval-box choices, typed minutes and typed axis limits into numbers, and pulls
 * logarithmic axis limits above zero; each function works only from its arguments and keeps no
 * state.
 */
#include "recorders/window_settings_rules.h"

#include <array>
#include <cmath>

namespace vostrand::recorders {

namespace {

constexpr double kMinutesPerDay = 1440.0;
constexpr double kFloor = 1e-16;

constexpr std::array<double, WindowSettingsRules::kIntervalItems> kItemDays = {
    0.0, 1.0 / 24.0, 1.0 / 12.0, 1.0 / 6.0, 1.0 / 3.0, 1.0, 7.0, 31.0, 366.0};

} // namespace

double WindowSettingsRules::intervalDays(int item, const QString& text, double current)
{
    // Item 0 and any index outside the table fall through to the typed text; item 3, for example,
    // gives 1/6 day.
    if (item >= 1 && item < kIntervalItems)
        return kItemDays[static_cast<std::size_t>(item)];
    bool ok = false;
    const qint64 minutes = text.trimmed().toLongLong(&ok);
    // Text "90" gives 90 / 1440 = 0.0625 day; empty text, "abc", "0" or "-5" all keep `current`.
    if (!ok || minutes <= 0)
        return current;
    return static_cast<double>(minutes) / kMinutesPerDay;
}

AxisRange WindowSettingsRules::timeAxisFrom(double start, double width)
{
    return {start, start + width};
}

AxisRange WindowSettingsRules::logarithmicLimits(AxisRange range, double threshold)
{
    if (range.min >= threshold)
        return range;
    // The whole range moves up so that it begins at 1e-16 and keeps the width it had.
    return {kFloor, kFloor + range.width()};
}

std::optional<double> WindowSettingsRules::number(const QString& text, QChar decimalSeparator)
{
    QString value = text.trimmed();
    value.remove(QLatin1Char(' '));
    // Both the regional separator and a comma become '.', and spaces are removed first, so "1
    // 000,5" reads as 1000.5 whatever the separator is.
    value.replace(decimalSeparator, QLatin1Char('.'));
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = value.toDouble(&ok);
    // "inf" or "nan" would convert, but they are refused here, as are non-numbers.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace vostrand::recorders
