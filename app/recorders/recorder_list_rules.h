#pragma once

#include "recorders/recorder_model.h"

#include <optional>
#include <vector>

#include <QString>

namespace vostrand::recorders {

// What the sensor list of a recorder does with the user's input, apart from any widget.
class RecorderListRules
{
public:
    enum class Spread
    {
        None,
        All,             // Alt
        DeviceAndSignal, // Shift, Ctrl or the right button: the device's rows of the same kind
    };

    // A pressed row's check state goes to its series (and, spread, to other rows'); rows that
    // end unchecked lose their value texts. Returns the rows that changed.
    static std::vector<int> setChecked(RecorderModel& model, int row, bool checked, Spread spread);
    // Selecting a row highlights its series with `highlightWidth`; selecting it again (or
    // another row) gives the previous one its normal width back.
    static void select(RecorderModel& model, int row, int highlightWidth);
    // A caption typed into the list: '_' becomes a blank (the data files keep names apart with
    // it) and the name is cut to the sensor table's length. The row's names and its series
    // title take it. Returns the name kept.
    static QString rename(RecorderModel& model, int row, const QString& typed);
    // The setting "Интервал оси времени новых окон (час)" after a synchronisation.
    static int hoursOf(const AxisRange& timeAxis);
};

} // namespace vostrand::recorders
