/*
 * Applies a recorder list's user input to its RecorderModel. Check states spread over rows and are
 * copied into the series styles. Selection moves a series between its highlight width and its
 * normal width. Typed captions are cleaned before the row and its series title take them. The time
 * axis width becomes whole hours.
 */
#include "recorders/recorder_list_rules.h"

#include "core/sensor_record.h"
#include "recorders/series_factory.h"

#include <cmath>

namespace vostrand::recorders {

std::vector<int> RecorderListRules::setChecked(RecorderModel& model, int index, bool checked,
                                               Spread spread)
{
    std::vector<int> changed;
    if (!model.isValidRow(index))
        return changed;
    // The device part and kind are read from the pressed row before any row changes. With
    // DeviceAndSignal, every row that shares both is touched, the pressed row included.
    const QString device = model.row(index).devicePart();
    const SignalKind kind = model.row(index).kind();
    for (int i = 0; i < model.rowCount(); ++i) {
        RecorderRow& row = model.row(i);
        const bool touched =
            i == index || spread == Spread::All ||
            (spread == Spread::DeviceAndSignal && row.devicePart() == device && row.kind() == kind);
        if (!touched)
            continue;
        row.checked = checked;
        model.style(i).active = checked;
        // Only unchecking clears the shown value, units and icon; checking leaves them as they
        // are.
        if (!checked) {
            row.valueText.clear();
            row.unitsText.clear();
            row.valueIcon.reset();
        }
        changed.push_back(i);
    }
    return changed;
}

void RecorderListRules::select(RecorderModel& model, int index, int highlightWidth)
{
    const int previous = model.view().highlighted;
    if (model.isValidRow(previous)) {
        SeriesStyle& style = model.style(previous);
        style.width = style.normalWidth;
    }
    // The highlight is cleared first, so selecting the highlighted row again turns it off: with
    // row 2 highlighted, select(2) restores its normal width and leaves -1.
    model.view().highlighted = -1;
    if (index == previous || !model.isValidRow(index))
        return;
    SeriesStyle& style = model.style(index);
    style.width = highlightWidth;
    model.view().highlighted = index;
}

QString RecorderListRules::rename(RecorderModel& model, int index, const QString& typed)
{
    QString name = typed;
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.truncate(core::SensorRecord::kNameLength);
    // The cleaned name is returned even for an invalid row, which changes nothing.
    if (!model.isValidRow(index))
        return name;
    RecorderRow& row = model.row(index);
    row.caption = name;
    row.secondName = name;
    model.style(index).title = SeriesFactory::titleOf(row);
    return name;
}

int RecorderListRules::hoursOf(const AxisRange& timeAxis)
{
    // Width times 24 gives hours, and trunc drops the fraction: a width of 1.49 gives 35.76, so
    // 35.
    return static_cast<int>(std::trunc(timeAxis.width() * 24.0));
}

} // namespace vostrand::recorders
