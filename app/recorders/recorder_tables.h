#pragma once

#include "core/regional_format.h"
#include "recorders/recorder_model.h"

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::recorders {

// The texts of a recorder's two tables and what is copied from them, apart from any widget.
class RecorderTables
{
public:
    struct Format
    {
        core::RegionalFormat regional = core::RegionalFormat::russian();
        int significantDigits = 5; // "Символов в результате"
        int decimals = 1; // "Знаков после запятой в результате"
    };

    // "таблица видимых точек": the title `title` (constant `PixOfGra`), then one line per
    // pixel column startPixel..endPixel of the time axis where the first checked series'
    // visible points change: that point's date-time and, per checked series, its value at the
    // same point index (9 blanks when it has fewer points), each followed by a tab. At most
    // one line per pixel column, whatever the number of points.
    static QStringList visiblePoints(const RecorderModel& model, int startPixel, int endPixel,
                                     const QString& title, const Format& format);
    // The value as the visible-points table writes it: exponent form between 1e-10 and 0.1,
    // else fixed.
    static QString tableValue(double value, const Format& format);

    // A value in the line dialog's and the whole table's columns: "#0.00…" with the decimals
    // setting, or the toggled forms "#.00E+00" and "#,#0.###".
    enum class ColumnFormat
    {
        Fixed,
        Exponent,
        Plain,
    };
    static QString columnValue(double value, ColumnFormat form, const Format& format);
    static ColumnFormat toggled(ColumnFormat form);

    // "Копировать выделенный фрагмент": rows first..last of the shared time column; per row,
    // per series in `series`, the date-time, a tab, the value (5 significant digits) and a
    // tab; a series without a point there gives two tabs.
    static QString copyRows(const RecorderModel& model, qint64 first, qint64 last,
                            const std::vector<int>& series, const Format& format);

    // The points of a series: the store row of each, in order.
    static std::vector<qint64> rowsOfSeries(const SeriesStore& store, int series);
    // The text of a date-time day number in the regional form; empty when it is no date.
    static QString dateTimeText(double day, const Format& format);
};

} // namespace vostrand::recorders
