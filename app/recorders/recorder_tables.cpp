/*
 * Turns a recorder model's points into table text. That text covers a visible-points listing
 * sampled per pixel column, column values in three forms, copied row blocks and the rows that hold
 * a series' points. visiblePoints first finds the first checked series and the point indices of
 * its first and last points inside the time axis. It spreads those indices over the pixel columns,
 * then maps each index back to store rows for every checked series. Series are therefore lined up
 * by point index, not by time. Numbers and date-times follow the Format's regional separator,
 * digits and decimals.
 */
#include "recorders/recorder_tables.h"

#include "comm/value_text.h"
#include "core/date_time.h"

#include <cmath>

namespace vostrand::recorders {

namespace {

// Fills a cell for a series that has no point at that index, or whose value there is NaN.
const QString kMissingValue = QStringLiteral("         "); // 9 blanks
constexpr double kExponentBelow = 0.1;
constexpr double kExponentAbove = 1e-10;
constexpr qsizetype kHeaderAddress = 7;

// QString::number writes a '.', which is swapped here for the regional separator: "1.5" becomes
// "1,5" with a comma separator.
QString withSeparator(QString text, const RecorderTables::Format& format)
{
    text.replace(QLatin1Char('.'), format.regional.decimalSeparator());
    return text;
}

// The first checked series and the point indices of its first and last points in view.
struct VisibleSpan
{
    int series = -1;
    qint64 first = -1;
    qint64 last = -1;
};

VisibleSpan visibleSpan(const RecorderModel& model)
{
    VisibleSpan span;
    // Only the first checked row counts; later checked rows never set the span.
    for (int s = 0; s < model.rowCount(); ++s) {
        if (model.row(s).checked) {
            span.series = s;
            break;
        }
    }
    const SeriesStore& store = model.store();
    if (span.series < 0 || store.isEmpty())
        return span;
    const SeriesColumn& column = store.column(span.series);
    const AxisRange& axis = model.view().timeAxis;
    // The axis limits become store rows, with upperRow(max) - 1 as the last row looked at. The
    // column's nearest real points inside that row range are taken.
    const qint64 firstRow = column.firstPointAtOrAfter(store.lowerRow(axis.min));
    const qint64 lastRow = column.lastPointAtOrBefore(store.upperRow(axis.max) - 1);
    // When no point of the series lies in the visible rows, first and last stay -1 and the table
    // gets its headers only.
    if (firstRow < 0 || lastRow < firstRow)
        return span;
    // Each row becomes the count of points before it, which is its point index: rows 10 and 40
    // with 3 and 20 points before them give 3 and 20.
    const std::vector<qint64> indices = column.pointIndicesOf({firstRow, lastRow});
    span.first = indices[0];
    span.last = indices[1];
    return span;
}

} // namespace

QString RecorderTables::tableValue(double value, const Format& format)
{
    const double magnitude = std::fabs(value);
    // Magnitudes strictly between 1e-10 and 0.1 use exponent form with two fewer significant
    // digits, at least 1. With 5 digits, 0.005 gets 3; 0 and 0.1 stay fixed.
    if (magnitude > kExponentAbove && magnitude < kExponentBelow)
        return comm::ValueText::scientific(value, std::max(format.significantDigits - 2, 1),
                                           format.regional.decimalSeparator(), 1);
    return comm::ValueText::fixed(value, format.decimals, format.significantDigits,
                                  format.regional.decimalSeparator());
}

QString RecorderTables::dateTimeText(double day, const Format& format)
{
    const QDateTime time = core::DateTime::toDateTime(day);
    // A day number that converts to an invalid QDateTime gives an empty text.
    return time.isValid() ? format.regional.formatDateTime(time) : QString();
}

QStringList RecorderTables::visiblePoints(const RecorderModel& model, int startPixel, int endPixel,
                                          const QString& title, const Format& format)
{
    QStringList lines{title, QString()};
    // The blank padding is as wide as a formatted regional date-time, so the header cells line up
    // over the time column.
    const QString blanks(
        format.regional.formatDateTime(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 58))).size(),
        QLatin1Char(' '));
    std::vector<int> checked;
    QString shortHeader = blanks + QLatin1Char('\t');
    QString header = blanks + QLatin1Char('\t');
    for (int s = 0; s < model.rowCount(); ++s) {
        if (!model.row(s).checked)
            continue;
        checked.push_back(s);
        // The short header keeps at most the first 7 characters of each address.
        shortHeader += model.row(s).address.left(kHeaderAddress) + QLatin1Char('\t');
        header += model.row(s).address + QLatin1Char('\t');
    }
    lines << shortHeader << header << QString();
    const VisibleSpan span = visibleSpan(model);
    // Only the headers come back when there is no checked series, no visible point or an empty
    // pixel range.
    if (span.series < 0 || span.first < 0 || endPixel <= startPixel)
        return lines;

    // The point index of each pixel column, where it changes.
    std::vector<qint64> indices;
    qint64 previous = -1;
    // Pixel columns map linearly onto point indices. With first 10 and last 30 over pixels 0..100,
    // index = 10 + floor(20 * x / 100). Each index then repeats for 5 columns, and x = 100 gives
    // 30.
    const double points = static_cast<double>(span.last - span.first);
    for (int x = startPixel; x <= endPixel; ++x) {
        const qint64 index =
            span.first +
            static_cast<qint64>(
                std::floor(points * (x - startPixel) / static_cast<double>(endPixel - startPixel)));
        // The computed index never falls as x grows, so comparing it with the previous one keeps
        // each index once, in ascending order as rowsOfPoints needs.
        if (index != previous && index <= span.last)
            indices.push_back(index);
        previous = index;
    }
    const SeriesStore& store = model.store();
    const std::vector<qint64> timeRows = store.column(span.series).rowsOfPoints(indices);
    std::vector<std::vector<qint64>> valueRows;
    for (const int s : checked)
        valueRows.push_back(store.column(s).rowsOfPoints(indices));
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // An index with no row in the time series gives no line at all.
        if (timeRows[i] < 0)
            continue;
        QString line = dateTimeText(store.time(timeRows[i]), format) + QLatin1Char('\t');
        for (std::size_t c = 0; c < checked.size(); ++c) {
            const qint64 row = valueRows[c][i];
            // Every other series uses the same point index. A series with fewer points gives row
            // -1 and a blank cell, and a value may come from another time than the line's date.
            const float value =
                row < 0 ? SeriesColumn::nullPoint() : store.column(checked[c]).shownValue(row);
            line += (row < 0 || std::isnan(value) ? kMissingValue : tableValue(value, format)) +
                    QLatin1Char('\t');
        }
        lines << line;
    }
    return lines;
}

QString RecorderTables::columnValue(double value, ColumnFormat form, const Format& format)
{
    // NaN gives an empty cell in every form.
    if (std::isnan(value))
        return QString();
    switch (form) {
    case ColumnFormat::Exponent:
        return comm::ValueText::scientific(value, 3, format.regional.decimalSeparator(), 2);
    case ColumnFormat::Plain: {
        // Plain keeps at most 3 decimals and trims trailing zeros and a bare point: 2.500 gives
        // "2.5" and 3.000 gives "3".
        QString text = QString::number(value, 'f', 3);
        while (text.contains(QLatin1Char('.')) &&
               (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
            text.chop(1);
        return withSeparator(text, format);
    }
    case ColumnFormat::Fixed:
        break;
    }
    // Fixed clamps the decimals setting to 0..5.
    return withSeparator(QString::number(value, 'f', std::clamp(format.decimals, 0, 5)), format);
}

RecorderTables::ColumnFormat RecorderTables::toggled(ColumnFormat form)
{
    // Fixed and Plain both toggle to Exponent; only Exponent goes back to Plain.
    return form == ColumnFormat::Exponent ? ColumnFormat::Plain : ColumnFormat::Exponent;
}

QString RecorderTables::copyRows(const RecorderModel& model, qint64 first, qint64 last,
                                 const std::vector<int>& series, const Format& format)
{
    const SeriesStore& store = model.store();
    QString text;
    // first is raised to 0 and last is cut at the store's rows, so only existing rows are copied;
    // first > last copies nothing.
    for (qint64 r = std::max<qint64>(first, 0); r <= last && r < store.rows(); ++r) {
        const QString time = dateTimeText(store.time(r), format);
        for (const int s : series) {
            // A series index outside the store adds no cells to the row.
            if (s < 0 || s >= store.seriesCount())
                continue;
            const float value = store.column(s).shownValue(r);
            // A row without a point gives two tabs, and so does a point whose shown value is NaN.
            if (!store.column(s).hasPoint(r) || std::isnan(value)) {
                text += QStringLiteral("\t\t");
                continue;
            }
            text += time + QLatin1Char('\t') +
                    withSeparator(QString::number(value, 'g', 5), format) + QLatin1Char('\t');
        }
        // Every row ends in CRLF, even when all its cells were empty.
        text += QStringLiteral("\r\n");
    }
    return text;
}

std::vector<qint64> RecorderTables::rowsOfSeries(const SeriesStore& store, int series)
{
    std::vector<qint64> rows;
    if (series < 0 || series >= store.seriesCount())
        return rows;
    const SeriesColumn& column = store.column(series);
    // pointCount() is known up front, so a single reservation covers every row pushed.
    rows.reserve(static_cast<std::size_t>(column.pointCount()));
    for (qint64 r = 0; r < store.rows(); ++r) {
        if (column.hasPoint(r))
            rows.push_back(r);
    }
    return rows;
}

} // namespace vostrand::recorders
