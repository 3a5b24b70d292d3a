/*
 * Formats the text of the chart readout. Values are written in fixed notation with the regional
 * decimal separator and the format's digits, and times through the regional date-time and time
 * forms. Spectrum amplitude and frequency use scientific notation with three digits and a
 * two-digit exponent.
 */
#include "recorders/readout_text.h"

#include "comm/value_text.h"
#include "core/date_time.h"

#include <cmath>

namespace vostrand::recorders {

namespace {

constexpr int kSpectrumDigits = 3;
constexpr int kSpectrumExponentDigits = 2;

QString value(double y, const ReadoutText::Format& format)
{
    return comm::ValueText::fixed(y, format.decimals, format.significantDigits,
                                  format.regional.decimalSeparator());
}

QString scientific(double x, const ReadoutText::Format& format)
{
    return comm::ValueText::scientific(x, kSpectrumDigits, format.regional.decimalSeparator(),
                                       kSpectrumExponentDigits);
}

} // namespace

QString ReadoutText::absolute(double y, double x, const Format& format)
{
    const QDateTime time = core::DateTime::toDateTime(x);
    // An x that does not convert to a valid date-time leaves the time part empty.
    return QStringLiteral("  y ; t  ") + value(y, format) + QStringLiteral(" ; ") +
           (time.isValid() ? format.regional.formatDateTime(time) : QString());
}

QString ReadoutText::offsets(double y, double x, double leftMinimum, double timeMinimum,
                             const Format& format)
{
    // dt is split into whole days and a fraction of a day for toTime. fabs keeps that time
    // positive, so dt = -1.25 shows days -1 with the time of 0.25.
    const double dt = x - timeMinimum;
    const double days = std::trunc(dt);
    const QTime timeOfDay = core::DateTime::toTime(std::fabs(dt - days));
    return QStringLiteral("  dy ; dt  ") + value(y - leftMinimum, format) + QStringLiteral(" ; ") +
           QString::number(static_cast<qint64>(days)) + QLatin1Char('/') +
           (timeOfDay.isValid() ? format.regional.formatTime(timeOfDay) : QString());
}

QString ReadoutText::spectrum(std::optional<SpectrumPoint> point, const Format& format)
{
    // With no point under the pointer, the ReadoutAim text is shown instead of numbers.
    if (!point)
        return format.texts.text(u"ReadoutAim");
    return QStringLiteral("n = ") + QString::number(point->index) + QStringLiteral("; A(n) = ") +
           scientific(point->amplitude, format) + QStringLiteral("; f(n) = ") +
           scientific(point->frequency, format) + format.texts.text(u"ReadoutHz");
}

} // namespace vostrand::recorders
