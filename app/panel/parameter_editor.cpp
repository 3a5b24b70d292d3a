/*
 * Builds the cell texts, click actions and edits of one parameter page from its page table and a
 * device record, and applies edits to the values it holds. A click gives a CellAction, and the
 * user's answer goes through type, choose, toggle, typeDevice or chooseDevice into a CellEdit. In
 * profile mode keep stores that edit at once. In live mode the caller writes livePlan's plan and
 * hands the result to written, which stores the edit only when every write succeeded and otherwise
 * marks the edited values unknown. Messages come from the text table by key, and unknown values
 * show as "?" in cells.
 */
#include "panel/parameter_editor.h"

#include "panel/parameter_profile.h"
#include "panel/parameter_read.h"

#include <cmath>

#include <QRegularExpression>

namespace vostrand::panel {

namespace {

// Shown periods are the register times this, rounded: a register of 100 shows 128. Typed seconds
// are divided by it: 10 s stores 7.8125, rounded to 8.
constexpr double kPwmUnit = 1.28; // seconds per unit of the PWM period register
// alarmOutputs lists a channel as an alarm output when its last channel slot holds this role.
constexpr int kAlarmOutputRole = 5;
// The device-wide extra-output role that counts as an output on alarm, even when no channel is
// listed.
constexpr int kExtraOutputOnAlarm = 1;

// Upper-case hex with no prefix, such as 0x1B5 giving "1B5". Callers append 'h' when they need it.
QString hex(quint16 address)
{
    return QString::number(address, 16).toUpper();
}

// Uses the shortest decimal form, so 235 gives "23.5" and 240 gives "24".
QString tenths(int value)
{
    return QString::number(value / 10.0);
}

// A comma is taken as the decimal point, so "12,5" gives 12.5. Text that does not parse, and
// infinite or NaN results, give nullopt.
std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double number =
        QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

} // namespace

// The table is a reference to a static table, so it stays valid for the editor's whole life.
// m_values is built after m_device because of the order the members are declared in. A negative
// channel count gives zero rows.
ParameterEditor::ParameterEditor(ParameterPage page, core::DeviceRecord device,
                                 core::TextTable texts)
    : m_table(ParameterPageTable::of(page))
    , m_device(std::move(device))
    , m_texts(std::move(texts))
    , m_values(ParameterValues::unknown(m_table, std::max<int>(m_device.Canals, 0)))
{}

// The record's alarm_in or timer_in being zero closes the page. Other pages are never closed.
bool ParameterEditor::closed() const
{
    return (m_table.page == ParameterPage::Alarm && m_device.alarm_in == 0) ||
           (m_table.page == ParameterPage::Timers && m_device.timer_in == 0);
}

// Empty when the page is open. Otherwise the page's closedNote text with the device name filled
// in.
QString ParameterEditor::closedNote() const
{
    return closed() ? m_texts.text(m_table.closedNote).arg(m_device.Name) : QString();
}

// Replaces every value and goes back to live mode, whatever the mode was before.
void ParameterEditor::showDevice(ParameterValues values)
{
    m_values = std::move(values);
    m_mode = Mode::Live;
}

// When the document holds no values for this page, both the values and the mode stay as they were
// and nullopt is returned. On success the confirmation names the file.
std::optional<QString> ParameterEditor::openProfile(const core::IniDocument& document,
                                                    const QString& fileName)
{
    std::optional<ParameterValues> values = ParameterProfile::read(document, m_table);
    if (!values)
        return std::nullopt;
    m_values = std::move(*values);
    m_mode = Mode::Profile;
    return m_texts.text(u"PnlProfOpened").arg(fileName);
}

// Works on a copy. Rows are padded with all-unknown rows, or cut, to the device's channel count:
// profile values for 8 channels written for a 4-channel device keep only the first 4 rows.
core::IniDocument ParameterEditor::profile() const
{
    ParameterValues values = m_values;
    const int count = std::max<int>(m_device.Canals, 0);
    values.channels.resize(static_cast<std::size_t>(count),
                           std::vector<int>(m_table.channelSlots.size(), kUnknownValue));
    return ParameterProfile::write(m_table, values);
}

ParameterWritePlan ParameterEditor::profilePlan() const
{
    return ParameterWritePlan::profile(m_table, m_device, m_values);
}

QStringList ParameterEditor::headers() const
{
    QStringList headers;
    for (const ParameterColumn& column : m_table.columns)
        headers << m_texts.text(column.caption);
    return headers;
}

// at() throws on an index outside the page's columns.
const ParameterColumn& ParameterEditor::column(int index) const
{
    return m_table.columns.at(static_cast<std::size_t>(index));
}

// A slot with no register entry, such as the regulation type, is never absent. Only a slot whose
// entry is missing from the device's register map is absent.
bool ParameterEditor::absent(const ParameterSlot& slot) const
{
    return slot.entry && !m_device.registers.has(*slot.entry);
}

// Any value outside 0..size−1, which includes a value not yet read, shows as "?" and not as a
// text.
QString ParameterEditor::choiceText(const std::vector<QStringView>& keys, int value) const
{
    if (value < 0 || value >= static_cast<int>(keys.size()))
        return QStringLiteral("?");
    return m_texts.text(keys[static_cast<std::size_t>(value)]);
}

// The kind comes from the first field of the first column. Channel 0 with kind 2 gives "1. " and
// the text of choices[2]. The inputs page adds one leading space.
QString ParameterEditor::caption(int channel) const
{
    const ParameterColumn& first = m_table.columns.front();
    const int type = value(channel, first.fields.front());
    const QString number = QString::number(channel + 1);
    if (m_table.page == ParameterPage::Inputs)
        return QLatin1Char(' ') + number + QStringLiteral(". ") + choiceText(first.choices, type);
    return number + QStringLiteral(". ") + choiceText(first.choices, type);
}

// Hours do not wrap at 24: 90061 s gives "25:01:01". Each part is padded to at least two digits.
QString ParameterEditor::timeText(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Takes H:M:S with one or two digits per part, so "7:5:3" gives 25503. The largest accepted time
// is 23:59:59, which is 86399 s.
std::optional<qint64> ParameterEditor::parseTime(const QString& text)
{
    static const QRegularExpression kTime(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2}):(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch match = kTime.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.captured(3).toInt();
    // A time of day.
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return hours * 3600LL + minutes * 60LL + seconds;
}

// The order of checks matters. Caption and the conditional blanks come before the unknown check,
// so a caption still shows its number, and an Ohms or Tolerance cell stays blank rather than "?"
// when its type does not use it.
QString ParameterEditor::formatted(int channel, const ParameterColumn& column) const
{
    const auto slotValue = [&](std::size_t index) {
        return value(channel, column.fields[index]);
    };
    const int raw = slotValue(0);
    if (column.format == CellFormat::Caption)
        return caption(channel);
    // The resistance is shown only for input kind 1. The timer tolerance is shown only for timer
    // type 2.
    if (column.format == CellFormat::Ohms && value(channel, m_table.slotIndex(u"TypeVhod")) != 1)
        return {};
    if (column.format == CellFormat::Tolerance && value(channel, m_table.slotIndex(u"TypeTi")) != 2)
        return {};
    if (column.format == CellFormat::TimerState) {
        // Slots: run state, remaining time low and high word, mode.
        if (raw == kUnknownValue)
            return QStringLiteral("?");
        // A timer that is not running shows blank, but click still lets its state be chosen.
        if (raw != 1)
            return {};
        if (slotValue(3) != 1)
            return m_texts.text(u"PnlTmRunning");
        if (slotValue(1) == kUnknownValue || slotValue(2) == kUnknownValue)
            return QStringLiteral("?");
        // The remaining time is the low word plus 65536 times the high word. Low 3600 with high 1
        // gives 69136 s, shown as "19:12:16".
        const qint64 remaining = slotValue(1) + 65536LL * slotValue(2);
        return remaining < 1 ? m_texts.text(u"PnlTmDone") : timeText(remaining);
    }
    // A cell built from several slots shows "?" as soon as any one of them is unknown.
    for (std::size_t index = 0; index < column.fields.size(); ++index) {
        if (slotValue(index) == kUnknownValue)
            return QStringLiteral("?");
    }
    switch (column.format) {
    case CellFormat::Choice:
        return choiceText(column.choices, raw);
    case CellFormat::SensorType:
        // The list of sensor types depends on the channel's input kind. A kind without a list
        // makes every value show "?".
        return choiceText(sensorTypes(value(channel, m_table.slotIndex(u"TypeVhod"))), raw);
    case CellFormat::Tenths:
    case CellFormat::Tolerance:
        return tenths(raw);
    case CellFormat::Ohms:
        // Ohms keeps one decimal: 1000 shows "100.0".
        return QString::number(raw / 10.0, 'f', 1);
    case CellFormat::PwmPeriod:
        return QString::number(std::lround(raw * kPwmUnit));
    case CellFormat::AlarmPair:
        // The alarm point, with the hysteresis in brackets: 250 and 15 give "25(1.5)".
        return tenths(raw) + QLatin1Char('(') + tenths(slotValue(1)) + QLatin1Char(')');
    case CellFormat::Time:
        return timeText(raw + 65536LL * slotValue(1));
    default:
        return QString::number(raw);
    }
}

// "X" marks a register the device lacks. A cell that depends on an alarm is blank when slot 0, the
// alarm type, is 0. An unknown type is not 0, so that cell still shows.
QString ParameterEditor::cellText(int channel, int columnIndex) const
{
    const ParameterColumn& definition = column(columnIndex);
    if (absent(m_table.channelSlots[static_cast<std::size_t>(definition.fields.front())]))
        return QStringLiteral("X");
    if (definition.blankWithoutAlarm && value(channel, 0) == 0)
        return {};
    return formatted(channel, definition);
}

// True only on the timers page, when the mode slot is 1 and the first field of the last column,
// the run state, is 1. Both must be known.
bool ParameterEditor::countingDown(int channel) const
{
    if (m_table.page != ParameterPage::Timers)
        return false;
    return value(channel, m_table.slotIndex(u"CurRegTi")) == 1 &&
           value(channel, m_table.columns.back().fields.front()) == 1;
}

// The role line shows " X" when the device lacks the register, " ?" when the role is unknown, and
// otherwise the role's text. Each channel whose output role is kAlarmOutputRole then adds a line
// after '\r'. When the extra-output role is not kExtraOutputOnAlarm and no channel is listed, the
// whole text is replaced by the no-outputs message.
QString ParameterEditor::alarmOutputs() const
{
    QString text = m_texts.text(u"PnlAlOutRole");
    const ParameterSlot& extra = m_table.deviceSlots.front();
    const int role = m_values.device.front();
    if (absent(extra))
        text += QStringLiteral(" X");
    else if (role == kUnknownValue)
        text += QStringLiteral(" ?");
    else
        text += QStringLiteral(" - ") +
                choiceText({u"PnlRegDop0", u"PnlRegDop1", u"PnlRegDop2", u"PnlRegDop3"}, role);
    bool anyOutput = role == kExtraOutputOnAlarm;
    // The output role is read from the last channel slot, so the page table must keep that slot
    // last.
    const int output = static_cast<int>(m_table.channelSlots.size()) - 1;
    for (int channel = 0; channel < rowCount(); ++channel) {
        if (value(channel, output) == kAlarmOutputRole) {
            text +=
                QLatin1Char('\r') + m_texts.text(u"PnlAlOutChannel") + QString::number(channel + 1);
            anyOutput = true;
        }
    }
    return anyOutput ? text : m_texts.text(u"PnlAlNoOutputs");
}

// Gives a note only when the cell's first field is unknown, and only for the few columns named
// here. Every other unknown cell gives nullopt. The address is empty when slotAddress gives none.
std::optional<QString> ParameterEditor::unknownNote(int channel,
                                                    const ParameterColumn& definition) const
{
    const int slot = definition.fields.front();
    if (value(channel, slot) != kUnknownValue)
        return std::nullopt;
    const QString device = m_texts.text(u"PnlProfUnknownShow").arg(m_device.Name);
    const auto address =
        slotAddress(m_table.channelSlots[static_cast<std::size_t>(slot)], m_device, channel);
    const QString at = address ? hex(*address) + QLatin1Char('h') : QString();
    if (m_table.page == ParameterPage::Regulation && definition.caption == u"PnlRegColOut")
        return device + m_texts.text(u"PnlRegOutUnknown");
    if (m_table.page == ParameterPage::Alarm && slot == 0)
        return device + m_texts.text(u"PnlAlTypeUnknown").arg(at);
    if (m_table.page == ParameterPage::Timers && slot == 0)
        return device + m_texts.text(u"PnlTmTypeUnknown");
    if (m_table.page == ParameterPage::Timers && definition.caption == u"PnlTmColMode")
        return device + m_texts.text(u"PnlTmModeUnknown").arg(at);
    if (m_table.page == ParameterPage::Timers && definition.caption == u"PnlTmColState")
        return device + m_texts.text(u"PnlTmStateUnknown").arg(at);
    return std::nullopt;
}

// Checks run in order: a missing register first, then the fixed regulation type, then blank cells.
// After that the column's editor decides the kind.
CellAction ParameterEditor::click(int channel, int columnIndex) const
{
    const ParameterColumn& definition = column(columnIndex);
    const int slot = definition.fields.front();
    CellAction action;
    if (absent(m_table.channelSlots[static_cast<std::size_t>(slot)])) {
        action.kind = CellAction::Kind::NotSupported;
        action.message = m_texts.text(definition.notSupported);
        return action;
    }
    if (m_table.page == ParameterPage::Regulation && slot == 0) {
        action.kind = CellAction::Kind::Note;
        // The regulation type cannot be edited. Any Regtype from 0 to 3 gives the fixed note, and
        // any other value gives the unknown-type note.
        const bool known = m_device.Regtype >= 0 && m_device.Regtype <= 3;
        action.message = known ? m_texts.text(u"PnlRegTypeFixed")
                               : m_texts.text(u"PnlProfUnknownShow").arg(m_device.Name) +
                                     m_texts.text(u"PnlRegTypeUnknown");
        return action;
    }
    // The timer-state cell is blank while the timer is stopped, yet it can still be started, so it
    // is exempt here.
    if (cellText(channel, columnIndex).isEmpty() && definition.format != CellFormat::TimerState)
        return action; // a blank cell: nothing to change
    // Empty when the value is known. The Menu kind shows it in the label, next to the menu.
    action.message = unknownNote(channel, definition).value_or(QString());
    const int current = value(channel, slot);
    switch (definition.editor) {
    case CellEditor::None:
        break;
    case CellEditor::Menu: {
        action.kind = CellAction::Kind::Menu;
        // The menu keys are chosen like this: sensor types come from the channel's kind, then a
        // column's separate menu texts if it has any, then its choices. `current` may be unknown,
        // which leaves no item checked in a range check.
        const std::vector<QStringView>& keys =
            definition.format == CellFormat::SensorType
                ? sensorTypes(value(channel, m_table.slotIndex(u"TypeVhod")))
                : (definition.menu.empty() ? definition.choices : definition.menu);
        for (const QStringView key : keys)
            action.items << m_texts.text(key);
        action.current = current;
        break;
    }
    case CellEditor::Toggle:
        action.kind = CellAction::Kind::Toggle;
        break;
    case CellEditor::Number:
    case CellEditor::AlarmPair:
    case CellEditor::Time:
        action.kind = CellAction::Kind::Input;
        action.caption =
            m_device.Name + m_texts.text(u"PnlProfChannel") + QString::number(channel + 1);
        action.prompt = m_texts.text(definition.prompt);
        // The preset is the text the cell shows, so it may be "?" or, for Al(h), both numbers.
        action.preset = cellText(channel, columnIndex);
        break;
    }
    return action;
}

CellEdit ParameterEditor::refused(QString error) const
{
    CellEdit edit;
    edit.error = std::move(error);
    return edit;
}

// A range is checked on the typed number, before scaling. For example, Kp typed "12,5" with scale
// 10 stores 125.
CellEdit ParameterEditor::type(int channel, int columnIndex, const QString& text, int step) const
{
    const ParameterColumn& definition = column(columnIndex);
    CellEdit edit;
    edit.channel = channel;
    edit.column = columnIndex;
    edit.step = step;
    if (definition.editor == CellEditor::Time) {
        const std::optional<qint64> seconds = parseTime(text);
        if (!seconds)
            return refused(m_texts.text(u"PnlProfInputError").arg(text));
        // The time is split into two 16-bit words: 86399 s gives a low word of 20863 and a high
        // word of 1.
        edit.slotValues = {{definition.fields[0], int(*seconds & 0xFFFF)},
                           {definition.fields[1], int(*seconds >> 16)}};
        return edit;
    }
    const std::optional<double> number = parseNumber(text);
    if (!number)
        return refused(m_texts.text(u"PnlProfInputError").arg(text));
    if (definition.range &&
        (*number < definition.range->first || *number > definition.range->second))
        return refused(m_texts.text(definition.rangeError).arg(text));
    const double stored = definition.format == CellFormat::PwmPeriod ? *number / kPwmUnit
                                                                     : *number * definition.scale;
    // A stored value must fit a signed 16-bit register. 3276.8 typed with scale 10 would give
    // 32768, which is refused.
    if (std::fabs(stored) > 32767.0)
        return refused(m_texts.text(u"PnlProfInputError").arg(text));
    // Step 1 of the Al(h) column writes its second field, the hysteresis. A step beyond the
    // column's fields throws.
    const int slot = definition.fields.at(static_cast<std::size_t>(step));
    edit.slotValues = {{slot, int(std::lround(stored))}};
    return edit;
}

// The chosen index is stored as given. It is not checked against the menu here.
CellEdit ParameterEditor::choose(int channel, int columnIndex, int index) const
{
    CellEdit edit;
    edit.channel = channel;
    edit.column = columnIndex;
    edit.slotValues = {{column(columnIndex).fields.front(), index}};
    return edit;
}

CellEdit ParameterEditor::toggle(int channel, int columnIndex) const
{
    const int current = value(channel, column(columnIndex).fields.front());
    // 1 becomes 0. Every other value, including unknown, becomes 1.
    return choose(channel, columnIndex, current == 1 ? 0 : 1);
}

// Only a whole number from 0 to 32767 is taken, so "5.5" and "-1" are both refused.
CellEdit ParameterEditor::typeDevice(int slot, const QString& text) const
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < 0 || number > 32767)
        return refused(m_texts.text(u"PnlInArcInput").arg(text));
    return chooseDevice(slot, number);
}

// A channel of −1 is what store, writtenValue and written use to treat the edit as device-wide.
CellEdit ParameterEditor::chooseDevice(int slot, int index) const
{
    CellEdit edit;
    edit.channel = -1;
    edit.column = -1;
    edit.slotValues = {{slot, index}};
    return edit;
}

void ParameterEditor::store(const CellEdit& edit)
{
    for (const auto& [slot, slotValue] : edit.slotValues) {
        // at() throws when the slot is outside the page's device slots.
        if (edit.channel < 0)
            m_values.device.at(static_cast<std::size_t>(slot)) = slotValue;
        else
            m_values.set(edit.channel, slot, slotValue);
    }
}

QString ParameterEditor::keep(const CellEdit& edit)
{
    store(edit);
    return m_texts.text(u"ToSaveParam");
}

// Used in live mode only. The caller runs the plan and then passes the result to written.
ParameterWritePlan ParameterEditor::livePlan(const CellEdit& edit) const
{
    return ParameterWritePlan::cell(m_table, m_device, edit.channel, edit.slotValues);
}

// Runs after store, so the caption and formatted paths show the new value. Device-wide edits show
// the archive period as a number on the inputs page, and the extra-output role's text elsewhere.
QString ParameterEditor::writtenValue(const CellEdit& edit) const
{
    if (edit.channel < 0) {
        const int chosen = edit.slotValues.front().second;
        return m_table.page == ParameterPage::Inputs
                   ? QString::number(chosen)
                   : choiceText({u"PnlRegDop0", u"PnlRegDop1", u"PnlRegDop2", u"PnlRegDop3"},
                                chosen);
    }
    const ParameterColumn& definition = column(edit.column);
    const int chosen = edit.slotValues.front().second;
    if (definition.format == CellFormat::Caption && m_table.page == ParameterPage::Inputs)
        return caption(edit.channel);
    if (!definition.written.empty())
        return choiceText(definition.written, chosen);
    if (definition.format == CellFormat::Caption)
        return choiceText(definition.choices, chosen);
    if (!definition.menu.empty())
        return choiceText(definition.menu, chosen);
    // Only the edit's first value is shown: the alarm point at step 0, the hysteresis at step 1.
    if (definition.format == CellFormat::AlarmPair)
        return tenths(chosen);
    return formatted(edit.channel, definition);
}

QString ParameterEditor::written(const CellEdit& edit, const ParameterWriteResult& result)
{
    // No outcomes at all counts as failure, even though nothing was refused.
    const bool ok = !result.outcomes.empty() && result.allWritten();
    const bool device = edit.channel < 0;
    const ParameterColumn* definition = device ? nullptr : &column(edit.column);
    const bool second = definition && edit.step == 1;
    const QString channel = QString::number(edit.channel + 1);
    if (ok) {
        store(edit);
        if (device)
            return m_texts
                .text(m_table.page == ParameterPage::Inputs ? u"PnlInArcOk" : u"PnlRegDopOk")
                .arg(writtenValue(edit));
        // Step 1 of Al(h) uses the hysteresis's own success text.
        return m_texts.text(second ? definition->success2 : definition->success)
            .arg(channel, writtenValue(edit));
    }
    // The failure names the first outcome's address, or 0 when there are no outcomes.
    const quint16 address = result.outcomes.empty() ? 0 : result.outcomes.front().item.address;
    QString text;
    if (device) {
        text =
            m_texts.text(m_table.page == ParameterPage::Inputs ? u"PnlInArcFail" : u"PnlRegDopFail")
                .arg(hex(address));
        // The extra-output box is cleared; the archive period keeps its old value.
        if (m_table.page != ParameterPage::Inputs)
            store(chooseDevice(edit.slotValues.front().first, kUnknownValue));
    } else {
        text = m_texts.text(second ? definition->failure2 : definition->failure)
                   .arg(channel, hex(address));
        // The device now holds a value that is not known, so every edited slot is set to unknown
        // and shows "?".
        CellEdit unknown = edit;
        for (auto& slotValue : unknown.slotValues)
            slotValue.second = kUnknownValue;
        store(unknown);
    }
    return text + m_texts.text(u"NoSaveParam");
}

} // namespace vostrand::panel
