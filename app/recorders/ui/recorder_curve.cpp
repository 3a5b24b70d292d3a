/*
 * Draws one recorder series as a QCustomPlot plottable. draw() either runs the series around the
 * plot's centre (drawCircular) or builds a Polyline and strokes it. polyline() asks CurveSampler
 * for a few points per pixel column, maps them to pixels and marks gaps with NaN vertices;
 * strokeRuns() draws the unbroken runs between them. When the parent RecorderChart asks for it,
 * the last drawn line is kept with its pen and clip, so firstVertexFor() and drawPart() can redraw
 * only the columns from a given x on. The kept line's buffer is lent back to the next polyline()
 * through m_spare.
 */
#include "recorders/ui/recorder_curve.h"

#include "recorders/curve_sampler.h"
#include "recorders/series_palette.h"
#include "recorders/ui/axis_pixels.h"
#include "recorders/ui/recorder_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vostrand::recorders::ui {

namespace {

// Beyond this a coordinate only slows the painter down; the clip does the rest.
constexpr double kPixelLimit = 1e6;
// drawLabels stops after this many marks in one replot; marks on gaps are not counted.
constexpr int kMarksLimit = 200;
// A vertex with this value ends the current run in strokeRuns, so the line shows a gap there.
constexpr double kBreak = std::numeric_limits<double>::quiet_NaN();

// Builds an opaque colour from the packed value, with SeriesPalette giving each channel.
QColor colourOf(quint32 value)
{
    return QColor(SeriesPalette::red(value), SeriesPalette::green(value),
                  SeriesPalette::blue(value));
}

// A vertex far off-screen, for example at 3e7 pixels, is pinned to 1e6; values inside ±1e6 pass
// unchanged.
double bounded(double pixel)
{
    return std::clamp(pixel, -kPixelLimit, kPixelLimit);
}

} // namespace

RecorderCurve::RecorderCurve(QCPAxis* keyAxis, QCPAxis* valueAxis, const RecorderModel& model,
                             int series)
    : QCPAbstractPlottable(keyAxis, valueAxis)
    , m_model(model)
    , m_series(series)
{
    // Selection is turned off for this plottable.
    setSelectable(QCP::stNone);
    applyStyle();
}

void RecorderCurve::applyStyle()
{
    // For a row the model does not know, the pen, name and visibility stay as they were.
    if (!m_model.isValidRow(m_series))
        return;
    const SeriesStyle& style = m_model.style(m_series);
    QPen pen(colourOf(style.colour));
    // A style width of 0 or less still gives a 1-pixel pen.
    pen.setWidthF(std::max(style.width, 1));
    pen.setStyle(style.dotted ? Qt::DotLine : Qt::SolidLine);
    // With flat caps a stroke ends at its end vertex instead of running past it by half the pen
    // width.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    setPen(pen);
    setName(style.title);
    // An inactive series stays in the plot but is hidden.
    setVisible(style.active);
}

double RecorderCurve::selectTest(const QPointF& pos, bool, QVariant*) const
{
    // Uses the plot's selection tolerance, or 8 pixels when there is no parent plot. A hit reports
    // distance 0 and a miss -1, never the real distance.
    const qint64 row = rowNear(pos, mParentPlot ? mParentPlot->selectionTolerance() : 8.0);
    return row < 0 ? -1.0 : 0.0;
}

// The key range is the model's whole time extent; foundRange is false when the model has none.
QCPRange RecorderCurve::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    const auto extent = m_model.timeExtent();
    foundRange = extent.has_value();
    return extent ? QCPRange(extent->min, extent->max) : QCPRange();
}

QCPRange RecorderCurve::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const
{
    foundRange = false;
    // A series index at or past the store's column count reports no range.
    if (m_series >= m_model.store().seriesCount())
        return {};
    const SeriesColumn& column = m_model.store().column(m_series);
    // Takes the min/max of every row of the column from its pyramid, whatever key range the caller
    // passed.
    const MinMaxPyramid::Range range = column.range(0, column.rows() - 1);
    foundRange = range.valid();
    return range.valid() ? QCPRange(range.min, range.max) : QCPRange();
}

qint64 RecorderCurve::rowNear(const QPointF& pixel, double tolerance) const
{
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    const SeriesStore& store = m_model.store();
    if (!key || !value || m_series >= store.seriesCount() || store.isEmpty())
        return -1;
    const SeriesColumn& column = store.column(m_series);
    // Turns the pixel window around the pointer into key coordinates. min/max below put the ends
    // in order whichever way the axis runs.
    const double lower = key->pixelToCoord(pixel.x() - tolerance);
    const double upper = key->pixelToCoord(pixel.x() + tolerance);
    // lowerRow and upperRow give the half-open row span [first, end) that the loop scans.
    const qint64 first = store.lowerRow(std::min(lower, upper));
    const qint64 end = store.upperRow(std::max(lower, upper));
    qint64 best = -1;
    // Starting at the tolerance means only rows inside it can win. With <=, a later row at equal
    // distance replaces an earlier one.
    double bestDistance = tolerance;
    // Only the rows under a few pixels: many rows there are one pixel anyway.
    const qint64 step = std::max<qint64>(1, (end - first) / 64);
    for (qint64 r = first; r < end; r += step) {
        const float v = column.value(r);
        // Gap rows have no vertex to hit.
        if (std::isnan(v))
            continue;
        const double dx = key->coordToPixel(store.time(r)) - pixel.x();
        const double dy = value->coordToPixel(v) - pixel.y();
        const double distance = std::hypot(dx, dy);
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = r;
        }
    }
    return best;
}

void RecorderCurve::draw(QCPPainter* painter)
{
    // With no axes, or a series the store no longer has, nothing is drawn.
    if (!keyAxis() || !valueAxis() || m_series >= m_model.store().seriesCount())
        return;
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    applyDefaultAntialiasingHint(painter);
    auto* chart = qobject_cast<RecorderChart*>(parentPlot());
    // The line is kept only when the parent plot is a RecorderChart that asks for it.
    const bool keep = chart && chart->keepsDrawnCurves();
    if (m_model.view().circular) {
        drawCircular(painter);
        // A circular drawing is not a Polyline, so drawn() is empty after it.
        if (keep)
            m_drawn.reset();
    } else {
        Polyline line = polyline();
        // Vertex 0 on: the whole line.
        strokeRuns(painter, line, 0);
        if (keep && labelsShown())
            m_drawn.reset(); // the marks' texts are drawn over whole again
        else if (keep)
            keepDrawn(std::move(line));
    }
    // Marks are drawn after the curve so their texts lie on top of it.
    if (m_model.style(m_series).marksVisible)
        drawLabels(painter);
}

RecorderCurve::Polyline RecorderCurve::polyline() const
{
    Polyline line;
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    if (!key || !value || m_series >= m_model.store().seriesCount())
        return line;
    CurveSampler::View view;
    view.keyLower = key->range().lower;
    view.keyUpper = key->range().upper;
    // A zero-width axis rect still counts as one pixel column.
    view.pixels = std::max(1, key->axisRect()->width());
    // The sampler is told when the value axis is logarithmic.
    view.logarithmic = value->scaleType() == QCPAxis::stLogarithmic;
    auto* chart = qobject_cast<RecorderChart*>(parentPlot());
    // A RecorderChart supplies pixelRows for the view; without one the sampler works on the store
    // alone.
    const std::vector<CurvePoint> points =
        chart ? CurveSampler::sample(m_model.store(), m_series, view, chart->pixelRows(view))
              : CurveSampler::sample(m_model.store(), m_series, view);
    // Where many points share each pixel the curve is a band of vertical strokes: smoothing
    // its edges shows nothing and costs most of the drawing. Fewer points are drawn smooth.
    line.smooth = points.size() <= static_cast<std::size_t>(view.pixels);
    const AxisPixels keyPixels(key);
    const AxisPixels valuePixels(value);
    // Takes over the buffer kept from the previous drawn line. clear() empties it but keeps its
    // capacity.
    line.pixels = std::move(m_spare);
    line.pixels.clear();
    line.pixels.reserve(points.size());
    for (const CurvePoint& p : points) {
        // A NaN value becomes a NaN vertex, which breaks the line at that point.
        if (std::isnan(p.value))
            line.pixels.emplace_back(kBreak, kBreak);
        else
            line.pixels.emplace_back(bounded(keyPixels(p.key)), bounded(valuePixels(p.value)));
    }
    return line;
}

int RecorderCurve::reach() const
{
    // For example, a pen width of 1.5 gives ceil 2 plus 2, a reach of 4 pixels.
    return static_cast<int>(std::ceil(pen().widthF())) + 2;
}

std::size_t RecorderCurve::firstVertexFor(const Polyline& line, int left) const
{
    // The vertices run left to right (the rows are in time order): the last one far enough
    // left of the column starts a line whose end effects all fall outside the columns.
    const double limit = left - reach();
    // Walks back from the end to the last vertex whose x is at most the limit. NaN x fails the <=
    // test, so break vertices are passed over. For example, with x = 0, 10, 20, 30, left 25 and
    // reach 4, the limit is 21 and the walk stops at the vertex at 20.
    std::size_t from = line.pixels.size();
    while (from > 0 && !(line.pixels[from - 1].x() <= limit))
        --from;
    // from then holds that vertex's index (2 in the example), or 0 when no vertex lies far enough
    // left.
    from = from > 0 ? from - 1 : 0;
    // A dash pattern starts where its line does.
    if (pen().style() != Qt::SolidLine) {
        // Goes back to the vertex just after the previous NaN break, or to 0, so the dashes fall
        // where a full draw puts them.
        while (from > 0 && !std::isnan(line.pixels[from - 1].x()))
            --from;
    }
    return from;
}

void RecorderCurve::drawPart(QCPPainter* painter, Polyline line, std::size_t from)
{
    // Sets the same pen, brush and antialiasing hint as draw(), so the partial stroke matches a
    // full replot.
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    applyDefaultAntialiasingHint(painter);
    strokeRuns(painter, line, from);
    // The line, now drawn, becomes the kept one.
    keepDrawn(std::move(line));
}

void RecorderCurve::keepDrawn(Polyline line)
{
    // The line drawn before lends its storage to the next one: a pass allocates nothing.
    if (m_drawn)
        m_spare = std::move(m_drawn->line.pixels);
    // Records the pen and clip of this stroke alongside the line; drawn() exposes all three.
    m_drawn = Drawn{std::move(line), pen(), drawClip()};
}

void RecorderCurve::strokeRuns(QCPPainter* painter, const Polyline& line, std::size_t from) const
{
    // A line that is not smooth is drawn without antialiasing. draw() and drawPart() set the
    // default hint again before each stroke.
    if (!line.smooth)
        painter->setAntialiasing(false);
    const std::vector<QPointF>& pixels = line.pixels;
    std::size_t start = from;
    // i runs up to pixels.size() inclusive, so the last run is flushed after the final vertex.
    for (std::size_t i = from; i <= pixels.size(); ++i) {
        if (i < pixels.size() && !std::isnan(pixels[i].x()))
            continue;
        // Runs of fewer than two vertices draw nothing. For example, [a, b, NaN, c, NaN, d, e]
        // draws a–b and d–e and skips the lone c.
        if (i - start >= 2)
            painter->drawPolyline(pixels.data() + start, static_cast<int>(i - start));
        start = i + 1;
    }
}

bool RecorderCurve::labelsShown() const
{
    // True only when marks are turned on and the column has at least one label.
    return m_model.style(m_series).marksVisible &&
           !m_model.store().column(m_series).labels().empty();
}

void RecorderCurve::drawCircular(QCPPainter* painter) const
{
    // One revolution per day around the centre of the plot; the value axis gives the radius.
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    const QRect rect = key->axisRect()->rect();
    const QPointF centre = rect.center();
    // The radius is half the smaller side, so the ring fits inside the rect.
    const double radius = std::min(rect.width(), rect.height()) / 2.0;
    const QCPRange values = value->range();
    CurveSampler::View view;
    view.keyLower = key->range().lower;
    view.keyUpper = key->range().upper;
    // The circumference is the pixel budget for the sampler; a radius of 100 gives 628.
    view.pixels = std::max(1, static_cast<int>(2.0 * std::numbers::pi * radius));
    const std::vector<CurvePoint> points = CurveSampler::sample(m_model.store(), m_series, view);
    // m_pixels collects one run at a time; drawPolylines strokes it and empties it.
    m_pixels.clear();
    for (const CurvePoint& p : points) {
        if (std::isnan(p.value)) {
            // A gap flushes the run so far, which leaves a break in the ring.
            drawPolylines(painter);
            continue;
        }
        // Only the key's fraction matters. With screen y growing down, a fraction of 0 lands at
        // the top and 0.25 at the right, turning clockwise.
        const double turn = p.key - std::floor(p.key); // time × 360 degrees per day
        const double angle = turn * 2.0 * std::numbers::pi - std::numbers::pi / 2.0;
        // The value's place within the axis range; a zero-size range puts every point at the
        // centre.
        const double share = values.size() > 0 ? (p.value - values.lower) / values.size() : 0.0;
        // Clamped to the rim or the centre. For example, with a range of 0..50, the value 75 gives
        // a share of 1.5, which is clamped to 1 and lands on the rim.
        const double r = std::clamp(share, 0.0, 1.0) * radius;
        m_pixels.emplace_back(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
    }
    drawPolylines(painter);
}

void RecorderCurve::drawPolylines(QCPPainter* painter) const
{
    // A run of one point draws nothing, but it is still cleared.
    if (m_pixels.size() >= 2)
        painter->drawPolyline(m_pixels.data(), static_cast<int>(m_pixels.size()));
    m_pixels.clear();
}

void RecorderCurve::drawLabels(QCPPainter* painter) const
{
    const SeriesColumn& column = m_model.store().column(m_series);
    if (column.labels().empty())
        return;
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    const SeriesStore& store = m_model.store();
    // The rows inside the visible key range, as a half-open span.
    const qint64 first = store.lowerRow(key->range().lower);
    const qint64 end = store.upperRow(key->range().upper);
    painter->save();
    QFont font = painter->font();
    // Marks are drawn at no less than 4 points, whatever the style's size.
    font.setPointSize(std::max(m_model.style(m_series).marksSize, 4));
    painter->setFont(font);
    int drawn = 0;
    // The labels are keyed by row in order, so lower_bound starts at the first visible row.
    for (auto it = column.labels().lower_bound(first);
         it != column.labels().end() && it->first < end && drawn < kMarksLimit; ++it) {
        const float v = column.value(it->first);
        if (std::isnan(v))
            continue;
        const QPointF at(key->coordToPixel(store.time(it->first)), value->coordToPixel(v));
        QString text = it->second;
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1); // trailing blanks of a mark are not shown
        painter->setPen(QPen(Qt::black));
        // Each text starts 3 pixels right of and 3 pixels above its point.
        painter->drawText(at + QPointF(3, -3), text);
        ++drawn;
    }
    // Brings back the font and pen that were in place before the marks were drawn.
    painter->restore();
}

void RecorderCurve::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    painter->setPen(pen());
    // The legend icon is a horizontal line through the middle of the rect, in the curve's pen.
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

} // namespace vostrand::recorders::ui
