#pragma once

#include "core/register_map.h"

#include <optional>
#include <vector>

#include <QStringView>

namespace vostrand::panel {

// The four parameter tabs of the panel.
enum class ParameterPage
{
    Inputs,
    Regulation,
    Alarm,
    Timers,
};

// A value nobody knows: not read, not readable or missing from a profile. The devices use
// the same word for "no value", so it is never written.
inline constexpr int kUnknownValue = 0x7FFF;

// When a register of a channel is read or written, from what the channel's record holds.
enum class SlotCondition
{
    Always,
    ResistanceKind,   // input kind 1
    ResistanceWithRo, // input kind 1 and a type below 5 (type 5 shows R itself)
    KnownKind,        // input kind below 4
    Countdown,        // timer mode 1
    Never,            // shown only: not written
};

// One 16-bit value of a channel's record (or of the device's, on channel 0).
struct ParameterSlot
{
    QStringView key{};                               // profile key; empty: not in the profile
    std::optional<core::RegisterMap::Entry> entry{}; // null: no register (the regulator type)
    int offset = 0;
    QStringView token{};         // the write report's token
    int missing = kUnknownValue; // what a missing profile key reads as
    SlotCondition read = SlotCondition::Always;
    SlotCondition write = SlotCondition::Always;
    bool joinsPrevious = false; // read in one request with the slot before it
    bool isUnsigned = false;    // a word of a 32-bit value
    QStringView section{};      // device-wide slots: the profile section
};

// How a cell shows its slots.
enum class CellFormat
{
    Caption,    // the row caption
    Choice,     // a text of `choices`
    SensorType, // a text of the list of the row's input kind
    Number,
    Tenths,     // value / 10
    Ohms,       // value / 10 with one decimal, for resistance thermometers only
    PwmPeriod,  // round(value × 1.28) seconds
    AlarmPair,  // Al(h) in tenths
    Tolerance,  // tenths, for automatic timers only
    Time,       // a 32-bit number of seconds, low word first, as hh:mm:ss
    TimerState, // "запущен", the remaining time or "завершил счет"
};

// How a click on a cell changes it.
enum class CellEditor
{
    None,
    Menu,
    Toggle,
    Number,
    AlarmPair, // two numbers in turn: Al, then h
    Time,
};

// One column of a page: what it shows, how it is edited and what it says.
struct ParameterColumn
{
    QStringView caption{};
    std::vector<int> fields{}; // into the page's channel slots; the first one is edited
    CellFormat format = CellFormat::Number;
    CellEditor editor = CellEditor::None;
    std::vector<QStringView> choices{}; // text keys of the values shown
    std::vector<QStringView> menu{};    // text keys of the editor's items; empty: the choices
    std::vector<QStringView> written{}; // text keys named by the success text; empty: choices
    int scale = 1;                      // what a typed number is multiplied by to be stored
    std::optional<std::pair<int, int>> range{}; // typed values outside are refused
    QStringView rangeError{};
    QStringView notSupported{};
    QStringView prompt{};
    QStringView success{}; // %1 the channel, %2 the value
    QStringView failure{}; // %1 the channel, %2 the register in hexadecimal
    bool blankWithoutAlarm = false;
    bool keepsValueOnFailure = false; // the PWM period keeps what was typed
    // The AlarmPair's second value: its own prompt and texts.
    QStringView prompt2{};
    QStringView success2{};
    QStringView failure2{};
};

// A page as data: its slots in read order, its columns and its texts.
struct ParameterPageTable
{
    ParameterPage page = ParameterPage::Inputs;
    QStringView section{}; // the profile's header section, holding `can_count`
    std::vector<ParameterSlot> channelSlots{};
    std::vector<ParameterSlot> deviceSlots{};
    std::vector<int> writeOrder{}; // channel slots in the order a profile writes them
    bool deviceFirst = false;      // the device-wide slots are written before the channels
    std::vector<ParameterColumn> columns{};
    QStringView noProfile{};
    QStringView question{};
    QStringView reportHeading{};
    QStringView openFilter{};
    QStringView openTitle{};
    QStringView saveFilter{};
    QStringView saveTitle{};
    QStringView namePrefix{};
    QStringView closedNote{}; // empty: the page is never closed

    static const ParameterPageTable& of(ParameterPage page);
    // "inputs", "regulation", "alarm", "timers".
    static std::optional<ParameterPage> pageNamed(QStringView name);

    int slotIndex(QStringView key) const;
};

// The sensor types of input kind `kind` (text keys); empty for an unknown kind.
const std::vector<QStringView>& sensorTypes(int kind);

// Whether `condition` holds for a channel holding `values` of `table`.
bool conditionHolds(SlotCondition condition, const ParameterPageTable& table,
                    const std::vector<int>& values);

} // namespace vostrand::panel
