/*
 * Builds the rows of the parameters tab either from a live device record and its sensors or from a
 * device parameter file that has been read, and keeps every edit in a text copy of the values
 * (`m_values`). Only `ofDevice` and `open` set up a table. `rows()` rebuilds the whole row list
 * from `m_values` on each call, and `editPrompt` and `edit` index into that rebuilt list. A row
 * number therefore depends on the channel count and on whether register rows are shown.
 * Descriptions and "used in" texts are looked up in the text table by key. `save` writes
 * `m_values` out and clears the modified flag only when the write succeeds.
 */
#include "panel/parameter_table.h"

#include "core/register_map.h"
#include "core/sensor_table.h"

#include <array>

#include <QFileInfo>

namespace vostrand::panel {

namespace {

using core::RegisterMap;
using devices::DeviceParameterTexts;

// Where each flag and register is used, as the column "Где задействован" says.
constexpr std::array<QStringView, DeviceParameterTexts::FlagCount> kFlagUseKeys{
    u"PnlUseAll",      u"PnlUseAll",      u"PnlUseEditorPrograms", u"PnlUseEditorPrograms",
    u"PnlUsePrograms", u"PnlUseAlarmTab", u"PnlUseTimerTab",
};

// Indexed by register entry, so its order follows the register map's definitions; `rows()` takes
// entry i from here for the register row of entry i.
constexpr std::array<QStringView, RegisterMap::kSize> kRegisterUseKeys{
    u"PnlUseMain",       u"PnlUseMain",       u"PnlUseMain",       u"PnlUseEditor",
    u"PnlUsePrograms",   u"PnlUsePrograms",   u"PnlUsePrograms",   u"PnlUsePrograms",
    u"PnlUsePrograms",   u"PnlUseRunState",   u"PnlUseRegulation", u"PnlUseRegulation",
    u"PnlUseRegulation", u"PnlUseRegulation", u"PnlUseRegulation", u"PnlUseAlarm",
    u"PnlUseInputs",     u"PnlUseInputs",     u"PnlUseInputs",     u"PnlUseAlarm",
    u"PnlUseAlarm",      u"PnlUseAlarm",      u"PnlUseTimers",     u"PnlUseTimers",
    u"PnlUseTimers",     u"PnlUseTimers",     u"PnlUseTimers",     u"PnlUseTimers",
    u"PnlUseTimers",     u"PnlUseInputs",     u"PnlUseInfo",       u"PnlUseRegulation",
    u"PnlUseStatus",
};

// Rows whose description reads otherwise in the view of an opened file.
constexpr std::array<QStringView, 5> kFileWorded{u"alarm_in", u"MPrg0160", u"MIn01B0", u"MOut0215",
                                                 u"MStatus0221"};

// The register map's Latin-1 name is the row name; `description()` builds its text key from it and
// compares it with `kFileWorded`.
QString registerName(std::size_t entry)
{
    return QString::fromLatin1(RegisterMap::definitions()[entry].name);
}

// The float is widened to double before formatting, and six digits after the point hide the
// float's rounding: 0.1f prints as 1.000000E-01.
QString scaleText(float mas)
{
    // Scientific, with a two-digit exponent: "1.000000E-01".
    return QString::number(static_cast<double>(mas), 'E', 6);
}

// One to four hexadecimal digits, blanks around allowed.
std::optional<quint16> parseHex(const QString& text)
{
    // Trimming comes first, so " 1a " passes. More than four digits is refused, so every accepted
    // value fits a quint16: "FFFF" gives 65535, while "10000" is refused.
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 4)
        return std::nullopt;
    for (const QChar c : digits) {
        if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            return std::nullopt;
    }
    // Base 16 conversion of the checked digits: "1a" gives 26.
    return static_cast<quint16>(digits.toUInt(nullptr, 16));
}

} // namespace

// Unlocking is sticky: once the right code has been given, a later wrong code still returns true,
// because nothing resets `m_unlocked`.
bool EngineerPassword::enter(QStringView code)
{
    if (code == kCode)
        m_unlocked = true;
    return m_unlocked;
}

ParameterTable::ParameterTable(Source source, bool unlocked, core::TextTable texts)
    : m_source(source)
    , m_unlocked(unlocked)
    , m_texts(std::move(texts))
{}

ParameterTable ParameterTable::ofDevice(const core::DeviceRecord& device,
                                        const core::SensorTable& sensors, int deviceIndex,
                                        bool unlocked, core::TextTable texts)
{
    // A negative `Canals` is clamped to zero channels. A channel that no sensor maps to keeps its
    // default texts.
    ParameterTable table(Source::Device, unlocked, std::move(texts));
    DeviceParameterTexts& values = table.m_values;
    values.channels.resize(static_cast<std::size_t>(std::max<int>(device.Canals, 0)));
    // A sensor counts only when it belongs to `deviceIndex` and has a channel within 0..Canals-1.
    // When two sensors name the same channel, the later one overwrites the earlier.
    for (int i = 0; i < sensors.SensCount(); ++i) {
        const core::SensorRecord& sensor = sensors.at(i);
        if (sensor.Ind != deviceIndex || !sensor.Can || *sensor.Can < 0 ||
            *sensor.Can >= device.Canals)
            continue;
        DeviceParameterTexts::Channel& channel = values.channels[std::size_t(*sensor.Can)];
        channel.Dimension = sensor.Dimension;
        channel.Mas = scaleText(sensor.Mas);
        channel.CanType = QString::number(sensor.CanType);
    }
    // The order of these values pairs them by index with `DeviceParameterTexts::kFlagNames` and
    // `kFlagUseKeys` in `rows()`.
    const std::array<qint16, DeviceParameterTexts::FlagCount> flags{
        device.Regtype, device.Lumirex,  device.Prcount, device.Prtype,
        device.FirstPr, device.alarm_in, device.timer_in};
    for (std::size_t flag = 0; flag < flags.size(); ++flag)
        values.flags[flag] = QString::number(flags[flag]);
    for (std::size_t entry = 0; entry < RegisterMap::kSize; ++entry)
        values.registers[entry] = DeviceParameterTexts::registerText(
            device.registers.at(static_cast<RegisterMap::Entry>(entry)));
    table.m_fileName = devices::DeviceParameterFile::fileName(device.Name);
    return table;
}

// A read failure is reported as "fileName: error". A file that yields no channel count is refused
// with a message built around its bare file name, without folders.
OpenedParameters ParameterTable::open(const QString& path, bool unlocked, core::TextTable texts)
{
    OpenedParameters opened;
    const devices::ParameterFileRead read = devices::DeviceParameterFile::read(path);
    if (!read.file) {
        opened.message = read.result.fileName + QStringLiteral(": ") + read.result.error;
        return opened;
    }
    const QString name = QFileInfo(path).fileName();
    const auto channels = read.file->channelCount();
    if (!channels) {
        opened.message =
            texts.text(u"PnlParNoParameters") + name + texts.text(u"PnlParNoParametersEnd");
        return opened;
    }
    ParameterTable table(Source::File, unlocked, std::move(texts));
    table.m_values = read.file->texts(*channels);
    table.m_fileName = name;
    opened.table = std::move(table);
    return opened;
}

// Row order is three rows per channel (Dimension, Mas, CanType), then the flags, then the
// registers when shown. With two channels, row 4 is channel 1's Mas, named "2.Mas", because names
// count channels from 1.
std::vector<ParameterRow> ParameterTable::rows() const
{
    using Kind = ParameterRow::Kind;
    std::vector<ParameterRow> rows;
    for (std::size_t channel = 0; channel < m_values.channels.size(); ++channel) {
        const DeviceParameterTexts::Channel& values = m_values.channels[channel];
        const QString prefix = QString::number(channel + 1) + QLatin1Char('.');
        const int index = static_cast<int>(channel);
        rows.push_back({Kind::Dimension,
                        index,
                        prefix + QStringLiteral("Dimension"),
                        values.Dimension,
                        {},
                        {}});
        rows.push_back({Kind::Mas, index, prefix + QStringLiteral("Mas"), values.Mas, {}, {}});
        rows.push_back(
            {Kind::CanType, index, prefix + QStringLiteral("CanType"), values.CanType, {}, {}});
    }
    for (int flag = 0; flag < DeviceParameterTexts::FlagCount; ++flag)
        rows.push_back({Kind::Flag,
                        flag,
                        DeviceParameterTexts::kFlagNames[flag].toString(),
                        m_values.flags[flag],
                        {},
                        m_texts.text(kFlagUseKeys[flag])});
    if (showsRegisters()) {
        for (std::size_t entry = 0; entry < RegisterMap::kSize; ++entry)
            rows.push_back({Kind::Register,
                            static_cast<int>(entry),
                            registerName(entry),
                            m_values.registers[entry],
                            {},
                            m_texts.text(kRegisterUseKeys[entry])});
    }
    // Descriptions are filled in only after every row exists. Channel rows carry an empty "used
    // in" text, so they fall back to the `PnlUseAll` text.
    for (ParameterRow& row : rows) {
        row.description = description(row);
        if (row.usedIn.isEmpty())
            row.usedIn = m_texts.text(u"PnlUseAll");
    }
    return rows;
}

// Channel rows append the 1-based channel number to a fixed text. Flag and register rows look up
// "PnlPar." plus the row name, or "PnlParFile." plus the name for a `kFileWorded` row of an opened
// file: "alarm_in" from a file uses the key "PnlParFile.alarm_in".
QString ParameterTable::description(const ParameterRow& row) const
{
    const QString channel = QString::number(row.index + 1);
    switch (row.kind) {
    case ParameterRow::Kind::Dimension:
        return m_texts.text(u"PnlParDimension") + channel;
    case ParameterRow::Kind::Mas:
        return m_texts.text(u"PnlParMas") + channel;
    case ParameterRow::Kind::CanType:
        return m_texts.text(u"PnlParCanType") + channel + m_texts.text(u"PnlParCanTypeEnd");
    case ParameterRow::Kind::Flag:
    case ParameterRow::Kind::Register:
        break;
    }
    const bool fileWorded =
        m_source == Source::File &&
        std::find(kFileWorded.begin(), kFileWorded.end(), row.name) != kFileWorded.end();
    return m_texts.text((fileWorded ? QStringLiteral("PnlParFile.") : QStringLiteral("PnlPar.")) +
                        row.name);
}

QString ParameterTable::headers() const
{
    return m_texts.text(u"PnlParHeaders");
}

// Lines are joined with "\r". A file table shows its file, its folder and the file scan text. A
// locked device table shows only the locked label, and an unlocked one shows the proposed file
// name, the folder and the device scan text.
QString ParameterTable::label(const QString& folder) const
{
    const QString folderLine = m_texts.text(u"PnlParLabelFolder") + folder + QStringLiteral("\r");
    if (m_source == Source::File)
        return m_texts.text(u"PnlParLabelFile") + m_fileName + QStringLiteral("\r") + folderLine +
               m_texts.text(u"PnlParLabelFileScan");
    if (!m_unlocked)
        return m_texts.text(u"PnlParLabelLocked");
    return m_texts.text(u"PnlParLabelDevice") + m_fileName + QStringLiteral("\r") + folderLine +
           m_texts.text(u"PnlParLabelDeviceScan");
}

QString ParameterTable::lockedEditLabel() const
{
    return m_texts.text(u"PnlParEditLocked");
}

QString ParameterTable::editCaption() const
{
    return m_texts.text(u"PnlParEditCaption");
}

// Out-of-range rows give an empty prompt. Plain rows end in " =". Register rows get the
// description, the register text, the prompt and the hexadecimal hint, in that order.
QString ParameterTable::editPrompt(int row) const
{
    const std::vector<ParameterRow> all = rows();
    if (row < 0 || row >= static_cast<int>(all.size()))
        return {};
    const ParameterRow& chosen = all[std::size_t(row)];
    const QString prompt = m_texts.text(u"PnlParEditPrompt") + chosen.name;
    if (!chosen.isRegister())
        return prompt + QStringLiteral(" =");
    return chosen.description + m_texts.text(u"PnlParEditRegister") + prompt +
           m_texts.text(u"PnlParEditHex");
}

// The lock is checked before the row number, so while locked every row gets the locked label. An
// out-of-range row returns a default result: not accepted, with an empty error.
ParameterEdit ParameterTable::edit(int row, const QString& text)
{
    if (!m_unlocked)
        return {false, lockedEditLabel()};
    const std::vector<ParameterRow> all = rows();
    if (row < 0 || row >= static_cast<int>(all.size()))
        return {};
    const ParameterRow& chosen = all[std::size_t(row)];
    const auto index = static_cast<std::size_t>(chosen.index);
    switch (chosen.kind) {
    case ParameterRow::Kind::Dimension:
        m_values.channels[index].Dimension = text;
        break;
    case ParameterRow::Kind::Mas:
        m_values.channels[index].Mas = text;
        break;
    case ParameterRow::Kind::CanType:
        m_values.channels[index].CanType = text;
        break;
    case ParameterRow::Kind::Flag:
        m_values.flags[index] = text;
        break;
    // Only register rows are parsed. The stored text is rebuilt by `registerText` from the number,
    // so "a" and "000A" end up shown alike.
    case ParameterRow::Kind::Register: {
        const auto address = parseHex(text);
        // A refused hex text returns before `m_modified` is set, leaving both the value and the
        // modified flag untouched.
        if (!address)
            return {false,
                    m_texts.text(u"PnlParHexError") + text + m_texts.text(u"PnlParHexErrorEnd")};
        m_values.registers[index] = DeviceParameterTexts::registerText(*address);
        break;
    }
    }
    // Any accepted edit marks the table modified, even when the text is unchanged.
    m_modified = true;
    return {true, {}};
}

// On failure the table stays modified, so Save remains usable for another attempt.
core::FileResult ParameterTable::save(const QString& path)
{
    const core::FileResult result = devices::DeviceParameterFile::write(path, m_values);
    if (result.ok)
        m_modified = false;
    return result;
}

} // namespace vostrand::panel
