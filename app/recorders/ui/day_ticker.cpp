/*
 * Chooses tick steps and labels for an axis whose coordinates are days. generate picks the date
 * format for the current width before the base ticker asks this class for steps, sub-ticks and
 * labels. getTickStep walks a table of round second counts and falls back to whole years past the
 * table. Numeric mode hands everything to the base ticker except the decimal point. Elapsed mode
 * writes signed hours:minutes:seconds.
 */
#include "recorders/ui/day_ticker.h"

#include "core/date_time.h"
#include "recorders/time_navigation.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace vostrand::recorders::ui {

namespace {

// One second as a fraction of a day, because axis coordinates count days.
constexpr double kSecond = 1.0 / 86400.0;

// Steps that keep ticks on round times of the day (in seconds).
constexpr std::array<double, 24> kSteps = {
    1,    2,    5,     10,    15,    30,    60,     120,    300,     600,     900,     1800,
    3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800, 1209600, 2592000, 7776000, 31536000,
};

} // namespace

void DayTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar,
                         int precision, QVector<double>& ticks, QVector<double>* subTicks,
                         QVector<QString>* tickLabels)
{
    // The format must be set before the base generate runs, since the getTickLabel calls made from
    // inside it read m_format.
    m_format = TimeNavigation::labelFormat(range.size());
    QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
}

double DayTicker::getTickStep(const QCPRange& range)
{
    if (m_numeric)
        return QCPAxisTicker::getTickStep(range);
    // A tick count of zero or less is clamped to 1 so the division below cannot be by zero.
    const int count = std::max(tickCount(), 1);
    const double wanted = range.size() / count;
    // The first step at least as wide as the wanted one is used; for example, an axis one hour
    // wide with 5 ticks wants 720 s, which gives the 900 s step (15 minutes).
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        if (kSteps[i] * kSecond < wanted)
            continue;
        // A narrow axis still gets two labels when they fit.
        if (i > 0 && range.size() / (kSteps[i] * kSecond) < 2.0 &&
            range.size() / (kSteps[i - 1] * kSecond) <= count)
            return kSteps[i - 1] * kSecond;
        return kSteps[i] * kSecond;
    }
    // Beyond a year per tick: whole multiples of a year of days.
    const double years = std::ceil(wanted / 365.0);
    return years * 365.0;
}

int DayTicker::getSubTickCount(double tickStep)
{
    if (m_numeric)
        return QCPAxisTicker::getSubTickCount(tickStep);
    // Date axes use the fixed count from setMinorTicks, whatever the step.
    return m_minorTicks;
}

QString DayTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision)
{
    if (m_numeric) {
        QString text = QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
        // Any '.' in the base label becomes m_separator, which is ',' unless it is set otherwise.
        return text.replace(QLatin1Char('.'), m_separator);
    }
    if (m_elapsed)
        return elapsedLabel(tick);
    // The tick's day number is shown as a date-time in the format chosen by generate.
    return core::DateTime::toDateTime(tick).toString(m_format);
}

QString DayTicker::elapsedLabel(double days)
{
    // Rounds to whole seconds, and hours do not wrap at 24: 1.1041666 days gives 95400 s, which is
    // 26 h, 30 min and 0 s.
    const qint64 seconds = std::llround(days * 86400.0);
    const qint64 magnitude = std::abs(seconds);
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
                             .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    // The sign goes in front of the formatted magnitude, so −0.5 day gives "-12:00:00" and never
    // negative fields.
    return seconds < 0 ? QLatin1Char('-') + text : text;
}

} // namespace vostrand::recorders::ui
