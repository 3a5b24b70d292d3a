#pragma once

#include "core/regional_format.h"
#include "recorders/record_line_parser.h"
#include "recorders/series_store.h"

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include <QByteArray>
#include <QString>

namespace vostrand::recorders {

// Record lines as a data-line list keeps them (Windows-1251, no line ends).
using DataLines = std::vector<QByteArray>;

// Where a file view's lines come from: it decides when the doubled-gap question comes and
// what it says.
enum class LinesSource
{
    DataFile, // asked at a row's second null point in a row
    Database, // asked before a row's third null point in a row
};

// What a fill reads and how.
struct FillRequest
{
    std::vector<RecordLineParser::Target> rows; // one per series, in row order
    core::RegionalFormat regional = core::RegionalFormat::russian();
    int gapMinutes = 100;
    // A file view (`FillFileView`): spectrum files, event texts and the doubled-gap question.
    bool fileView = false;
    LinesSource source = LinesSource::DataFile;
    // Lines read as one part by one thread, the parts taken in turn (0: the usual size). Tests
    // make it small so that every join of parts is crossed.
    qint64 linesPerPart = 0;
};

// What a finished fill leaves for the window.
struct FillResult
{
    SeriesStore store;
    std::vector<double> previousTimes; // per row: the time of its last point, 0 without one
    bool spectrum = false;             // X holds frequencies, not times
    qint64 lines = 0;
};

// Builds a window's points from record lines (`FillLiveRecorder`, `RefillLiveRecorder`,
// `FillFileView`). The lines are read in parallel; the points are then placed line by line in
// time order with the gap rule: a point farther than the gap from its row's previous point is
// a null point (the previous time starts at 0, so every series starts with one). Runs on a
// worker thread; the window only swaps the finished store in. A file view whose row adds a
// second null point in a row stops with a question (the caller asks the user and answers);
// the fill never opens a dialog itself.
class RecorderFill
{
public:
    enum class Step
    {
        Finished,
        Question,
        Cancelled,
    };

    struct GapQuestion
    {
        int row = 0;
        double intervalMinutes = 0.0; // between the row's last two points
    };

    RecorderFill(FillRequest request, std::shared_ptr<const DataLines> lines);

    // Runs until finished, cancelled through `stop`, or a question waits. One caller at a time.
    Step run(std::stop_token stop = {});
    const std::optional<GapQuestion>& question() const { return m_question; }
    // Yes doubles the gap to twice the interval just seen for the rest of this fill; No goes on
    // without asking again.
    void answer(bool doubleTheGap);

    // Any thread: work done so far out of workTotal() (each line is read, then placed).
    qint64 workDone() const { return m_done.load(std::memory_order_relaxed); }
    qint64 workTotal() const { return 2 * totalLines(); }
    qint64 totalLines() const { return m_totalLines; }
    // The line number the progress text shows.
    qint64 linesDone() const { return totalLines() ? workDone() / 2 : 0; }

    FillResult takeResult() { return std::move(m_result); }

    // The status text steps every 5·⌊√N⌋ lines (1 line when N < 2).
    static qint64 progressStep(qint64 lines);
    static std::vector<RecordLineParser::Target> targetsOf(const std::vector<RecorderRow>& rows);

private:
    struct Parsed
    {
        std::vector<double> x; // NaN: the line is skipped
        // A column per row with a value per line, written by the line's reading. Placed in
        // file order without a skipped line, they become the series' columns as they are.
        std::vector<std::vector<float>> columns;
        std::vector<std::optional<QString>> events;
    };

    bool parse(const std::stop_token& stop);
    void parseRange(qint64 first, qint64 last, const std::stop_token& stop);
    void order();
    Step place(const std::stop_token& stop);
    // The gap rule row by row, the rows in parallel: rows meet only in a question, so this
    // gives what placing line by line gives as long as none comes. False, with nothing
    // changed, when one would come (or on a stop).
    bool placeByRows(const std::stop_token& stop);
    std::vector<double> placedTimes() const;
    // The event labels as placing line by line makes them (from the values as read).
    std::vector<std::pair<qint64, QString>> labelsByLine() const;
    // The values of the lines at m_order[position...] for a while, line by line: placing reads
    // all rows of a line, and the columns are far apart.
    void loadTile(qint64 position);
    float tileValue(std::size_t row) const;
    // Decides the points of the current line from m_nextRow on (a number, a null point or no
    // point, in place in the parsed columns); false when a question stopped it.
    bool decideValues(double x);
    void decideLabel();
    // Builds the store from the decided values, the series' columns in parallel.
    bool build(const std::stop_token& stop);
    // A parsed column with the placed lines only, in time order.
    std::vector<float> placedColumn(std::vector<float> parsed) const;

    FillRequest m_request;
    // Let go once read: a file view's lines (and the file's bytes behind them) need not
    // stay while the points are placed.
    std::shared_ptr<const DataLines> m_lines;
    qint64 m_totalLines = 0;
    RecordLineParser m_parser;
    std::atomic<qint64> m_done{0};

    Parsed m_parsed;
    bool m_isParsed = false;
    std::vector<qint64> m_order; // lines in time order
    bool m_reordered = false;    // some line's time went backwards
    std::vector<float> m_tile;   // line by line, from m_tileStart in m_order
    qint64 m_tileStart = 0;
    qint64 m_tileEnd = 0;
    qint64 m_position = 0; // into m_order
    int m_nextRow = 0;     // within the current line
    struct NullAt
    {
        qint64 row; // in the store
        int series;
        float value; // what the point would have been
    };
    std::vector<NullAt> m_nulls;
    std::vector<std::pair<qint64, QString>> m_labels; // store row, label of the first series
    std::vector<int> m_nullRun;                       // consecutive null points per row
    double m_gapDays = 0.0;
    bool m_asking = true;
    std::optional<QString> m_pendingLabel;
    std::optional<GapQuestion> m_question;
    FillResult m_result;
};

} // namespace vostrand::recorders
