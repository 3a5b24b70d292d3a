/*
 * Holds the state of the new-recorder dialog as one Line per active sensor, in table order.
 * setChecked and toggle keep each line's checked flag in step with its T, SP and Pw marks. rows
 * turns the checked lines into the new recorder's rows, and caption picks its title.
 */
#include "recorders/new_recorder_choice.h"

#include "core/sensor_address.h"

#include <algorithm>

namespace vostrand::recorders {

QString NewRecorderChoice::Line::devicePart() const
{
    // Returns the address up to its first dot, or all of it when there is none: "12.3" gives "12".
    const qsizetype dot = address.indexOf(QLatin1Char('.'));
    return dot < 0 ? address : address.left(dot);
}

NewRecorderChoice::NewRecorderChoice(std::vector<Line> lines)
    : m_lines(std::move(lines))
{}

NewRecorderChoice NewRecorderChoice::fromSensors(const core::SensorTable& sensors)
{
    std::vector<Line> lines;
    for (const core::SensorRecord& sensor : sensors.records()) {
        if (!sensor.Aktiv)
            continue;
        Line line;
        line.name = sensor.Name;
        line.address = core::SensorAddress::textOf(sensor);
        lines.push_back(line);
    }
    return NewRecorderChoice(std::move(lines));
}

void NewRecorderChoice::mark(Line& line, bool checked)
{
    line.checked = checked;
    // Checking adds T but keeps any SP or Pw already set; unchecking clears all three.
    if (checked) {
        line.T = true;
    } else {
        line.T = line.SP = line.Pw = false;
    }
}

void NewRecorderChoice::setChecked(int index, bool checked, Spread spread)
{
    if (index < 0 || index >= lineCount())
        return;
    // The device is taken once from the pressed line, so every line is compared against the same
    // text.
    const QString device = m_lines[static_cast<std::size_t>(index)].devicePart();
    for (int i = 0; i < lineCount(); ++i) {
        Line& line = m_lines[static_cast<std::size_t>(i)];
        const bool touched = i == index || spread == Spread::All ||
                             (spread == Spread::SameDevice && line.devicePart() == device);
        if (touched)
            mark(line, checked);
    }
}

void NewRecorderChoice::toggle(int index, SignalKind column)
{
    if (index < 0 || index >= lineCount())
        return;
    Line& line = m_lines[static_cast<std::size_t>(index)];
    // Any column other than Setpoint and Power toggles T.
    bool& mark = column == SignalKind::Setpoint ? line.SP
                 : column == SignalKind::Power  ? line.Pw
                                                : line.T;
    mark = !mark;
    // Clearing a mark unchecks the line only when it was the line's last mark; otherwise checked
    // stays as it was.
    if (mark)
        line.checked = true;
    else if (!line.T && !line.SP && !line.Pw)
        line.checked = false;
}

bool NewRecorderChoice::canAccept() const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [](const Line& l) { return l.checked; });
}

std::vector<RecorderRow> NewRecorderChoice::rows() const
{
    std::vector<RecorderRow> rows;
    for (const Line& line : m_lines) {
        if (!line.checked)
            continue;
        // Measured rows keep the line's own icon, while setpoint and power rows take the icon of
        // their kind. A checked line with no mark adds no row.
        const auto add = [&](SignalKind kind, qint16 icon) {
            RecorderRow row;
            row.caption = line.name;
            row.address = line.address;
            row.secondName = line.name;
            row.checked = true;
            row.icon = kind == SignalKind::Measured ? icon : RecorderRow::iconOf(kind);
            rows.push_back(row);
        };
        if (line.T)
            add(SignalKind::Measured, line.icon);
        if (line.SP)
            add(SignalKind::Setpoint, line.icon);
        if (line.Pw)
            add(SignalKind::Power, line.icon);
    }
    return rows;
}

QString NewRecorderChoice::caption(const QString& title, const QString& defaultTitle, int number)
{
    // An empty or blank title, or the default one, gives the numbered default: an empty title with
    // number 2 gives the default, a space and "2".
    if (title != defaultTitle && !title.trimmed().isEmpty())
        return title;
    return defaultTitle + QLatin1Char(' ') + QString::number(number);
}

} // namespace vostrand::recorders
