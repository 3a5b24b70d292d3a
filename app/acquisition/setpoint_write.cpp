/*
 * Converts between a channel's 16-bit setpoint register and the value in display units. It also
 * formats the read value and the caption of the setpoint dialog.
 */
#include "acquisition/setpoint_write.h"

#include <cmath>
#include <limits>

namespace vostrand::acquisition {

std::optional<double> SetpointWrite::valueOf(const ChannelRegisterResult& read, float mas)
{
    if (!read.good() || *read.value == core::kNoValueRaw)
        return std::nullopt;
    return valueOfRaw(*read.value, mas);
}

QString SetpointWrite::caption(const ChannelTarget& target, const QString& setPointText)
{
    return QLatin1Char(' ') + setPointText + QLatin1Char(' ') + target.netAdress +
           QLatin1Char('.') + QString::number(target.channel + 1) + QStringLiteral(" - ") +
           target.sensorName;
}

QString SetpointWrite::presetText(const std::optional<double>& value,
                                  const comm::ValueTextFormat& format, const QString& noSignalText)
{
    if (!value)
        return noSignalText;
    return comm::ValueText::fixed(*value, format.decimals, format.significantDigits,
                                  format.decimalSeparator);
}

double SetpointWrite::parseTyped(QStringView text)
{
    QString number = text.trimmed().toString();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    // Non-finite results such as an overflowing number also fall back to the no-value marker.
    return ok && std::isfinite(value) ? value : double(core::NO_VALUE);
}

std::optional<quint16> SetpointWrite::rawFor(double value, float mas)
{
    if (value == double(core::NO_VALUE) || !std::isfinite(value) || !std::isfinite(mas) ||
        mas == 0.0f)
        return std::nullopt;
    // For example, 25.04 with a scale of 0.1 gives 250.4, which rounds to raw 250.
    const double raw = std::round(value / static_cast<double>(mas));
    // Accepted raw values run from -32768 to 32766, because 32767 is the no-value marker.
    if (raw < std::numeric_limits<qint16>::min() || raw >= core::kNoValueRaw)
        return std::nullopt;
    // Negative values pass through the signed type, so -5 is written as 65531.
    return static_cast<quint16>(static_cast<qint16>(raw));
}

double SetpointWrite::valueOfRaw(quint16 raw, float mas)
{
    // The register is read as signed, so 65531 with a scale of 0.1 gives -0.5.
    return static_cast<qint16>(raw) * static_cast<double>(mas);
}

} // namespace vostrand::acquisition
