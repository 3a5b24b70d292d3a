/*
 * Reads, writes and applies a per-device INI-style parameter file kept in an Options folder under
 * the data folder. parse() builds sections keyed by lowercased, trimmed names; each section maps
 * lowercased keys to trimmed values. Every lookup lowers its arguments the same way, so names
 * match regardless of case. texts() and write() convert between the sections and the flat
 * DeviceParameterTexts, filling gaps with defaults. apply() writes file values into a device
 * record and into that device's sensors, using each field's fallback where a value is missing or
 * unreadable.
 */
#include "devices/device_parameter_file.h"

#include "core/file_name_sanitizer.h"
#include "core/sensor_table.h"

#include <cmath>
#include <limits>

#include <QDir>
#include <QFileInfo>

namespace vostrand::devices {

namespace {

using core::RegisterMap;

// The register entries a device being added takes from the file; the rest keep their
// defaults.
constexpr std::array kAddDeviceEntries = {
    RegisterMap::MT0000,   RegisterMap::MSp0030,     RegisterMap::MPw0060,
    RegisterMap::MPrg0160, RegisterMap::MPrN017B,    RegisterMap::MPrS017C,
    RegisterMap::MRun0180, RegisterMap::MTyA019A,    RegisterMap::MSeA01B9,
    RegisterMap::MCoA01D1, RegisterMap::MTyT0200,    RegisterMap::MSpT0201,
    RegisterMap::MTiT0206, RegisterMap::MDopOut0208, RegisterMap::MReT0209,
    RegisterMap::MReT020B, RegisterMap::MSoT020C,    RegisterMap::MArN0205,
    RegisterMap::MArA0212, RegisterMap::MStatus0221,
};

// Section names and keys pass through here both when stored and when looked up. This makes every
// match ignore case and surrounding spaces.
QString lowered(QStringView text)
{
    return text.trimmed().toString().toLower();
}

std::optional<QString> find(const std::map<QString, QString>& section, QStringView key)
{
    const auto found = section.find(lowered(key));
    if (found == section.end())
        return std::nullopt;
    return found->second;
}

qint16 integer(const std::map<QString, QString>& section, QStringView key, qint16 fallback)
{
    const auto text = find(section, key);
    bool ok = false;
    // A missing key leaves ok false, so the fallback is returned. A value outside the qint16
    // range, such as 40000, also gives the fallback instead of wrapping.
    const int value = text ? text->trimmed().toInt(&ok) : 0;
    if (!ok || value < std::numeric_limits<qint16>::min() ||
        value > std::numeric_limits<qint16>::max())
        return fallback;
    return static_cast<qint16>(value);
}

quint16 registerAddress(const std::map<QString, QString>& section, QStringView key,
                        quint16 fallback)
{
    const auto text = find(section, key);
    bool ok = false;
    // Addresses are read as hex without leading zeros needed: "1A0" gives 0x01A0. Anything above
    // 0xFFFF gives the fallback.
    const uint value = text ? text->trimmed().toUInt(&ok, 16) : 0;
    if (!ok || value > 0xFFFF)
        return fallback;
    return static_cast<quint16>(value);
}

float scale(const std::map<QString, QString>& section, float fallback)
{
    const auto text = find(section, u"Mas");
    if (!text)
        return fallback;
    // Written in the regional format: either decimal separator.
    QString number = text->trimmed();
    // "0,01" and "0.01" both give 0.01; a result that is not finite gives the fallback.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return fallback;
    return static_cast<float>(value);
}

quint8 dataType(const std::map<QString, QString>& section, quint8 fallback)
{
    const qint16 value = integer(section, u"CanType", fallback);
    // The value is read as a qint16 first and must then fit in a byte, so 300 or -1 give the
    // fallback.
    return value >= 0 && value <= 0xFF ? static_cast<quint8>(value) : fallback;
}

} // namespace

QString DeviceParameterTexts::defaultFlag(Flag flag)
{
    // PrCount defaults to "20", the same fallback applyDevice() uses; every other flag defaults to
    // "0".
    return flag == PrCount ? QStringLiteral("20") : QStringLiteral("0");
}

QString DeviceParameterTexts::registerText(quint16 address)
{
    // The address 0x1a0 gives "01A0", the four-digit upper-case hex form that registerAddress()
    // reads back.
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

QString DeviceParameterTexts::defaultRegister(RegisterMap::Entry entry)
{
    return registerText(RegisterMap::definitions()[entry].defaultAddress);
}

const QString DeviceParameterFile::kFolderName = QStringLiteral("Options");

QString DeviceParameterFile::fileName(QStringView deviceName)
{
    return QStringLiteral("Driver_") + core::FileNameSanitizer::sanitize(deviceName) +
           QStringLiteral(".ini");
}

QString DeviceParameterFile::folder(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(kFolderName);
}

QString DeviceParameterFile::path(const QString& dataFolder, QStringView deviceName)
{
    return QDir(folder(dataFolder)).filePath(fileName(deviceName));
}

ParameterFileRead DeviceParameterFile::read(const QString& path)
{
    const core::TextFileLines lines = core::TextCodec::readLines(path);
    // The file result and notFound are always passed through. The file is parsed only when the
    // read succeeded; otherwise it stays empty.
    ParameterFileRead read{lines.result, lines.notFound, std::nullopt};
    if (lines.result.ok)
        read.file = parse(lines.lines);
    return read;
}

DeviceParameterFile DeviceParameterFile::parse(const QStringList& lines)
{
    DeviceParameterFile file;
    Section* current = nullptr;
    for (const QString& line : lines) {
        const QStringView text = QStringView(line).trimmed();
        // Blank lines and lines starting with ';' are skipped.
        if (text.isEmpty() || text.startsWith(u';'))
            continue;
        if (text.startsWith(u'[') && text.endsWith(u']')) {
            // A section name seen again continues the same map, because operator[] finds the
            // existing entry or creates a new one.
            current = &file.m_sections[lowered(text.mid(1, text.size() - 2))];
            continue;
        }
        const qsizetype equals = text.indexOf(u'=');
        // Key lines before any section header are ignored, as are lines with no key before '=':
        // "=x" has '=' at position 0 and is dropped.
        if (current == nullptr || equals <= 0)
            continue;
        // try_emplace keeps the first value when a key repeats within a section.
        current->try_emplace(lowered(text.left(equals)), text.mid(equals + 1).trimmed().toString());
    }
    return file;
}

std::optional<QString> DeviceParameterFile::value(QStringView sectionName, QStringView key) const
{
    const Section* found = section(sectionName);
    return found ? find(*found, key) : std::nullopt;
}

std::optional<int> DeviceParameterFile::channelCount() const
{
    const auto text = value(u"Driver", u"can_count");
    bool ok = false;
    // A can_count that is missing, not numeric, zero or negative yields no count.
    const int count = text ? text->trimmed().toInt(&ok) : 0;
    if (!ok || count <= 0)
        return std::nullopt;
    return count;
}

DeviceParameterTexts DeviceParameterFile::texts(int channelCount) const
{
    DeviceParameterTexts texts;
    // Channel sections are named by their plain decimal index ("0", "1", ...). Missing channel
    // values stay empty strings, unlike flags and registers, which take defaults.
    for (int channel = 0; channel < channelCount; ++channel) {
        const QString name = QString::number(channel);
        texts.channels.push_back({value(name, u"Dimension").value_or(QString()),
                                  value(name, u"Mas").value_or(QString()),
                                  value(name, u"CanType").value_or(QString())});
    }
    for (int flag = 0; flag < DeviceParameterTexts::FlagCount; ++flag) {
        const auto key = static_cast<DeviceParameterTexts::Flag>(flag);
        texts.flags[flag] = value(u"Device", DeviceParameterTexts::kFlagNames[flag])
                                .value_or(DeviceParameterTexts::defaultFlag(key));
    }
    const auto& definitions = RegisterMap::definitions();
    // Every register entry gets a text: the [Device] value under the definition's name, or else
    // the default address in hex.
    for (std::size_t entry = 0; entry < RegisterMap::kSize; ++entry)
        texts.registers[entry] = value(u"Device", QString::fromLatin1(definitions[entry].name))
                                     .value_or(DeviceParameterTexts::defaultRegister(
                                         static_cast<RegisterMap::Entry>(entry)));
    return texts;
}

core::FileResult DeviceParameterFile::write(const QString& path, const DeviceParameterTexts& texts)
{
    const auto line = [](QStringView key, const QString& value) {
        return key.toString() + QLatin1Char('=') + value;
    };
    // The name line holds the file's own name taken from the path, not the device name.
    QStringList lines{QStringLiteral("[Driver]"),
                      line(u"can_count", QString::number(texts.channels.size())),
                      line(u"name", QFileInfo(path).fileName())};
    for (std::size_t channel = 0; channel < texts.channels.size(); ++channel) {
        const DeviceParameterTexts::Channel& values = texts.channels[channel];
        // One channel writes a blank line, "[0]", and then Dimension, Mas and CanType lines, even
        // when their values are empty.
        lines << QString() << QLatin1Char('[') + QString::number(channel) + QLatin1Char(']')
              << line(u"Dimension", values.Dimension) << line(u"Mas", values.Mas)
              << line(u"CanType", values.CanType);
    }
    lines << QString() << QStringLiteral("[Device]");
    for (int flag = 0; flag < DeviceParameterTexts::FlagCount; ++flag)
        lines << line(DeviceParameterTexts::kFlagNames[flag], texts.flags[flag]);
    const auto& definitions = RegisterMap::definitions();
    for (std::size_t entry = 0; entry < RegisterMap::kSize; ++entry)
        lines << line(QString::fromLatin1(definitions[entry].name), texts.registers[entry]);
    // The codec's result is returned unchecked to the caller.
    return core::TextCodec::writeLines(path, lines);
}

const DeviceParameterFile::Section* DeviceParameterFile::section(QStringView name) const
{
    const auto found = m_sections.find(lowered(name));
    return found == m_sections.end() ? nullptr : &found->second;
}

void DeviceParameterFile::apply(core::DeviceRecord& device, core::SensorTable& sensors,
                                int deviceIndex, Reader reader) const
{
    // Channels are applied even when there is no [Device] section, and ParamFromDriver is set in
    // every case.
    applyChannels(device, sensors, deviceIndex);
    if (const Section* found = section(u"Device"))
        applyDevice(*found, device, reader);
    device.ParamFromDriver = 1;
}

void DeviceParameterFile::applyChannels(const core::DeviceRecord& device,
                                        core::SensorTable& sensors, int deviceIndex) const
{
    const core::SensorRecord defaults;
    // Only channels below the record's Canals are visited; sections for higher channels are
    // ignored.
    for (int channel = 0; channel < device.Canals; ++channel) {
        const Section* found = section(QString::number(channel));
        if (!found)
            continue;
        // Every sensor with this device index and channel is edited. Dimension becomes empty when
        // its key is missing, while Mas and CanType fall back to a default SensorRecord's values.
        for (int i = 0; i < sensors.SensCount(); ++i) {
            const core::SensorRecord& sensor = sensors.at(i);
            if (sensor.Ind != deviceIndex || sensor.Can != channel)
                continue;
            sensors.edit(i, [&](core::SensorRecord& edited) {
                edited.Dimension = find(*found, u"Dimension").value_or(QString());
                edited.Mas = scale(*found, defaults.Mas);
                edited.CanType = dataType(*found, defaults.CanType);
            });
        }
    }
}

void DeviceParameterFile::applyDevice(const Section& section, core::DeviceRecord& record,
                                      Reader reader) const
{
    // A missing or unreadable key does not keep the record's current value: it writes the fallback
    // shown, so an absent PrCount gives 20.
    record.Regtype = integer(section, u"RegType", 0);
    record.Lumirex = integer(section, u"Lumirex", 0);
    record.Prcount = integer(section, u"PrCount", 20);
    record.Prtype = integer(section, u"PrType", 0);
    record.FirstPr = integer(section, u"FirstPr", 0);
    record.timer_in = integer(section, u"timer_in", 0);
    record.alarm_in = integer(section, u"alarm_in", 0);

    const auto& definitions = RegisterMap::definitions();
    const auto setEntry = [&](RegisterMap::Entry entry) {
        const RegisterMap::Definition& definition = definitions[entry];
        record.registers.set(entry, registerAddress(section, QString::fromLatin1(definition.name),
                                                    definition.defaultAddress));
    };
    // A device search takes every register entry from the file. Adding a device takes only
    // kAddDeviceEntries and leaves the other entries untouched here.
    if (reader == Reader::DeviceSearch) {
        for (std::size_t entry = 0; entry < RegisterMap::kSize; ++entry)
            setEntry(static_cast<RegisterMap::Entry>(entry));
        return;
    }
    for (const RegisterMap::Entry entry : kAddDeviceEntries)
        setEntry(entry);
    // The file its own tab writes has no protocol code: without one, the protocol the device
    // was just identified with stays; a code the link cannot carry is not taken either.
    if (!find(section, u"Modbus"))
        return;
    // An unreadable code becomes -1 before linkProtocolOf(). The protocol changes only when one
    // comes back and the record's YesRJ45 link carries it.
    const auto protocol = core::linkProtocolOf(integer(section, u"Modbus", -1));
    if (protocol && core::rowOf(*protocol).carriedBy(record.YesRJ45))
        record.setProtocol(*protocol);
}

} // namespace vostrand::devices
