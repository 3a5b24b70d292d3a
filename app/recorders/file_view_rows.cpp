/*
 * Picks the sensor rows a file view of a data file starts with, tries the side files in a fixed
 * order and caps how many rows it keeps. read hands the work to fromSideFiles, which returns at
 * the first source that yields something: a readable ⟨name⟩.ini companion, then a non-empty
 * ⟨name⟩.nm names file, then the summary's reference line. Failing all three it returns a Result
 * with Source::None and no rows. On the way it may change the passed view, and read then trims the
 * rows to ViewCompanion::kMaxRows.
 */
#include "recorders/file_view_rows.h"

#include "core/text_codec.h"
#include "recorders/data_file_rows.h"

namespace vostrand::recorders {

namespace {

// A readable companion wins even when it yields no rows; the names file counts only when it was
// read without error and has at least one line.
FileViewRows::Result fromSideFiles(const QString& dataFile, const DataFileSummary& summary,
                                   const DataLines& lines, const QString& sensorWord,
                                   const ViewCompanion::Context& context, RecorderView& view)
{
    FileViewRows::Result result;
    const core::IniFileRead read =
        core::IniDocument::read(DataFileRows::sidePath(dataFile, u".ini"));
    if (read.document) {
        result.source = FileViewRows::Source::Companion;
        result.companion = read.document;
        result.rows = ViewCompanion::readView(*result.companion, view, context);
        // The companion brings its own view, so the view keeps the companion's time range instead
        // of fitting itself to the points once they are filled.
        view.fitWhenFilled = false;
        return result;
    }
    const core::TextFileLines names =
        core::TextCodec::readLines(DataFileRows::sidePath(dataFile, u".nm"));
    if (names.result.ok && !names.lines.isEmpty()) {
        const DataFileRows::Names named = DataFileRows::readNames(names.lines, sensorWord);
        result.source = FileViewRows::Source::NamesFile;
        result.rows = DataFileRows::fromNames(named, summary.highestKind);
        // An empty units text leaves the view's existing left axis title in place.
        if (!named.units.isEmpty())
            view.leftAxisTitle = named.units;
        return result;
    }
    // A negative referenceLine means there is none; the >= 0 test runs first because the cast
    // would turn a negative number into a huge index.
    const auto reference = static_cast<std::size_t>(summary.referenceLine);
    if (summary.referenceLine >= 0 && reference < lines.size()) {
        result.source = FileViewRows::Source::ReferenceLine;
        result.rows =
            DataFileRows::fromReferenceLine(lines[reference], summary.highestKind, sensorWord);
    }
    return result;
}

} // namespace

FileViewRows::Result FileViewRows::read(const QString& dataFile, const DataFileSummary& summary,
                                        const DataLines& lines, const QString& sensorWord,
                                        const ViewCompanion::Context& context, RecorderView& view)
{
    // The cap holds for every source and keeps the first rows: if kMaxRows were 100, a names file
    // of 150 names would keep its first 100.
    Result result = fromSideFiles(dataFile, summary, lines, sensorWord, context, view);
    if (static_cast<qint64>(result.rows.size()) > ViewCompanion::kMaxRows)
        result.rows.resize(ViewCompanion::kMaxRows);
    return result;
}

} // namespace vostrand::recorders
