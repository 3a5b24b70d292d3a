#pragma once

#include "recorders/recorder_row.h"
#include "recorders/recorder_settings.h"
#include "recorders/series_style.h"

#include <vector>

#include <QString>

namespace vostrand::recorders {

// `AddRecorderSeries`: the look of a new series from the settings.
class SeriesFactory
{
public:
    // `colourNumber` selects the palette entry; `circular` makes it a polar series.
    static SeriesStyle make(const QString& title, bool active, int colourNumber, bool circular,
                            const RecorderSettings& settings);
    // The series of a row: title from its caption (+ "/SP" or "/P%"), active when checked, and
    // in line mode a power row on the right axis when the settings put power there.
    static SeriesStyle forRow(const RecorderRow& row, int colourNumber, bool circular,
                              const RecorderSettings& settings);
    static QString titleOf(const RecorderRow& row);
    // The series of every row: colour number = row index, or with `perDevice` numbered from 0
    // within each device (a file view with "общий набор цветов для каждого прибора").
    static std::vector<SeriesStyle> forRows(const std::vector<RecorderRow>& rows, bool circular,
                                            bool perDevice, const RecorderSettings& settings);
    static std::vector<int> colourNumbers(const std::vector<RecorderRow>& rows, bool perDevice);
};

} // namespace vostrand::recorders
