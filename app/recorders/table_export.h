#pragma once

#include "core/regional_format.h"
#include "recorders/recorder_model.h"

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::recorders {

class WorkbookWriter;

// What a recorder's tables become outside the program: the visible-points table and all
// series as a workbook, and all series as tab-separated text.
class TableExport
{
public:
    // Export settings: "выводить заголовоки таблиц " and "Начинать со строки" (from 1).
    struct Options
    {
        bool headers = true;
        int startRow = 1;
    };

    // The points of one series copied out of the model, so that a long write can run while
    // the window goes on: the values the table shows (a null point's kept value, else NaN),
    // each as the shortest decimal of its float.
    struct SeriesPoints
    {
        QString title;
        std::vector<double> times;
        std::vector<double> values;
    };
    static std::vector<SeriesPoints> snapshot(const RecorderModel& model);
    static qint64 longest(const std::vector<SeriesPoints>& series);

    // Called every so many rows with the rows done; false stops the work.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // The text table, line i at sheet row startRow + i: the title line whole, the address lines
    // as texts, then per line the date-time and the values as typed cells; "Х" and "X" and
    // blanks leave a cell empty. Headers off: the first four lines stay empty rows.
    static void writeVisiblePoints(const QStringList& lines, const Options& options,
                                   const core::RegionalFormat& regional, WorkbookWriter& writer);
    // All series side by side: title row, "ДатаВремя" and "Y" per series, then point p of
    // every series on row p (empty cells where a series has fewer points).
    static bool writeSeries(const std::vector<SeriesPoints>& series, WorkbookWriter& writer,
                            const Progress& progress = {});
    // The same as tab-separated text lines; `titleGap` follows each title ("\t \t" when
    // saving). Y in general format with 5 significant digits.
    static QStringList seriesLines(const std::vector<SeriesPoints>& series,
                                   const core::RegionalFormat& regional, const QString& titleGap,
                                   const Progress& progress = {});

    static constexpr int kHeaderLines = 4; // title, blank, two address lines
    static constexpr qint64 kProgressStep = 4096;
};

} // namespace vostrand::recorders
