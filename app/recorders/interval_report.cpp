/*
 * Builds the text of the interval result box from finished IntervalStatistics and the two marks.
 * text adds one line per quantity through the templates in Input::texts and writes an em dash for
 * any statistic the computation left empty. It then joins the lines with CR. Mark times and the
 * window width appear as whole seconds truncated toward zero, and every number uses the caller's
 * decimal separator.
 */
#include "recorders/interval_report.h"

#include "comm/value_text.h"

#include <cmath>

#include <QStringList>

namespace vostrand::recorders {

namespace {

constexpr double kSpeedExponentUpTo = 0.01;
constexpr QStringView kNoValue = u"—";

QString seconds(double days)
{
    return QString::number(
        static_cast<qint64>(std::trunc(days * IntervalStatistics::kSecondsPerDay)));
}

QString exponent3(double value, QChar separator)
{
    return comm::ValueText::scientific(value, 3, separator, 2);
}

// An empty optional shows as the dash whatever the format would have done.
QString optionalText(const std::optional<double>& value, auto format)
{
    return value ? format(*value) : kNoValue.toString();
}

} // namespace

QString IntervalReport::speedText(double speed, QChar separator)
{
    // The boundary is inclusive, so exactly 0.01 still comes out in exponent form.
    if (std::fabs(speed) <= kSpeedExponentUpTo)
        return comm::ValueText::scientific(speed, 3, separator, 2);
    return comm::ValueText::fixed(speed, 4, 9, separator);
}

QString IntervalReport::text(const Input& input)
{
    const IntervalStatistics::Result& s = input.statistics;
    const QChar sep = input.separator;
    const auto e3 = [sep](double value) {
        return exponent3(value, sep);
    };
    QStringList lines;
    const core::TextTable& texts = input.texts;
    lines << input.begin + texts.text(u"StatDt").arg(static_cast<qint64>(std::trunc(s.seconds)));
    lines << texts.text(u"StatSpeed").arg(optionalText(s.speed, [sep](double v) {
        return speedText(v, sep);
    }));
    // Each mark's time is given in seconds from the left end of the time axis, not as a date.
    lines << QStringLiteral("T1 = ") + comm::ValueText::fixed(input.first.y, 2, 4, sep) +
                 QStringLiteral(" °C   ( ") + seconds(input.first.x - input.axisMinimum) +
                 QStringLiteral(" c )");
    lines << QStringLiteral("T2 = ") + comm::ValueText::fixed(input.second.y, 2, 4, sep) +
                 QStringLiteral(" °C   ( ") + seconds(input.second.x - input.axisMinimum) +
                 QStringLiteral(" c )");
    lines << texts.text(u"StatWindow").arg(seconds(input.axisWidth)) << QString();
    lines << texts.text(u"StatMean").arg(e3(s.mean), QString::number(s.count));
    lines << texts.text(u"StatDeviation").arg(e3(s.deviation)) << QString();
    lines << texts.text(u"StatTrend");
    // The slope is stored per day; dividing by 86400 turns it into a rate per second, which
    // matches the °C/c unit on the line.
    lines << QStringLiteral("a = ") + optionalText(s.slopePerDay, [&](double a) {
                 return e3(a / IntervalStatistics::kSecondsPerDay);
             }) + QStringLiteral(" °C/c");
    lines << QStringLiteral("b = ") + optionalText(s.intercept, e3) + QStringLiteral(" °C");
    lines << texts.text(u"StatCorrelation").arg(optionalText(s.correlation, [sep](double r) {
        return comm::ValueText::fixed(r, 4, 6, sep);
    })) << QString();
    // Without a spectrum the reason text ends the box, and all the FFT lines are left out,
    // including the closing question.
    if (!input.spectrum) {
        lines << input.noSpectrum;
        return lines.join(QLatin1Char('\r'));
    }
    const QString file = SpectrumFile::fileName(input.caption);
    lines << texts.text(u"StatFftFile") << file;
    lines << texts.text(u"StatFftSize")
                 .arg(QString::number(input.spectrum->exponent),
                      QString::number(input.spectrum->size),
                      QString::number(input.spectrum->stepSeconds));
    lines << texts.text(u"StatFftHeads") << QString();
    // This last line carries the file name again, as the question whether to open it.
    lines << texts.text(u"StatFftOpen").arg(file);
    return lines.join(QLatin1Char('\r'));
}

} // namespace vostrand::recorders
