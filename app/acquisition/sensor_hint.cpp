/*
 * Builds the hover text for one sensor from a published station snapshot. It covers the name,
 * device, link, protocol, scale, the program regulator's state while polling, tolerance, database
 * period and program load time. Every line ends in a carriage return. Formula channels and
 * channels of the math device get no link, protocol, scale or program lines.
 */
#include "acquisition/sensor_hint.h"

#include "acquisition/program_status.h"
#include "core/date_time.h"

#include <cmath>
#include <cstdlib>

namespace vostrand::acquisition {

namespace {

const QString kSeparator = QStringLiteral(" - ");
const QChar kLineEnd = QLatin1Char('\r');

// The label carries its own " - " separator, so the caller appends it straight after the heading.
// It is empty when the device has no protocol, or when the maker's protocol runs over TCP.
QString protocolName(std::optional<core::LinkProtocol> protocol, bool overTcp)
{
    if (!protocol)
        return {};
    switch (*protocol) {
    case core::LinkProtocol::ModbusAscii:
        return QStringLiteral(" - Modbus ASCII");
    case core::LinkProtocol::ModbusRtu:
        return QStringLiteral(" - Modbus RTU");
    case core::LinkProtocol::ModbusTcp:
        return QStringLiteral(" - Modbus TCP/IP");
    case core::LinkProtocol::Maker:
        // The maker's protocol has no TCP form.
        return overTcp ? QString() : QStringLiteral(" - Vostrand");
    }
    return {};
}

QString stepKindText(const ProgramWords& words, const core::Lang& lang)
{
    const auto& s = words.status;
    // Status word 2 picks the kind of step, word 3 gives the hold figure and word 4 the ramp rate.
    // The division is integer, so a rate of 25 shows as 2.
    switch (s[2]) {
    case 0:
        // The rate is kept in tenths of a degree per minute.
        return lang.text(u"HintRamp").arg(s[4] / 10);
    case 1:
        return lang.text(u"HintHold").arg(s[3]);
    case 2:
        return lang.text(u"HintJump");
    case 3:
        return lang.text(u"PrgStop");
    default:
        return lang.text(u"HintUnknown");
    }
}

} // namespace

bool SensorHint::enabled(const core::Settings& settings)
{
    return settings.value(core::SettingKey::SensorHints).toBool();
}

QString SensorHint::scaleText(float mas)
{
    // A zero, negative, NaN or infinite scale shows as 0.1.
    if (!(mas > 0.0f) || !std::isfinite(mas))
        return QStringLiteral("0.1");
    // The scale is rounded to its nearest power of ten. A scale of 100 gives n = 2 and the text
    // "100"; 0.01 gives n = -2 and the text "0.01".
    const long n = std::lround(std::log10(static_cast<double>(mas)));
    if (n >= 0 && n <= 6)
        return QStringLiteral("1") + QString(static_cast<qsizetype>(n), QLatin1Char('0'));
    if (n < 0 && n >= -6)
        return QStringLiteral("0.") + QString(static_cast<qsizetype>(-n - 1), QLatin1Char('0')) +
               QLatin1Char('1');
    // Powers above 10^6 or below 10^-6 give an empty text.
    return {};
}

QString SensorHint::text(const StationSnapshot& snapshot, int sensorIndex, const core::Lang& lang,
                         const core::RegionalFormat& regional)
{
    // An index outside the sensor table gives an empty hint.
    if (!snapshot.sensors.isValidIndex(sensorIndex))
        return {};
    const core::SensorRecord& sensor = snapshot.sensors.at(sensorIndex);
    const auto owner = snapshot.sensors.ownerOf(sensorIndex, snapshot.devices);
    const core::DeviceRecord* device = owner ? &snapshot.devices.at(*owner) : nullptr;
    // A channel counts as math when it is a formula itself or when it belongs to the math device.
    const bool math = sensor.isFormula() || (device && device->isMathDevice());

    QString hint;
    const auto line = [&hint](const QString& text) {
        hint += text + kLineEnd;
    };
    line(lang.text(u"Name_Sensor") + kSeparator + sensor.Name);
    line(lang.text(u"Device") + kSeparator + (device ? device->Name : QString()));
    if (device && !math) {
        if (device->YesRJ45) {
            line(lang.text(u"IP") + kSeparator + device->IP);
            line(lang.text(u"IP_Port") + kSeparator + device->IPPort);
        } else {
            line(lang.text(u"Port") + kSeparator + device->Port);
            line(lang.text(u"Baund") + kSeparator + device->BaudRate);
        }
        if (const QString name = protocolName(device->protocol(), device->YesRJ45); !name.isEmpty())
            line(lang.text(u"Protocol") + name);
    }
    if (!math)
        line(lang.text(u"Scale") + kSeparator + scaleText(sensor.Mas));
    // The program lines appear only while polling, and only for a numbered channel on a program
    // regulator.
    if (device && !math && device->Regtype == core::DeviceRecord::kProgramRegulator &&
        snapshot.state == PollingState::Polling && sensor.Can) {
        const ProgramWords words = ProgramWords::ofChannel(*device, *sensor.Can);
        line(lang.text(u"PrgRegulator"));
        line(lang.text(u"PrgNumber") + ProgramStatus::numberText(words.status[0]) +
             ProgramStatus::runStateText(words.run, lang.table()));
        line(lang.text(u"HintStep") + ProgramStatus::numberText(words.status[1]) +
             stepKindText(words, lang));
    }
    // The sign of Dopusk picks heater or cooler. Its magnitude is in tenths, so -25 shows as a
    // cooler with 2.5.
    if (sensor.Dopusk != 0) {
        const QString kind =
            sensor.Dopusk > 0 ? lang.text(u"HintHeater") : lang.text(u"HintCooler");
        line(lang.text(u"Dopusk") + kind +
             regional.formatNumber(std::abs(sensor.Dopusk) / 10.0, 1));
    }
    // The database period shows only when the database is on and adds current values.
    if (snapshot.settings.databaseOn() && snapshot.settings.databaseAddCurrent())
        line(lang.text(u"Period_b") + kSeparator + QString::number(sensor.Period));
    if (device && !math && device->ybase)
        line(lang.text(u"PrgLoadedTo") + QStringLiteral("\t\t") +
             regional.formatDateTime(core::DateTime::toDateTime(device->ltim)));
    return hint;
}

} // namespace vostrand::acquisition
