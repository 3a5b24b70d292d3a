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

QString optionalText(const std::optional<double>& value, auto format)
{
    return value ? format(*value) : kNoValue.toString();
}

} // namespace

QString IntervalReport::speedText(double speed, QChar separator)
{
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
    lines << input.begin + QStringLiteral("Время между метками dt = ") +
                 QString::number(static_cast<qint64>(std::trunc(s.seconds))) + QStringLiteral(" c");
    lines << QStringLiteral("Скорость (T2-T1)/dt = ") + optionalText(s.speed, [sep](double v) {
                 return speedText(v, sep);
             }) + QStringLiteral(" °C/c");
    lines << QStringLiteral("T1 = ") + comm::ValueText::fixed(input.first.y, 2, 4, sep) +
                 QStringLiteral(" °C   ( ") + seconds(input.first.x - input.axisMinimum) +
                 QStringLiteral(" c )");
    lines << QStringLiteral("T2 = ") + comm::ValueText::fixed(input.second.y, 2, 4, sep) +
                 QStringLiteral(" °C   ( ") + seconds(input.second.x - input.axisMinimum) +
                 QStringLiteral(" c )");
    lines << QStringLiteral("Все окно ") + seconds(input.axisWidth) + QStringLiteral(" c ")
          << QString();
    lines << QStringLiteral("Среднее T = ") + e3(s.mean) + QStringLiteral(" °C, по ") +
                 QString::number(s.count) + QStringLiteral(" точкам");
    lines << QStringLiteral("Стандартное отклонение = ") + e3(s.deviation) + QStringLiteral(" °C")
          << QString();
    lines << QStringLiteral("Линейный тренд y = ax + b ");
    lines << QStringLiteral("a = ") + optionalText(s.slopePerDay, [&](double a) {
                 return e3(a / IntervalStatistics::kSecondsPerDay);
             }) + QStringLiteral(" °C/c");
    lines << QStringLiteral("b = ") + optionalText(s.intercept, e3) + QStringLiteral(" °C");
    lines << QStringLiteral("R = ") +
                 optionalText(s.correlation,
                              [sep](double r) { return comm::ValueText::fixed(r, 4, 6, sep); }) +
                 QStringLiteral(" коэфф. корреляции")
          << QString();
    if (!input.spectrum) {
        lines << input.noSpectrum;
        return lines.join(QLatin1Char('\r'));
    }
    const QString file = SpectrumFile::fileName(input.caption);
    lines << QStringLiteral("Результат быстрого преобразования Фурье (БПФ) в файле ") << file;
    lines << QStringLiteral(" N = 2^") + QString::number(input.spectrum->exponent) +
                 QStringLiteral(" = ") + QString::number(input.spectrum->size) +
                 QStringLiteral(", шаг по t = ") + QString::number(input.spectrum->stepSeconds) +
                 QStringLiteral(" c, колонки содержат:");
    lines << QStringLiteral("| Частота, Гц | Амп = 2Корень(Re^2+Im^2)/N | Re | Im |") << QString();
    lines << QStringLiteral("Откроем файл со спектром ") + file + QStringLiteral(" ?");
    return lines.join(QLatin1Char('\r'));
}

} // namespace vostrand::recorders
