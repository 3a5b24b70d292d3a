#pragma once

#include "recorders/axis_range.h"
#include "recorders/recorder_fill.h"
#include "recorders/recorder_numbering.h"
#include "recorders/recorder_row.h"
#include "recorders/series_store.h"
#include "recorders/series_style.h"
#include "recorders/time_navigation.h"
#include "recorders/window_look.h"
#include "recorders/window_options.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::recorders {

// What a recorder window shows besides its rows and points: axes, options and looks.
struct RecorderView
{
    AxisRange timeAxis;
    AxisRange leftAxis = {0.0, 100.0};
    AxisRange rightAxis = {0.0, 100.0};
    WindowOptions options;
    bool autoscroll = true;        // "автолента"
    bool circular = false;         // the chart's own tag: polar series, one revolution per day
    bool timeLabelsHidden = false; // "без меток под осью"
    bool fitWhenFilled = true;     // a file view without stored axes is fitted once filled
    bool numericX = false;         // a spectrum: X holds frequencies

    QString caption;
    QString leftAxisTitle;
    QString rightAxisTitle;
    QStringList chartTitle;
    bool chartTitleCentred = true;
    quint32 chartColour = 0xFFFFFF;
    quint32 gridColour = 0xF0F0F0;
    ListPlacement placement;
    bool timePanelShown = true;
    QString filePath;            // a file view: the file it was opened from
    bool writesCompanion = true; // false for windows built from archives
    int highlighted = -1;        // the highlighted series, -1 for none

    // What the widgets show and the companions and stored layouts keep. Null frames and
    // fonts: the window's own (a new window is placed by the area and drawn in its fonts).
    std::optional<WindowFrame> frame;
    int listWidth = 371;                   // `LisWidtho`
    int listHeight = 120;                  // `LisHeight`
    std::array<int, 3> listColumnWidths{}; // 0: as the list sizes it
    bool listColumnHeaders = false;        // `ViewColumn`
    bool legendShown = true;
    std::optional<FontLook> titleFont;
    std::optional<FontLook> listFont;
    std::optional<FontLook> axesFont; // the axes' labels and titles and the legend
    // "закрепить настройки графика и датчиков": chart and list take no mouse input.
    bool locked = false;
    QString schematicPath = QStringLiteral("Scheme.bmp"); // `abmp`
};

// A text label on a series' point, by the point's index among the series' points.
struct PointLabel
{
    qint64 index = 0;
    QString text;

    bool operator==(const PointLabel&) const = default;
};

// One recorder window without its widgets (`TChildForm`): the sensor rows and their series
// (row i always belongs to series i), the points, the axes, the options and what the window
// shows about itself. A live recorder has a number of 1 or more; a file view has 0.
class RecorderModel
{
public:
    explicit RecorderModel(int number = 0);

    int number() const { return m_number; }
    bool isLive() const { return m_number > 0; }

    // Rows and their series. Setting them drops every point.
    void setRows(std::vector<RecorderRow> rows, std::vector<SeriesStyle> styles);
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const std::vector<RecorderRow>& rows() const { return m_rows; }
    const RecorderRow& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    RecorderRow& row(int index) { return m_rows.at(static_cast<std::size_t>(index)); }
    const SeriesStyle& style(int index) const
    {
        return m_styles.at(static_cast<std::size_t>(index));
    }
    SeriesStyle& style(int index) { return m_styles.at(static_cast<std::size_t>(index)); }
    bool isValidRow(int index) const { return index >= 0 && index < rowCount(); }

    const SeriesStore& store() const { return m_store; }
    SeriesStore& store() { return m_store; }
    // Per row, the time of its last point (0 without one): the gap rule's previous time.
    std::vector<double>& previousTimes() { return m_previousTimes; }
    const std::vector<double>& previousTimes() const { return m_previousTimes; }
    // Takes the points of a finished fill (made for the same rows).
    void takeFill(FillResult&& result);
    // Every point goes, the series stay (a data-file rollover, economy mode).
    void clearPoints();

    // Axes, options and looks.
    RecorderView& view() { return m_view; }
    const RecorderView& view() const { return m_view; }

    // The span of all points' X; null without points.
    std::optional<AxisRange> timeExtent() const;
    // The extremes of the active series on one value axis; a logarithmic axis takes positive
    // values only. Null without such values.
    std::optional<AxisRange> valueExtent(bool right, bool positiveOnly) const;
    // What the time buttons need of the first series, for the part `shown`.
    FirstSeriesPoints firstSeriesPoints(AxisRange shown) const;
    // Whether a checked row's series uses the right axis (the right panel shows then).
    bool rightAxisInUse() const;
    // A file view's own lines, read by its fill; they go with the fill that takes them.
    void setOwnLines(std::shared_ptr<const DataLines> lines,
                     LinesSource source = LinesSource::DataFile)
    {
        m_ownLines = std::move(lines);
        m_linesSource = source;
    }
    LinesSource linesSource() const { return m_linesSource; }
    std::shared_ptr<const DataLines> takeOwnLines() { return std::move(m_ownLines); }
    bool hasOwnLines() const { return m_ownLines != nullptr; }

    // Labels by point index: kept until the points are there (a stored layout, a companion,
    // a labels file), then attached to whatever point has that index. An index beyond the
    // points is dropped.
    void setPendingLabels(int series, std::vector<PointLabel> labels);
    void attachPendingLabels();
    bool hasPendingLabels() const { return !m_pendingLabels.empty(); }
    // The series' non-empty labels in ascending point order.
    std::vector<PointLabel> labelsOf(int series) const;

    // Rows with this address, in order.
    std::vector<int> rowsOfAddress(const QString& address) const;

private:
    int m_number;
    std::vector<RecorderRow> m_rows;
    std::vector<SeriesStyle> m_styles;
    SeriesStore m_store;
    std::vector<double> m_previousTimes;
    RecorderView m_view;
    std::shared_ptr<const DataLines> m_ownLines;
    LinesSource m_linesSource = LinesSource::DataFile;
    std::map<int, std::vector<PointLabel>> m_pendingLabels;
};

} // namespace vostrand::recorders
