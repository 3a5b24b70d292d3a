#pragma once

#include "recorders/recorder_model.h"

#include <optional>
#include <vector>

#include <QPointF>
#include <qcustomplot.h>

namespace vostrand::recorders::ui {

// One series of a recorder, drawn straight from the window's points: every replot asks the
// series' level-of-detail cache for a few vertices per pixel column of the visible span, so
// the cost follows the chart's width, not the number of points. In circular mode the curve
// runs around the plot's centre, one revolution per day.
class RecorderCurve : public QCPAbstractPlottable
{
public:
    RecorderCurve(QCPAxis* keyAxis, QCPAxis* valueAxis, const RecorderModel& model, int series);

    int series() const { return m_series; }
    // Pen, title and axis from the series' style.
    void applyStyle();

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange,
                         QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

    // The series' point nearest to `pixel` within `tolerance` pixels; -1 when none.
    qint64 rowNear(const QPointF& pixel, double tolerance) const;

    // The vertices a replot draws now, in pixels; a NaN vertex breaks the line.
    struct Polyline
    {
        std::vector<QPointF> pixels;
        bool smooth = true; // antialiased
    };
    Polyline polyline() const;
    // What the last replot into the chart's buffers drew of a line; null when it drew none or
    // drew it some other way (circular mode, marks).
    struct Drawn
    {
        Polyline line;
        QPen pen;
        QRect clip;
    };
    const std::optional<Drawn>& drawn() const { return m_drawn; }
    void forgetDrawn() { m_drawn.reset(); }
    // The clip a replot of the curves' layer gives the curve.
    QRect drawClip() const { return clipRect().translated(0, -1); }
    // The first vertex to draw from so that the pixels from column `left` on come out as a
    // drawing of the whole line makes them.
    std::size_t firstVertexFor(const Polyline& line, int left) const;
    // Draws `line` from vertex `from` on as the curve's replot does, and keeps it as drawn.
    void drawPart(QCPPainter* painter, Polyline line, std::size_t from);
    // The pixels either side of a vertex that its line's ends can touch.
    int reach() const;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    void drawCircular(QCPPainter* painter) const;
    void drawLabels(QCPPainter* painter) const;
    void drawPolylines(QCPPainter* painter) const;
    void strokeRuns(QCPPainter* painter, const Polyline& line, std::size_t from) const;
    bool labelsShown() const;
    void keepDrawn(Polyline line);

    const RecorderModel& m_model;
    int m_series;
    mutable std::vector<QPointF> m_pixels; // reused between replots
    std::optional<Drawn> m_drawn;
    mutable std::vector<QPointF> m_spare;
};

} // namespace vostrand::recorders::ui
