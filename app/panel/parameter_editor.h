#pragma once

#include "core/device_record.h"
#include "core/ini_document.h"
#include "core/text_table.h"
#include "panel/parameter_values.h"
#include "panel/parameter_write.h"

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::panel {

// What a click on a cell asks for.
struct CellAction
{
    enum class Kind
    {
        None,         // nothing to edit here
        NotSupported, // `message` in a box
        Note,         // `message` in the information label
        Menu,         // `items`, `current` checked; `message` a note for the label, if any
        Toggle,
        Input, // `caption`, `prompt`, `preset`
    };
    Kind kind = Kind::None;
    QString message;
    QStringList items;
    int current = -1;
    QString caption;
    QString prompt;
    QString preset;
};

// An edit of one cell: refused with `error`, or the slot values to store.
struct CellEdit
{
    QString error;
    int channel = 0; // −1: a device-wide slot
    int column = 0;
    int step = 0; // the Al(h) column: 0 Al, 1 h
    std::vector<std::pair<int, int>> slotValues;

    bool refused() const { return !error.isEmpty(); }
};

// The editing model of the parameter pages, the same for the four of them: live mode (the
// device's values, each change written at once by the caller with the plan this gives) and
// profile mode (a profile file's values, changes kept until the whole profile is written).
class ParameterEditor
{
public:
    enum class Mode
    {
        Live,
        Profile,
    };

    ParameterEditor(ParameterPage page, core::DeviceRecord device, core::TextTable texts);

    const ParameterPageTable& table() const { return m_table; }
    const core::DeviceRecord& device() const { return m_device; }
    Mode mode() const { return m_mode; }
    const ParameterValues& values() const { return m_values; }
    int rowCount() const { return m_values.channelCount(); }

    // The alarm or timers page of a device whose record closes it; the note says so.
    bool closed() const;
    QString closedNote() const;

    void showDevice(ParameterValues values);
    // The values of an opened profile, or the refusal when it holds none.
    std::optional<QString> openProfile(const core::IniDocument& document, const QString& fileName);
    // The profile of the current values for the device's channel count.
    core::IniDocument profile() const;
    ParameterWritePlan profilePlan() const;

    QStringList headers() const;
    QString cellText(int channel, int column) const;
    // A timer running in countdown mode: its row blinks while the timers are watched.
    bool countingDown(int channel) const;
    // The alarm page's output indication.
    QString alarmOutputs() const;

    CellAction click(int channel, int column) const;
    // A typed number or time; `step` 1 is the Al(h) column's hysteresis.
    CellEdit type(int channel, int column, const QString& text, int step = 0) const;
    CellEdit choose(int channel, int column, int index) const;
    CellEdit toggle(int channel, int column) const;
    // The device-wide slot `slot` (the archive period typed, the extra output chosen).
    CellEdit typeDevice(int slot, const QString& text) const;
    CellEdit chooseDevice(int slot, int index) const;

    // Profile mode: keeps the edit and returns `ToSaveParam`.
    QString keep(const CellEdit& edit);
    ParameterWritePlan livePlan(const CellEdit& edit) const;
    // After the live write of `edit`: the success text, or the failure text and
    // `NoSaveParam` with the cell's values unknown (the device's value is not known).
    QString written(const CellEdit& edit, const ParameterWriteResult& result);

    static QString timeText(qint64 seconds);
    static std::optional<qint64> parseTime(const QString& text);

private:
    const ParameterColumn& column(int index) const;
    int value(int channel, int slot) const { return m_values.at(channel, slot); }
    bool absent(const ParameterSlot& slot) const;
    QString choiceText(const std::vector<QStringView>& keys, int value) const;
    QString caption(int channel) const;
    QString formatted(int channel, const ParameterColumn& column) const;
    QString writtenValue(const CellEdit& edit) const;
    std::optional<QString> unknownNote(int channel, const ParameterColumn& column) const;
    CellEdit refused(QString error) const;
    void store(const CellEdit& edit);

    const ParameterPageTable& m_table;
    core::DeviceRecord m_device;
    core::TextTable m_texts;
    Mode m_mode = Mode::Live;
    ParameterValues m_values;
};

} // namespace vostrand::panel
