#pragma once

#include "recorders/curve_sampler.h"
#include "recorders/readout_text.h"
#include "recorders/recorder_model.h"

#include <optional>
#include <utility>
#include <vector>

#include <QPoint>
#include <QString>
#include <qcustomplot.h>

class QRubberBand;

namespace vostrand::recorders::ui {

class DayTicker;
class LogValueTicker;
class RecorderCurve;
class ValueTicker;

// `Chart1`: the curves of a recorder against time with the left and the right value axes,
// the legend on top and the optional title. The mouse zooms with the right button (a frame
// dragged to the right and down; dragged to the left it undoes), scrolls with the left one,
// zooms the time axis around the pointer with the wheel, and a double click undoes a zoom.
// The model holds the axes: the chart shows them and writes back what the user changes.
class RecorderChart : public QCustomPlot
{
    Q_OBJECT

public:
    static constexpr int kLegendLimit = 64;
    static constexpr int kMinimumWidth = 160;
    static constexpr int kMinimumHeight = 120;

    explicit RecorderChart(RecorderModel& model, QWidget* parent = nullptr);

    // The legend re-wraps to any width: its columns of a wide moment are no minimum, or the
    // list beside the chart would be squeezed behind a scroll bar.
    QSize minimumSizeHint() const override;
    ~RecorderChart() override;

    // After rows were added or removed: one curve per series again.
    void rebuildCurves();
    // After a series' look, title or active flag changed.
    void applyStyles();
    // After the model's axes, options or colours changed.
    void applyView();
    void setReadoutFormat(const ReadoutText::Format& format) { m_readout = format; }
    void setMinorTicks(int count);
    void setTitleShown(bool shown);
    bool titleShown() const { return m_titleShown; }
    // A replot at the next turn of the event loop; a hidden chart replots when shown.
    void requestReplot();
    // New points within the axes: the curves alone are drawn again.
    void requestCurvesReplot();
    // Points appended since the last drawing of the curves, drawn at once into the columns
    // they change, all else kept: the same picture as a replot of the curves. False (nothing
    // drawn) when more than the columns of new points would change.
    bool drawAppended();
    // While the chart's buffers are drawn, the curves keep what they drew, to draw on from.
    bool keepsDrawnCurves() const { return m_keepDrawn; }
    // Back to the axes before the first mouse zoom; false when there was none.
    bool undoZoom();

    RecorderCurve* curve(int series) const;
    // The series whose curve passes within a few pixels of `at`, and the row there; -1.
    std::pair<int, qint64> curveAt(const QPoint& at) const;
    // The interval marks: a blue cross through a point, the line between the interval's ends;
    // they stay until the chart is refreshed by clearMarks().
    void drawMark(int series, qint64 row);
    void drawInterval(int series, qint64 fromRow, qint64 toRow);
    void clearMarks();
    // The fonts of the title and of the axes (their labels and titles, and the legend).
    void applyFonts(const std::optional<FontLook>& title, const std::optional<FontLook>& axes);
    FontLook titleFont() const;
    FontLook axesFont() const;
    // The rows under each pixel column of a view, found once per replot for all curves.
    const CurveSampler::PixelRows& pixelRows(const CurveSampler::View& view);

signals:
    // The user zoomed or scrolled with the mouse; the model holds the new axes.
    void viewChangedByUser();
    void readoutChanged(const QString& text);
    // A click on an axis (0 time, 1 left, 2 right), a plain left click on a curve.
    void axisClicked(int axis);
    void curveClicked(int series, qint64 row);
    // A left click on a curve with Ctrl held.
    void curveMarked(int series, qint64 row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Drag
    {
        None,
        Zoom,
        Pan,
    };

    struct Ranges
    {
        AxisRange time;
        AxisRange left;
        AxisRange right;
    };

    void buildLayout();
    void replotCurves();
    void forgetDrawnCurves();
    void prepareScratch(const QSize& size, qreal ratio);
    void applyScale(QCPAxis* axis, bool logarithmic);
    void layoutLegend();
    void arrangeTop();
    void updateTickCount();
    Ranges ranges() const;
    void setRanges(const Ranges& ranges);
    void storeView();
    void pan(const QPoint& to);
    void finishZoom(const QPoint& to);
    void showReadout(const QPoint& at);
    bool inHandBand(const QPoint& at) const;
    QPointF pixelOf(int series, qint64 row) const;
    void addMarkLine(const QPointF& from, const QPointF& to);

    static constexpr double kMarkArm = 50.0; // pixels of the cross either side of the point

    RecorderModel& m_model;
    QCPLayoutGrid* m_top = nullptr; // the title and the legend above the curves
    QCPTextElement* m_title = nullptr;
    QSharedPointer<DayTicker> m_timeTicker;
    QSharedPointer<ValueTicker> m_valueTicker;
    QSharedPointer<LogValueTicker> m_logTicker;
    std::vector<RecorderCurve*> m_curves;
    std::vector<QCPItemLine*> m_markItems;
    ReadoutText::Format m_readout;

    Drag m_drag = Drag::None;
    QPoint m_pressAt;
    Ranges m_pressRanges;
    QRubberBand* m_band = nullptr;
    std::optional<Ranges> m_beforeZoom;
    bool m_replotPending = false;
    bool m_curvesReplotQueued = false;
    bool m_titleShown = false;
    bool m_legendShown = true;
    quint32 m_titleColour = 0;
    quint32 m_axesColour = 0;

    struct PixelRowsKey
    {
        double lower = 0.0;
        double upper = 0.0;
        int pixels = 0;
        qint64 rows = -1;
        double lastTime = 0.0;
        bool operator==(const PixelRowsKey&) const = default;
    };
    PixelRowsKey m_pixelRowsKey;
    CurveSampler::PixelRows m_pixelRows;

    // What the curves were last drawn against: another size or layout draws them anew.
    struct Frame
    {
        QSize size;
        qreal pixelRatio = 1.0;
        QRect axes;
        bool operator==(const Frame&) const = default;
    };
    Frame frame() const;
    Frame m_drawnFrame;
    bool m_keepDrawn = false;
    // The new columns are drawn here with the very clip of a whole drawing, then copied over.
    QImage m_scratch;
    QRect m_scratchDirty;
};

} // namespace vostrand::recorders::ui
