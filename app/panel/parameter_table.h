#pragma once

#include "core/device_record.h"
#include "core/text_codec.h"
#include "core/text_table.h"
#include "devices/device_parameter_file.h"

#include <optional>
#include <vector>

#include <QString>
#include <QStringView>

namespace vostrand::core {
class SensorTable;
}

namespace vostrand::panel {

// The engineer password of the parameters tab: asked on entering the tab until it has been
// given once, then the tab stays unlocked for the rest of the run. The panel keeps one for
// the whole run (not one per window), so a second visit does not ask again.
class EngineerPassword
{
public:
    static constexpr QStringView kCode = u"9718";

    bool mustAsk() const { return !m_unlocked; }
    bool unlocked() const { return m_unlocked; }
    // True when `code` is the password; anything else leaves the tab locked.
    bool enter(QStringView code);

private:
    bool m_unlocked = false;
};

// One row of the parameters table: "Параметр", "Значение", "Описание и возможные значения",
// "Где задействован".
struct ParameterRow
{
    enum class Kind
    {
        Dimension,
        Mas,
        CanType,
        Flag,
        Register,
    };

    Kind kind = Kind::Flag;
    int index = 0; // the channel (from 0), the flag or the register entry
    QString name;
    QString value;
    QString description;
    QString usedIn;

    bool isRegister() const { return kind == Kind::Register; }
};

// What an edit of a row brought.
struct ParameterEdit
{
    bool accepted = false;
    QString error; // the message when refused; the old value stays
};

struct OpenedParameters;

// The parameters tab without its widgets: the rows of the live device record (per-channel
// settings, the type flags and, once unlocked, the register map) or of a device parameter
// file, edits of them, and the file they are saved to. Nothing here writes to a device or
// changes the live record: edits change this table only.
class ParameterTable
{
public:
    enum class Source
    {
        Device, // the live record, drawn in bold
        File,   // an opened device parameter file
    };

    // The live record of device `deviceIndex`; its channels' settings come from its sensors.
    // Locked: the per-channel rows and the type flags only, no edits.
    static ParameterTable ofDevice(const core::DeviceRecord& device,
                                   const core::SensorTable& sensors, int deviceIndex, bool unlocked,
                                   core::TextTable texts);
    // Every row of the file, missing keys as their defaults; a file without channels
    // (`can_count` 0 or missing) is refused.
    static OpenedParameters open(const QString& path, bool unlocked, core::TextTable texts);

    Source source() const { return m_source; }
    bool unlocked() const { return m_unlocked; }
    std::vector<ParameterRow> rows() const;
    int channelCount() const { return static_cast<int>(m_values.channels.size()); }
    const devices::DeviceParameterTexts& values() const { return m_values; }
    // Save becomes usable with the first accepted edit.
    bool modified() const { return m_modified; }

    // The column captions, separated by TAB.
    QString headers() const;
    // The label above the table; `folder` is where the file is saved ("Options").
    QString label(const QString& folder) const;
    // The label after a click on a row while locked.
    QString lockedEditLabel() const;

    QString editCaption() const;
    QString editPrompt(int row) const;
    // A register row takes a hexadecimal number (shown again as four digits); any other row
    // takes the text as typed. Refused while locked.
    ParameterEdit edit(int row, const QString& text);

    // The name proposed to Save: "Driver_<device>.ini" for the live record, else the opened
    // file's own name.
    QString proposedFileName() const { return m_fileName; }
    // Rewrites the file at `path` from the table; the table is unmodified afterwards.
    core::FileResult save(const QString& path);

private:
    ParameterTable(Source source, bool unlocked, core::TextTable texts);

    bool showsRegisters() const { return m_unlocked || m_source == Source::File; }
    QString description(const ParameterRow& row) const;

    Source m_source;
    bool m_unlocked;
    core::TextTable m_texts;
    devices::DeviceParameterTexts m_values;
    QString m_fileName;
    bool m_modified = false;
};

// A device parameter file opened into the table, or why not.
struct OpenedParameters
{
    std::optional<ParameterTable> table;
    QString message; // the refusal or the read error
};

} // namespace vostrand::panel
