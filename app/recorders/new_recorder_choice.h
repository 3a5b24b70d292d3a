#pragma once

#include "core/sensor_table.h"
#include "recorders/recorder_row.h"

#include <vector>

#include <QString>

namespace vostrand::recorders {

// The rules of the new-recorder dialog ("Показывать на новом самописце"): one line per active
// sensor with its T, SP and Pw marks, how pressing and releasing marks them, and the rows the
// new recorder gets.
class NewRecorderChoice
{
public:
    enum class Spread
    {
        None,
        SameDevice, // Shift: every line of the same device
        All,        // Ctrl: every line
    };

    struct Line
    {
        QString name;
        QString address;
        bool checked = false;
        bool T = false;
        bool SP = false;
        bool Pw = false;
        qint16 icon = RecorderRow::kNeutralIcon;

        QString devicePart() const;
    };

    explicit NewRecorderChoice(std::vector<Line> lines);
    static NewRecorderChoice fromSensors(const core::SensorTable& sensors);

    const std::vector<Line>& lines() const { return m_lines; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }

    // Pressing a line's check box: checked lines get "+" in T, unchecked ones lose every mark;
    // Shift spreads it over the device's lines, Ctrl over all.
    void setChecked(int line, bool checked, Spread spread);
    // Releasing the mouse over a signal column toggles its "+"; a "+" checks the line and a
    // line without any "+" is unchecked.
    void toggle(int line, SignalKind column);

    bool canAccept() const;
    // The new recorder's rows in dialog order: T, SP, Pw per marked column.
    std::vector<RecorderRow> rows() const;

    // "Самописец 2", or the title typed when it differs from the default one.
    static QString caption(const QString& title, const QString& defaultTitle, int number);

private:
    static void mark(Line& line, bool checked);

    std::vector<Line> m_lines;
};

} // namespace vostrand::recorders
