/*
 * Exports recorder points as workbook cells or text lines. snapshot copies each series' times and
 * shown values out of the model's store; writeSeries and seriesLines lay them side by side, two
 * columns per series, line p holding each series' p-th point, so shorter series leave gaps.
 * writeVisiblePoints instead takes tab-separated lines already made and turns each field into a
 * typed cell. Progress is reported every kProgressStep points, and the callback can stop the
 * export.
 */
#include "recorders/table_export.h"

#include "core/date_time.h"
#include "core/float_text.h"
#include "recorders/recorder_tables.h"
#include "recorders/workbook_writer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vostrand::recorders {

namespace {

constexpr int kSignificant = 5;
constexpr double kDateTimeWidth = 19.0;

// A blank field or a lone mark ("Х" or "X") writes no cell at all.
bool isEmptyMark(const QString& field)
{
    const QString trimmed = field.trimmed();
    return trimmed.isEmpty() || trimmed == QStringLiteral("Х") || trimmed == QStringLiteral("X");
}

// A data field as a typed cell: a date-time, a number, else the text itself.
void writeField(WorkbookWriter& writer, qint64 row, int column, const QString& field,
                const core::RegionalFormat& regional)
{
    if (isEmptyMark(field))
        return;
    // Numbers are tried before date-times, so a field that parses as both becomes a number.
    if (const auto value = regional.parseNumber(field)) {
        writer.number(row, column, *value);
        return;
    }
    if (const auto moment = regional.parseDateTime(field.trimmed()); moment && moment->isValid()) {
        writer.dateTime(row, column, core::DateTime::toDays(*moment));
        return;
    }
    writer.text(row, column, field.trimmed());
}

bool report(const TableExport::Progress& progress, qint64 done, qint64 total)
{
    // With no callback the export goes on; otherwise the callback's answer decides.
    return !progress || progress(done, total);
}

QString generalNumber(double value, const core::RegionalFormat& regional)
{
    // 1234567 gives "1.2346e+06", then "1,2346E+06" with a comma separator.
    QString text = QString::number(value, 'g', kSignificant);
    text.replace(QLatin1Char('.'), regional.decimalSeparator());
    return text.replace(QStringLiteral("e+"), QStringLiteral("E+"))
        .replace(QStringLiteral("e-"), QStringLiteral("E-"));
}

} // namespace

std::vector<TableExport::SeriesPoints> TableExport::snapshot(const RecorderModel& model)
{
    const SeriesStore& store = model.store();
    std::vector<SeriesPoints> made;
    made.reserve(static_cast<std::size_t>(store.seriesCount()));
    for (int s = 0; s < store.seriesCount(); ++s) {
        SeriesPoints series;
        // A column without a valid model row gets an empty title but still exports its points.
        series.title = model.isValidRow(s) ? model.style(s).title : QString();
        const std::vector<qint64> rows = RecorderTables::rowsOfSeries(store, s);
        series.times.reserve(rows.size());
        series.values.reserve(rows.size());
        const SeriesColumn& column = store.column(s);
        for (const qint64 row : rows) {
            series.times.push_back(store.time(row));
            // shownValue is NaN for a null point without a value, which the writers below leave as
            // an empty value cell.
            series.values.push_back(core::FloatText::decimal(column.shownValue(row)));
        }
        made.push_back(std::move(series));
    }
    return made;
}

qint64 TableExport::longest(const std::vector<SeriesPoints>& series)
{
    std::size_t most = 0;
    for (const SeriesPoints& one : series)
        most = std::max(most, one.times.size());
    return static_cast<qint64>(most);
}

void TableExport::writeVisiblePoints(const QStringList& lines, const Options& options,
                                     const core::RegionalFormat& regional, WorkbookWriter& writer)
{
    // startRow counts from 1 and values below 1 act as 1: startRow 3 puts line i at row 2 + i.
    const qint64 origin = std::max(options.startRow, 1) - 1;
    writer.setColumnWidth(0, kDateTimeWidth);
    // Without headers the first kHeaderLines lines are skipped, but data lines keep their rows, so
    // those rows stay empty.
    const qsizetype from = options.headers ? 0 : kHeaderLines;
    for (qsizetype i = from; i < lines.size(); ++i) {
        const qint64 row = origin + i;
        if (i == 0) {
            if (!lines[0].isEmpty())
                writer.text(row, 0, lines[0]);
            continue;
        }
        QStringList fields = lines[i].split(QLatin1Char('\t'));
        // Lines end in a tab, so the last split piece is what follows it and is not a field.
        fields.removeLast(); // the text after the last tab
        for (qsizetype j = 0; j < fields.size(); ++j) {
            const int column = static_cast<int>(j);
            // Header lines are written as text only; only data lines get typed cells.
            if (i < kHeaderLines) {
                if (!isEmptyMark(fields[j]))
                    writer.text(row, column, fields[j].trimmed());
            } else {
                writeField(writer, row, column, fields[j], regional);
            }
        }
    }
}

bool TableExport::writeSeries(const std::vector<SeriesPoints>& series, WorkbookWriter& writer,
                              const Progress& progress)
{
    // Row by row: the writer keeps only the current row in memory.
    for (std::size_t s = 0; s < series.size(); ++s) {
        // Series s fills columns 2s (time) and 2s + 1 (value): series 2 uses columns 4 and 5.
        const int column = static_cast<int>(2 * s);
        writer.setColumnWidth(column, kDateTimeWidth);
        writer.text(0, column, series[s].title);
    }
    // Row 0 is finished before row 1 is begun, since the writer holds only the current row.
    for (std::size_t s = 0; s < series.size(); ++s) {
        const int column = static_cast<int>(2 * s);
        writer.text(1, column, QStringLiteral("ДатаВремя"));
        writer.text(1, column + 1, QStringLiteral("Y"));
    }
    const qint64 total = longest(series);
    for (qint64 p = 0; p < total; ++p) {
        // Checked at p = 0 and every kProgressStep points; a false answer stops with false.
        if (p % kProgressStep == 0 && !report(progress, p, total))
            return false;
        const auto at = static_cast<std::size_t>(p);
        for (std::size_t s = 0; s < series.size(); ++s) {
            // A series with fewer points leaves both of its cells empty on this row.
            if (at >= series[s].times.size())
                continue;
            const int column = static_cast<int>(2 * s);
            writer.dateTime(p + 2, column, series[s].times[at]);
            if (const double value = series[s].values[at]; std::isfinite(value))
                writer.number(p + 2, column + 1, value);
        }
    }
    // The final report has done equal to total, and its answer is the result.
    return report(progress, total, total);
}

QStringList TableExport::seriesLines(const std::vector<SeriesPoints>& series,
                                     const core::RegionalFormat& regional, const QString& titleGap,
                                     const Progress& progress)
{
    const qint64 total = longest(series);
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(total + 2));
    QString titles;
    QString heads;
    for (const SeriesPoints& one : series) {
        // titleGap follows each title so the titles can line up with the two-column groups below.
        titles += one.title + titleGap;
        heads += QStringLiteral("ДатаВремя\tY\t");
    }
    lines << titles << heads;
    for (qint64 p = 0; p < total; ++p) {
        if (p % kProgressStep == 0 && !report(progress, p, total))
            return {};
        const auto at = static_cast<std::size_t>(p);
        QString line;
        for (const SeriesPoints& one : series) {
            if (at >= one.times.size()) {
                // Two tabs keep the columns of later series in place.
                line += QStringLiteral("\t\t");
                continue;
            }
            const QDateTime moment = core::DateTime::toDateTime(one.times[at]);
            line += regional.formatDateTime(moment) + QLatin1Char('\t');
            if (const double value = one.values[at]; std::isfinite(value))
                line += generalNumber(value, regional);
            line += QLatin1Char('\t');
        }
        lines << line;
    }
    // The final report's answer is ignored; the finished lines are returned either way.
    report(progress, total, total);
    return lines;
}

} // namespace vostrand::recorders
