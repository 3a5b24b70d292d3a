#pragma once

#include "recorders/recorder_model.h"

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

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    void drawLine(QCPPainter* painter) const;
    void drawCircular(QCPPainter* painter) const;
    void drawLabels(QCPPainter* painter) const;
    void drawPolylines(QCPPainter* painter) const;

    const RecorderModel& m_model;
    int m_series;
    mutable std::vector<QPointF> m_pixels; // reused between replots
};

} // namespace vostrand::recorders::ui
