/*
 * Formats axis tick values with at most five decimals, trailing zeros dropped, a chosen decimal
 * separator and space-grouped thousands. getTickLabel ignores the axis locale and precision.
 */
#include "recorders/ui/value_ticker.h"

#include <cmath>

namespace vostrand::recorders::ui {

namespace {

constexpr int kMaxDecimals = 5;
constexpr int kGroup = 3;

} // namespace

QString ValueTicker::label(double value, QChar separator)
{
    QString text = QString::number(std::fabs(value), 'f', kMaxDecimals);
    qsizetype point = text.indexOf(QLatin1Char('.'));
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (point < 0 || point >= text.size())
        point = text.size();
    else
        text[point] = separator;
    // For 1234.5 with a comma, "1234.50000" becomes "1234.5", then "1234,5", then "1 234,5". A
    // value such as -0.000001 rounds to "0" and gets no minus sign.
    for (qsizetype at = point - kGroup; at > 0; at -= kGroup)
        text.insert(at, QLatin1Char(' '));
    const bool negative = value < 0 && text != QLatin1String("0");
    return negative ? QLatin1Char('-') + text : text;
}

QString ValueTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    return label(tick, m_separator);
}

} // namespace vostrand::recorders::ui
