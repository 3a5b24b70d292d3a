/*
 * Builds the text of a sensor's properties window and turns the scale and service zone of a sensor
 * into the list choices the window shows, and back again. The summary() method puts together, in
 * one fixed order, the lines that apply to the owning device's link, its kind and the current
 * polling and database state. setUnits, setScale and setServiceZone write to the station's sensor
 * table only after keyHolds() confirms that the given index still holds the sensor the key
 * describes, so a stale index changes nothing and returns false.
 */
#include "devices/sensor_properties.h"

#include "acquisition/program_status.h"
#include "core/date_time.h"
#include "core/lang.h"
#include "core/station.h"

#include <cmath>

namespace vostrand::devices {

namespace {

constexpr QChar kLineEnd = QLatin1Char('\r');

// Returns an empty name when the device has no protocol, and for the maker protocol on a
// non-serial link, so that summary() leaves out the protocol line in those cases.
QString protocolName(std::optional<core::LinkProtocol> protocol, bool serial)
{
    if (!protocol)
        return QString();
    switch (*protocol) {
    case core::LinkProtocol::ModbusAscii:
        return QStringLiteral("Modbus ASCII");
    case core::LinkProtocol::ModbusRtu:
        return QStringLiteral("Modbus RTU");
    case core::LinkProtocol::ModbusTcp:
        return QStringLiteral("Modbus TCP/IP");
    case core::LinkProtocol::Maker:
        return serial ? QStringLiteral("Vostrand") : QString();
    }
    return QString();
}

QString dataTypeText(const core::SensorRecord& sensor, const core::Lang& lang)
{
    // Only the float16 type has a name; any other type leaves the value after the label empty.
    return sensor.CanType == core::SensorRecord::kFloat16Type ? lang.text(u"PropFloat16")
                                                              : QString();
}

QString stepKindText(const acquisition::ProgramWords& words, const core::Lang& lang)
{
    const auto& s = words.status;
    // The third status word picks the kind of program step. A ramp shows a tenth of the fifth
    // word, and a hold shows the fourth word as it stands. Each choice ends its line.
    switch (s[2]) {
    case 0:
        return lang.text(u"PropRamp").arg(s[4] / 10) + kLineEnd;
    case 1:
        return lang.text(u"PropHold").arg(s[3]) + kLineEnd;
    case 2:
        return lang.text(u"PropJump") + kLineEnd;
    case 3:
        return lang.text(u"PrgStop") + kLineEnd;
    default:
        return lang.text(u"PropUnknown") + kLineEnd;
    }
}

} // namespace

QStringList SensorProperties::scaleChoices(QChar decimalSeparator)
{
    // Uses the given separator so the choices match the user's locale, from 0.001 up to 1000.
    const QString point(decimalSeparator);
    return {QStringLiteral("0") + point + QStringLiteral("001"),
            QStringLiteral("0") + point + QStringLiteral("01"),
            QStringLiteral("0") + point + QStringLiteral("1"),
            QStringLiteral("1"),
            QStringLiteral("10"),
            QStringLiteral("100"),
            QStringLiteral("1000")};
}

int SensorProperties::scaleIndexOf(float mas)
{
    for (std::size_t i = 0; i < kScales.size(); ++i) {
        const float v = kScales[i];
        // Takes the first entry where the value is within ten percent either way. For example, an
        // entry of 10 matches any value strictly between 9 and 11. Values that fit no entry fall
        // back to the default index.
        if (0.9f * v < mas && mas < 1.1f * v)
            return static_cast<int>(i);
    }
    return kDefaultScaleIndex;
}

QStringList SensorProperties::serviceZoneChoices()
{
    QStringList choices;
    for (const qint16 zone : kServiceZones)
        choices << QString::number(zone);
    return choices;
}

int SensorProperties::serviceZoneIndexOf(qint16 sluj)
{
    for (std::size_t i = 0; i < kServiceZones.size(); ++i) {
        if (kServiceZones[i] == sluj)
            return static_cast<int>(i);
    }
    // A zone that is not in the list selects the first choice.
    return 0;
}

QString SensorProperties::unitsFromInput(QStringView typed)
{
    QString units = typed.toString();
    // The slash becomes a space, and the text is then cut to the stored dimension length.
    units.replace(QLatin1Char('/'), QLatin1Char(' '));
    units.truncate(core::SensorRecord::kDimensionLength);
    return units;
}

QString SensorProperties::scaleText(double mas)
{
    // Zero, negative, NaN and infinite values all show as "0.1".
    if (!(mas > 0.0) || !std::isfinite(mas))
        return QStringLiteral("0.1");
    // Rounds to the nearest power of ten. 200 gives log10 2.30, so n is 2 and the text is "100".
    // 0.004 gives log10 -2.40, so n is -2 and the text is "0.01". Powers beyond 10^6 or below
    // 10^-6 give an empty string. This always uses '.', whatever the separator passed to
    // scaleChoices.
    const long n = std::lround(std::log10(mas));
    if (n >= 0 && n <= 6)
        return QStringLiteral("1") + QString(static_cast<int>(n), QLatin1Char('0'));
    if (n >= -6 && n <= -1)
        return QStringLiteral("0.") + QString(static_cast<int>(-n - 1), QLatin1Char('0')) +
               QLatin1Char('1');
    return QString();
}

QString SensorProperties::summary(const core::Lang& lang, const core::SensorRecord& sensor,
                                  const core::DeviceRecord* device, const SummaryContext& context)
{
    const auto t = [&lang](QStringView name) {
        return lang.text(name);
    };
    QString text = t(u"Prop_gaug") + QStringLiteral("\r\r");
    text += t(u"Name_sensor") + QStringLiteral("\t\t") + sensor.Name + kLineEnd;
    // A sensor with no owning device shows only its name and, when the database is current, its
    // period.
    if (!device) {
        if (context.databaseCurrent)
            text += t(u"PropPeriod") + QString::number(sensor.Period) + kLineEnd;
        return text;
    }
    text += t(u"Device") + QStringLiteral("\t\t\t") + device->Name + kLineEnd;
    const bool math = device->isMathDevice();

    const auto linkLines = [&](bool serial) {
        text += t(u"CanType") + QStringLiteral("\t\t") + dataTypeText(sensor, lang) + kLineEnd;
        const QString protocol = protocolName(device->protocol(), serial);
        if (!protocol.isEmpty())
            text += t(u"Protocol") + QStringLiteral("\t\t") + protocol + kLineEnd;
    };
    // A network device shows its address and port. A non-math device on a serial link shows its
    // port and speed. A math device shows neither, and it skips the data type and protocol lines
    // too.
    if (device->YesRJ45) {
        text += t(u"IP") + QStringLiteral("\t\t\t") + device->IP + kLineEnd;
        text += t(u"IP_Port") + QStringLiteral("\t\t\t") + device->IPPort + kLineEnd;
        linkLines(false);
    } else if (!math) {
        text += t(u"Port") + QStringLiteral("\t\t\t") + device->Port + kLineEnd;
        text += t(u"Baund") + QStringLiteral("\t\t") + device->BaudRate + kLineEnd;
        linkLines(true);
    }

    if (device->Lumirex == 0 && !math) {
        text += t(u"Sluj") + QStringLiteral("\t\t") + QString::number(sensor.Sluj) + kLineEnd;
        text += t(u"Scale") + QStringLiteral("\t\t\t") + scaleText(sensor.Mas) + kLineEnd;
    }

    // The program regulator block appears only while polling. A sensor without a channel is looked
    // up as channel -1.
    if (device->Regtype == core::DeviceRecord::kProgramRegulator && context.polling) {
        const acquisition::ProgramWords words =
            acquisition::ProgramWords::ofChannel(*device, sensor.Can.value_or(-1));
        text += t(u"PrgRegulator") + kLineEnd;
        text += t(u"PrgNumber") + acquisition::ProgramStatus::numberText(words.status[0]) +
                acquisition::ProgramStatus::runStateText(words.run, lang.table()) + kLineEnd;
        text += t(u"PropStep") + acquisition::ProgramStatus::numberText(words.status[1]) +
                stepKindText(words, lang);
    }

    if (context.databaseCurrent)
        text += t(u"PropPeriod") + QString::number(sensor.Period) + kLineEnd;
    // The load time is the last line and gets no line end after it.
    if (device->ybase && !math)
        text += t(u"PrgLoadedTo") + QLatin1Char('\t') +
                context.regional.formatDateTime(core::DateTime::toDateTime(device->ltim));
    return text;
}

bool SensorProperties::keyHolds(const core::Station& station, int index, const SensorKey& key)
{
    // Confirms that the index is in range and that the record there is still the one the key
    // describes. This guards against the table changing between reading the index and the edit.
    return station.sensors().isValidIndex(index) && key.matches(station.sensors().at(index));
}

bool SensorProperties::setUnits(core::Station& station, int index, const SensorKey& key,
                                const QString& units)
{
    if (!keyHolds(station, index, key))
        return false;
    const QString stored = unitsFromInput(units);
    station.sensors().edit(index, [&](core::SensorRecord& sensor) { sensor.Dimension = stored; });
    return true;
}

bool SensorProperties::setScale(core::Station& station, int index, const SensorKey& key, float mas)
{
    if (!keyHolds(station, index, key))
        return false;
    station.sensors().edit(index, [mas](core::SensorRecord& sensor) { sensor.Mas = mas; });
    return true;
}

bool SensorProperties::setServiceZone(core::Station& station, int index, const SensorKey& key,
                                      qint16 zone)
{
    if (!keyHolds(station, index, key))
        return false;
    station.sensors().edit(index, [zone](core::SensorRecord& sensor) { sensor.Sluj = zone; });
    // The zone is also copied to the device that owns the sensor, when one is found. A sensor
    // without an owner gets only its own value changed.
    if (const auto owner = station.sensors().ownerOf(index, station.devices()))
        station.devices().edit(*owner, [zone](core::DeviceRecord& device) { device.Zon = zone; });
    return true;
}

} // namespace vostrand::devices
