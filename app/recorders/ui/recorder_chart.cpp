/*
 * Draws a recorder's series on a QCustomPlot. There is one RecorderCurve per model series, on the
 * time axis and on either the left or the right value axis. A title and a legend sit in a grid
 * above the axes, and marks are line items. The chart handles the mouse itself: a left drag pans,
 * a right drag frames a zoom, a double-click or a leftward frame undoes zooming, the wheel zooms
 * time around the cursor, and clicks on curves or axes become signals. Replots wait while the
 * chart is hidden and are queued otherwise. When only the curves change, drawAppended repaints
 * just the changed strip of the curves' buffer. Every range change by the user is written back
 * into the model's view.
 */
#include "recorders/ui/recorder_chart.h"

#include "recorders/series_palette.h"
#include "recorders/time_navigation.h"
#include "recorders/ui/day_ticker.h"
#include "recorders/ui/font_looks.h"
#include "recorders/ui/log_value_ticker.h"
#include "recorders/ui/recorder_curve.h"
#include "recorders/ui/value_ticker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include <QRubberBand>

namespace vostrand::recorders::ui {

namespace {

// Each wheel notch of 120 units scales the time range by this factor. Two notches give 0.7225, and
// notches in the other direction widen the range.
constexpr double kWheelZoom = 0.85;
// Pixels added to the sample label's width when ticks are counted.
constexpr int kLabelSeparation = 20;
// The distance a left drag must cover to count as a pan rather than a click, and the smallest
// width and height of a zoom frame.
constexpr int kMinimumDrag = 4;
constexpr int kBandBefore = 6; // the hand-cursor bands at the axes' ends
constexpr int kBandAfter = 2;
// The pixel radius passed to rowNear when the chart looks for a curve under the mouse.
constexpr double kPointTolerance = 6.0;

QColor colourOf(quint32 value)
{
    return QColor(SeriesPalette::red(value), SeriesPalette::green(value),
                  SeriesPalette::blue(value));
}

AxisRange rangeOf(const QCPAxis* axis)
{
    return {axis->range().lower, axis->range().upper};
}

// A non-finite, empty or inverted range is ignored, so the axis keeps its previous range.
void setRange(QCPAxis* axis, const AxisRange& range)
{
    if (std::isfinite(range.min) && std::isfinite(range.max) && range.max > range.min)
        axis->setRange(range.min, range.max);
}

// The range an axis would show with `low` and `high` as the pixels of its ends.
AxisRange rangeBetween(const QCPAxis* axis, double low, double high)
{
    // min and max are needed because the value axes grow upward: the lower pixel gives the larger
    // value.
    const double a = axis->pixelToCoord(low);
    const double b = axis->pixelToCoord(high);
    return {std::min(a, b), std::max(a, b)};
}

// The buffer the library keeps a buffered layer's pixels in.
struct LayerBuffer : QCPLayer
{
    // Reads the protected mPaintBuffer through a member pointer named inside this class, which
    // derives from QCPLayer. The weak pointer becomes a strong one and is null when the layer has
    // no buffer.
    static QSharedPointer<QCPAbstractPaintBuffer> of(const QCPLayer& layer)
    {
        return (layer.*&LayerBuffer::mPaintBuffer).toStrongRef();
    }
};

bool samePixel(const QPointF& a, const QPointF& b)
{
    // Exact: a vertex a bit off may land on other pixels. Breaks are NaN.
    const auto same = [](double x, double y) {
        // NaN never equals NaN, so without this check two breaks in the same place would count as
        // a change.
        return x == y || (std::isnan(x) && std::isnan(y));
    };
    return same(a.x(), b.x()) && same(a.y(), b.y());
}

// The first vertex where two drawings of a line part; null when they are the same.
std::optional<std::size_t> firstChange(const std::vector<QPointF>& a, const std::vector<QPointF>& b)
{
    // If a has 10 vertices, b has 12, and the first 10 match, the result is 10. Equal sizes with
    // every vertex matching give nullopt.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (!samePixel(a[i], b[i]))
            return i;
    }
    if (a.size() == b.size())
        return std::nullopt;
    return common;
}

// The leftmost pixel column the line's segments from vertex `from` on run through, with the
// segment leading to it.
double leftFrom(const std::vector<QPointF>& pixels, std::size_t from)
{
    double left = std::numeric_limits<double>::infinity();
    // Starts one vertex before `from` because the segment that ends at `from` changed too. NaN
    // breaks are skipped, and a line made only of breaks gives infinity.
    for (std::size_t i = from > 0 ? from - 1 : 0; i < pixels.size(); ++i) {
        if (!std::isnan(pixels[i].x()))
            left = std::min(left, pixels[i].x());
    }
    return left;
}

// The layout's grids and a title above the curves share their layer, but not their pixels.
bool drawsBesideCurves(QCPLayerable* child)
{
    // Invisible children and grids pass. Any other layout element passes only if it is not the
    // axis rect and its outer rect misses the axis rect raised by one pixel. Anything else on the
    // layer makes drawAppended fall back.
    if (!child->realVisibility() || qobject_cast<QCPLayoutGrid*>(child))
        return true;
    auto* element = qobject_cast<QCPLayoutElement*>(child);
    const QCPAxisRect* axes = element ? element->parentPlot()->axisRect() : nullptr;
    return element && !qobject_cast<QCPAxisRect*>(element) && axes &&
           !element->outerRect().intersects(axes->rect().adjusted(0, -1, 0, 0));
}

} // namespace

// The tickers are created once. applyScale later swaps each value axis between the linear and the
// log ticker.
RecorderChart::RecorderChart(RecorderModel& model, QWidget* parent)
    : QCustomPlot(parent)
    , m_model(model)
    , m_timeTicker(new DayTicker)
    , m_valueTicker(new ValueTicker)
    , m_logTicker(new LogValueTicker)
{
    setObjectName(QStringLiteral("Chart1"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // None of the library's interactions are enabled: panning, zooming and clicks are handled by
    // the mouse handlers below.
    setInteractions({});
    setNoAntialiasingOnDrag(true);
    setAntialiasedElements(QCP::aePlottables);
    m_logTicker->setLogBase(10);
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
    buildLayout();
    // Around each full replot, every curve's remembered drawing is cleared first, m_keepDrawn is
    // true while drawing, and the frame is stored afterwards. drawAppended later compares against
    // that record.
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        forgetDrawnCurves();
        m_keepDrawn = true;
    });
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        m_keepDrawn = false;
        m_drawnFrame = frame();
    });
    applyView();
}

RecorderChart::~RecorderChart()
{
    // Elements out of the layout belong to no one else.
    if (!m_title->layout())
        delete m_title;
    if (!legend->layout()) {
        delete legend;
        legend = nullptr; // the plot looks for it when its curves go
    }
    if (!m_top->layout())
        delete m_top;
}

void RecorderChart::buildLayout()
{
    // m_top is inserted as row 0, above the axis rect. The tiny stretch factor keeps it at its
    // minimum height so the axes take the rest.
    m_top = new QCPLayoutGrid;
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, m_top);
    plotLayout()->setRowStretchFactor(0, 0.001);
    plotLayout()->setRowSpacing(0);
    m_top->setRowSpacing(0);
    m_top->setMargins(QMargins(4, 2, 4, 0));

    // The legend moves out of the axis rect's inset into the top grid.
    axisRect()->insetLayout()->take(legend);
    m_top->addElement(0, 0, legend);
    legend->setVisible(true);
    // The curves draw into a buffer of their own: a new point redraws them alone.
    layer(QStringLiteral("main"))->setMode(QCPLayer::lmBuffered);
    // Nothing draws on the overlay (the zoom frame is a widget of its own): it shares the axes'
    // buffer rather than having a whole-chart buffer cleared and laid over every replot.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::NoBrush);
    // The legend is filled column by column. Its wrap, and so its column count, is set in
    // layoutLegend.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setRowSpacing(0);
    legend->setColumnSpacing(12);
    QFont legendFont(QStringLiteral("Courier New"));
    legendFont.setStyleHint(QFont::TypeWriter);
    legendFont.setPointSizeF(font().pointSizeF());
    legend->setFont(legendFont);
    legend->setIconSize(18, 8);

    // The title belongs to no layout until arrangeTop places it, and it stays hidden until then.
    m_title = new QCPTextElement(this, QString(),
                                 QFont(font().family(), font().pointSize() + 1, QFont::Bold));
    m_title->setVisible(false);
    connect(m_title, &QCPTextElement::clicked, this, [this] {
        // A click on the title toggles between centred and left.
        RecorderView& view = m_model.view();
        // The title alignment is stored in the model's view, so applyView restores it.
        view.chartTitleCentred = !view.chartTitleCentred;
        m_title->setTextFlags(view.chartTitleCentred ? Qt::AlignCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
        requestReplot();
    });

    xAxis->setTicker(m_timeTicker);
    xAxis2->setVisible(false);
    // The right axis shows labels and draws its base line and ticks dotted.
    yAxis2->setVisible(true);
    yAxis2->setTickLabels(true);
    QPen dotted = yAxis2->basePen();
    dotted.setStyle(Qt::DotLine);
    yAxis2->setBasePen(dotted);
    yAxis2->setTickPen(dotted);
    yAxis2->setSubTickPen(dotted);
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2})
        axis->setLabelPadding(2);
}

void RecorderChart::rebuildCurves()
{
    // After a rebuild, the position in m_curves equals the series number, which curve(series)
    // relies on.
    clearPlottables();
    m_curves.clear();
    for (int s = 0; s < m_model.rowCount(); ++s) {
        const bool right = m_model.style(s).rightAxis;
        auto* curve = new RecorderCurve(xAxis, right ? yAxis2 : yAxis, m_model, s);
        // Every curve leaves the legend here; applyStyles adds back the active ones.
        curve->removeFromLegend();
        m_curves.push_back(curve);
    }
    applyStyles();
}

void RecorderChart::applyStyles()
{
    legend->clearItems();
    int inLegend = 0;
    for (RecorderCurve* curve : m_curves) {
        curve->applyStyle();
        const int s = curve->series();
        QCPAxis* wanted = m_model.style(s).rightAxis ? yAxis2 : yAxis;
        // A curve whose series changed sides moves to the other value axis.
        if (curve->valueAxis() != wanted)
            curve->setValueAxis(wanted);
        // Only active series join the legend, in series order, up to kLegendLimit of them.
        if (m_model.style(s).active && inLegend < kLegendLimit) {
            curve->addToLegend();
            ++inLegend;
        }
    }
    layoutLegend();
    requestReplot();
}

std::pair<int, qint64> RecorderChart::curveAt(const QPoint& at) const
{
    // The first visible curve, in series order, that has a row within the tolerance wins. The
    // result is {-1, -1} when there is none.
    for (RecorderCurve* found : m_curves) {
        if (!found->visible())
            continue;
        const qint64 row = found->rowNear(at, kPointTolerance);
        if (row >= 0)
            return {found->series(), row};
    }
    return {-1, -1};
}

QPointF RecorderChart::pixelOf(int series, qint64 row) const
{
    const RecorderCurve* found = curve(series);
    // An unknown series or a row outside the store gives a null point.
    if (!found || row < 0 || row >= m_model.store().rows())
        return {};
    const double value = m_model.store().column(series).value(row);
    return {found->keyAxis()->coordToPixel(m_model.store().time(row)),
            found->valueAxis()->coordToPixel(value)};
}

void RecorderChart::addMarkLine(const QPointF& from, const QPointF& to)
{
    auto* line = new QCPItemLine(this);
    line->setPen(QPen(Qt::blue, 1, Qt::SolidLine));
    // The items are placed in absolute pixels, so a mark stays at the screen spot it was given
    // even if the ranges change later.
    line->start->setType(QCPItemPosition::ptAbsolute);
    line->end->setType(QCPItemPosition::ptAbsolute);
    line->start->setCoords(from);
    line->end->setCoords(to);
    // Items are kept for clearMarks. drawAppended declines to run while any of them exist.
    m_markItems.push_back(line);
}

void RecorderChart::drawMark(int series, qint64 row)
{
    const QPointF at = pixelOf(series, row);
    // A cross whose arms reach kMarkArm pixels each way from the point.
    addMarkLine(at - QPointF(0, kMarkArm), at + QPointF(0, kMarkArm));
    addMarkLine(at - QPointF(kMarkArm, 0), at + QPointF(kMarkArm, 0));
    replot(QCustomPlot::rpQueuedReplot);
}

void RecorderChart::drawInterval(int series, qint64 fromRow, qint64 toRow)
{
    addMarkLine(pixelOf(series, fromRow), pixelOf(series, toRow));
    replot(QCustomPlot::rpQueuedReplot);
}

void RecorderChart::clearMarks()
{
    for (QCPItemLine* item : m_markItems)
        removeItem(item);
    m_markItems.clear();
    requestReplot();
}

void RecorderChart::applyFonts(const std::optional<FontLook>& title,
                               const std::optional<FontLook>& axes)
{
    // Only the given parts change. Their colours are kept so that titleFont and axesFont can
    // report them.
    if (title) {
        m_title->setFont(fontOf(*title, m_title->font()));
        m_title->setTextColor(colourOf(title->colour));
        m_titleColour = title->colour;
    }
    if (axes) {
        const QFont font = fontOf(*axes, xAxis->tickLabelFont());
        const QColor colour = colourOf(axes->colour);
        for (QCPAxis* axis : {xAxis, yAxis, yAxis2}) {
            axis->setTickLabelFont(font);
            axis->setLabelFont(font);
            axis->setTickLabelColor(colour);
            axis->setLabelColor(colour);
        }
        legend->setFont(font);
        legend->setTextColor(colour);
        m_axesColour = axes->colour;
        // New fonts change the width of the legend items, so the column count is worked out again.
        layoutLegend();
    }
    requestReplot();
}

FontLook RecorderChart::titleFont() const
{
    return lookOf(m_title->font(), m_titleColour);
}

FontLook RecorderChart::axesFont() const
{
    return lookOf(yAxis->tickLabelFont(), m_axesColour);
}

RecorderCurve* RecorderChart::curve(int series) const
{
    if (series < 0 || series >= static_cast<int>(m_curves.size()))
        return nullptr;
    return m_curves[static_cast<std::size_t>(series)];
}

const CurveSampler::PixelRows& RecorderChart::pixelRows(const CurveSampler::View& view)
{
    const SeriesStore& store = m_model.store();
    // The sampler's rows are recomputed only when the range, the pixel width, the row count or the
    // last time changes. Appending a row invalidates the cache; an empty store uses 0 as its last
    // time.
    const PixelRowsKey key{view.keyLower, view.keyUpper, view.pixels, store.rows(),
                           store.isEmpty() ? 0.0 : store.times().back()};
    if (!(key == m_pixelRowsKey)) {
        m_pixelRowsKey = key;
        m_pixelRows = CurveSampler::pixelRows(store, view);
    }
    return m_pixelRows;
}

void RecorderChart::applyScale(QCPAxis* axis, bool logarithmic)
{
    // The log ticker has base 10, set in the constructor.
    if (logarithmic) {
        axis->setScaleType(QCPAxis::stLogarithmic);
        axis->setTicker(m_logTicker);
    } else {
        axis->setScaleType(QCPAxis::stLinear);
        axis->setTicker(m_valueTicker);
    }
}

void RecorderChart::applyView()
{
    const RecorderView& view = m_model.view();
    // The decimal separator comes from the readout's regional settings and goes to all three
    // tickers.
    const QChar separator = m_readout.regional.decimalSeparator();
    m_timeTicker->setNumeric(view.numericX);
    m_timeTicker->setDecimalSeparator(separator);
    m_valueTicker->setDecimalSeparator(separator);
    m_logTicker->setDecimalSeparator(separator);
    applyScale(yAxis, view.options.test(WindowOption::LeftLogarithmic));
    applyScale(yAxis2, view.options.test(WindowOption::RightLogarithmic));
    setRange(xAxis, view.timeAxis);
    setRange(yAxis, view.leftAxis);
    setRange(yAxis2, view.rightAxis);
    yAxis->setLabel(view.leftAxisTitle);
    yAxis2->setLabel(view.rightAxisTitle);
    xAxis->setTickLabels(!view.timeLabelsHidden);

    const QColor background = colourOf(view.chartColour);
    setBackground(background);
    axisRect()->setBackground(background);
    const QColor grid = colourOf(view.gridColour);
    // Only the time axis and the left axis show grids; the right axis grid stays hidden.
    for (QCPAxis* axis : {xAxis, yAxis}) {
        QPen pen(grid, 0, Qt::DotLine);
        axis->grid()->setPen(pen);
        axis->grid()->setSubGridPen(QPen(grid, 0, Qt::DotLine));
    }
    yAxis2->grid()->setVisible(false);
    xAxis->grid()->setSubGridVisible(view.options.test(WindowOption::MinorGrid));
    // The chart title's lines are joined with line feeds. An empty chart title shows the caption
    // instead.
    m_title->setText(view.chartTitle.isEmpty() ? view.caption : view.chartTitle.join(u'\n'));
    m_title->setTextFlags(view.chartTitleCentred ? Qt::AlignCenter
                                                 : Qt::AlignLeft | Qt::AlignVCenter);
    // The tick count depends on the time range that was just set.
    updateTickCount();
    requestReplot();
}

void RecorderChart::setMinorTicks(int count)
{
    // The setting "Мелкие штрихи оси t" counts the minor ticks of the value axes too.
    m_timeTicker->setMinorTicks(count);
    m_valueTicker->setMinorTicks(count);
    requestReplot();
}

void RecorderChart::setTitleShown(bool shown)
{
    // An unchanged setting does nothing.
    if (shown == m_titleShown)
        return;
    m_titleShown = shown;
    arrangeTop();
    requestReplot();
}

void RecorderChart::arrangeTop()
{
    // The title, then the legend, each only while shown.
    for (QCPLayoutElement* element :
         {static_cast<QCPLayoutElement*>(m_title), static_cast<QCPLayoutElement*>(legend)}) {
        // Each element is taken out only if it is in m_top, and simplify then drops the rows left
        // empty.
        if (element->layout() == m_top)
            m_top->take(element);
    }
    m_top->simplify();
    int row = 0;
    m_title->setVisible(m_titleShown); // out of the layout it would still draw, at (0, 0)
    // row counts the elements placed. With the title shown and the legend hidden, the title goes
    // to row 0 and row ends at 1.
    if (m_titleShown)
        m_top->addElement(row++, 0, m_title);
    legend->setVisible(m_legendShown);
    if (m_legendShown)
        m_top->addElement(row++, 0, legend);
    // An empty grid would cap the width of the curves below it: it leaves the layout then.
    const bool inLayout = m_top->layout() == plotLayout();
    if (row == 0 && inLayout) {
        plotLayout()->take(m_top);
        plotLayout()->simplify();
    } else if (row > 0 && !inLayout) {
        plotLayout()->insertRow(0);
        plotLayout()->addElement(0, 0, m_top);
        plotLayout()->setRowStretchFactor(0, 0.001);
    }
}

void RecorderChart::requestReplot()
{
    // While hidden, the chart only remembers the request; showEvent replays it.
    if (!isVisible()) {
        m_replotPending = true;
        return;
    }
    m_replotPending = false;
    replot(QCustomPlot::rpQueuedReplot);
}

void RecorderChart::requestCurvesReplot()
{
    // If a full replot is already waiting, the curve redraw simply joins it.
    if (!isVisible() || m_replotPending) {
        m_replotPending = true;
        return;
    }
    // At most one curve redraw is queued at a time. When it runs, it tries the strip redraw first
    // and replots the curves' layer when that is not possible.
    if (m_curvesReplotQueued)
        return;
    m_curvesReplotQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_curvesReplotQueued = false;
        if (!drawAppended())
            replotCurves();
    });
}

void RecorderChart::replotCurves()
{
    // Replots only the main layer, with the same bookkeeping as a full replot, so the next
    // drawAppended has a fresh record to compare against.
    forgetDrawnCurves();
    m_keepDrawn = true;
    layer(QStringLiteral("main"))->replot();
    m_keepDrawn = false;
    m_drawnFrame = frame();
}

void RecorderChart::forgetDrawnCurves()
{
    for (RecorderCurve* curve : m_curves)
        curve->forgetDrawn();
}

RecorderChart::Frame RecorderChart::frame() const
{
    // A change in the widget size, the device pixel ratio or the axis rect means the buffer's
    // pixels no longer line up with the remembered drawings.
    return {size(), bufferDevicePixelRatio(), axisRect()->rect()};
}

bool RecorderChart::drawAppended()
{
    QCPLayer* curves = layer(QStringLiteral("main"));
    // Declines when a full replot is queued or pending, when marks are shown, when any buffer
    // needs repainting, when the main layer is missing or unbuffered, or when the frame changed
    // since the last drawing.
    if (mReplotQueued || m_replotPending || !m_markItems.empty() || hasInvalidatedPaintBuffers() ||
        !curves || curves->mode() != QCPLayer::lmBuffered || !(frame() == m_drawnFrame))
        return false;
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = LayerBuffer::of(*curves);
    if (!buffer)
        return false;
    struct Part
    {
        RecorderCurve* curve;
        RecorderCurve::Polyline line;
    };
    std::vector<Part> parts;
    double changedFrom = std::numeric_limits<double>::infinity();
    std::optional<QRect> clip;
    for (QCPLayerable* child : curves->children()) {
        auto* curve = dynamic_cast<RecorderCurve*>(child);
        if (!curve && drawsBesideCurves(child))
            continue;
        if (!curve)
            return false;
        const bool shown = curve->realVisibility();
        // A curve's visibility must match whether it has a remembered drawing.
        if (shown != curve->drawn().has_value())
            return false;
        if (!shown)
            continue;
        const RecorderCurve::Drawn& drawn = *curve->drawn();
        RecorderCurve::Polyline line = curve->polyline();
        // Smoothing, pen and clip must match the remembered drawing, and all curves must share one
        // clip. Otherwise the full path is needed.
        if (line.smooth != drawn.line.smooth || curve->pen() != drawn.pen ||
            curve->drawClip() != drawn.clip || (clip && *clip != drawn.clip))
            return false;
        clip = drawn.clip;
        // changedFrom becomes the leftmost pixel that any curve's change touches, moved left by
        // the curve's reach. A change starting at x = 500 with a reach of 2 gives 498.
        if (const auto from = firstChange(drawn.line.pixels, line.pixels)) {
            const double left =
                std::min(leftFrom(drawn.line.pixels, *from), leftFrom(line.pixels, *from));
            changedFrom = std::min(changedFrom, left - curve->reach());
        }
        parts.push_back({curve, std::move(line)});
    }
    if (!clip || changedFrom == std::numeric_limits<double>::infinity())
        return true; // nothing new shows
    // The columns from the first one a change can touch, drawn whole in the scratch image and
    // copied over the curves' buffer.
    const int left = static_cast<int>(std::max<double>(clip->left(), std::floor(changedFrom)));
    const QRect strip = QRect(QPoint(left, clip->top()), clip->bottomRight()) & *clip;
    // The scratch image matches the buffer's size and ratio and starts clear of the previous
    // drawing.
    prepareScratch(buffer->size(), buffer->devicePixelRatio());
    {
        QCPPainter painter(&m_scratch);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(*clip);
        double dirtyLeft = strip.left();
        for (Part& part : parts) {
            // An empty strip gives a starting vertex past the end, so no vertex is drawn.
            const std::size_t from = strip.isEmpty() ? part.line.pixels.size()
                                                     : part.curve->firstVertexFor(part.line, left);
            if (from < part.line.pixels.size())
                dirtyLeft = std::min(dirtyLeft, part.line.pixels[from].x() - part.curve->reach());
            part.curve->drawPart(&painter, std::move(part.line), from);
        }
        const int dirty = static_cast<int>(std::max<double>(clip->left(), std::floor(dirtyLeft)));
        m_scratchDirty = QRect(QPoint(dirty, clip->top()), clip->bottomRight()) & *clip;
    }
    if (strip.isEmpty())
        return true;
    const std::unique_ptr<QCPPainter> onto(buffer->startPainting());
    // Source composition replaces the buffer's pixels, transparency included, so old line pixels
    // in the strip are erased rather than blended.
    onto->setCompositionMode(QPainter::CompositionMode_Source);
    const qreal ratio = buffer->devicePixelRatio();
    // The source rect is in device pixels. With ratio 2, a strip at x 100 that is 50 wide is read
    // from x 200, 100 wide.
    onto->drawImage(QRectF(strip), m_scratch,
                    QRectF(strip.x() * ratio, strip.y() * ratio, strip.width() * ratio,
                           strip.height() * ratio));
    onto->end();
    buffer->donePainting();
    // Only the strip is repainted on the widget.
    update(strip);
    return true;
}

void RecorderChart::prepareScratch(const QSize& size, qreal ratio)
{
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    // A new image is made only when the size or ratio changes. Otherwise only last time's dirty
    // rect is cleared, not the whole image.
    if (m_scratch.size() != pixels || m_scratch.devicePixelRatio() != ratio) {
        m_scratch = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_scratch.setDevicePixelRatio(ratio);
        m_scratch.fill(Qt::transparent);
    } else if (!m_scratchDirty.isEmpty()) {
        QPainter painter(&m_scratch);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(m_scratchDirty, Qt::transparent);
    }
    m_scratchDirty = QRect();
}

void RecorderChart::showEvent(QShowEvent* event)
{
    QCustomPlot::showEvent(event);
    // Runs the replot that was deferred while the chart was hidden.
    if (m_replotPending)
        requestReplot();
}

QSize RecorderChart::minimumSizeHint() const
{
    return {kMinimumWidth, kMinimumHeight};
}

void RecorderChart::resizeEvent(QResizeEvent* event)
{
    QCustomPlot::resizeEvent(event);
    // A new width changes the number of legend columns and the number of time ticks.
    layoutLegend();
    updateTickCount();
    requestReplot();
}

void RecorderChart::layoutLegend()
{
    // As many columns as the widest title allows across the chart.
    const QFontMetrics metrics(legend->font());
    int widest = 0;
    for (int i = 0; i < legend->itemCount(); ++i) {
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i)))
            widest = std::max(widest, metrics.horizontalAdvance(item->plottable()->name()));
    }
    // With a widest name of 100, an 18-pixel icon, the library's padding and 12 pixels of spacing,
    // each column needs about 140 pixels. (width - 16) divided by that, and at least 1, gives the
    // column count.
    const int itemWidth = widest + legend->iconSize().width() + legend->iconTextPadding() +
                          legend->columnSpacing() + 8;
    const int columns = std::max(1, (width() - 16) / std::max(itemWidth, 1));
    if (legend->wrap() != columns) {
        legend->setWrap(columns);
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true); // places the items anew
    }
    // A legend taller than a quarter of the chart would crowd the curves out; the sensor
    // list shows the same names in the same colours.
    const int rows = (legend->itemCount() + columns - 1) / columns;
    const bool shown =
        m_model.view().legendShown && rows > 0 && rows * (metrics.height() + 2) <= height() / 4;
    if (shown != m_legendShown) {
        m_legendShown = shown;
        arrangeTop();
    }
}

void RecorderChart::updateTickCount()
{
    // As wide as the labels of the current range: with seconds only under four minutes.
    const QFontMetrics metrics(xAxis->tickLabelFont());
    // A fixed sample date-time, formatted in the current range's label format, measures how wide a
    // label is.
    const QString sample = QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58))
                               .toString(TimeNavigation::labelFormat(xAxis->range().size()));
    const int label = metrics.horizontalAdvance(sample) + kLabelSeparation;
    const int pixels = std::max(axisRect()->width(), width() - 120);
    // At least two ticks. 800 pixels with 100-pixel labels give 8.
    m_timeTicker->setTickCount(std::max(2, pixels / std::max(label, 1)));
}

RecorderChart::Ranges RecorderChart::ranges() const
{
    return {rangeOf(xAxis), rangeOf(yAxis), rangeOf(yAxis2)};
}

void RecorderChart::setRanges(const Ranges& ranges)
{
    setRange(xAxis, ranges.time);
    setRange(yAxis, ranges.left);
    setRange(yAxis2, ranges.right);
}

void RecorderChart::storeView()
{
    RecorderView& view = m_model.view();
    view.timeAxis = rangeOf(xAxis);
    view.leftAxis = rangeOf(yAxis);
    view.rightAxis = rangeOf(yAxis2);
}

bool RecorderChart::undoZoom()
{
    // Returns false when there is no zoom to undo.
    if (!m_beforeZoom)
        return false;
    setRanges(*m_beforeZoom);
    // m_beforeZoom holds the ranges from before the first of a run of zooms, so one undo goes back
    // past all of them.
    m_beforeZoom.reset();
    storeView();
    replot(QCustomPlot::rpQueuedReplot);
    emit viewChangedByUser();
    return true;
}

void RecorderChart::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const bool inside = axisRect()->rect().contains(at);
    // A left press starts a pan and a right press starts a zoom frame. Presses outside the axis
    // rect go to the library, and axis clicks are handled on release.
    if (inside && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        m_drag = event->button() == Qt::RightButton ? Drag::Zoom : Drag::Pan;
        m_pressAt = at;
        // pan recomputes from these press ranges on every move, so small steps do not build up
        // drift.
        m_pressRanges = ranges();
        if (m_drag == Drag::Zoom) {
            m_band->setGeometry(QRect(at, QSize()));
            m_band->show();
        }
        event->accept();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void RecorderChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_drag == Drag::Zoom)
        m_band->setGeometry(QRect(m_pressAt, at).normalized());
    else if (m_drag == Drag::Pan)
        pan(at);
    // The cursor shape and the readout are updated on every move, during a drag or not.
    showReadout(at);
    QCustomPlot::mouseMoveEvent(event);
}

void RecorderChart::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Zoom) {
        m_band->hide();
        finishZoom(at);
        return;
    }
    if (drag == Drag::Pan) {
        // A move of at least 4 pixels, counted as |dx| + |dy|, is a pan. A shorter left-button
        // move counts as a click.
        if ((at - m_pressAt).manhattanLength() >= kMinimumDrag) {
            storeView();
            emit viewChangedByUser();
        } else if (event->button() == Qt::LeftButton) {
            // A click, not a drag: on a curve it opens the curve's dialog, with Ctrl it marks
            // an end of an interval.
            const auto [series, row] = curveAt(at);
            if (series >= 0 && (event->modifiers() & Qt::ControlModifier))
                emit curveMarked(series, row);
            else if (series >= 0)
                emit curveClicked(series, row);
        }
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The axis ids are 0 for time, 1 for left and 2 for right. The first visible axis with a
        // part under the point is reported.
        const std::pair<QCPAxis*, int> axes[] = {{xAxis, 0}, {yAxis, 1}, {yAxis2, 2}};
        for (const auto& [axis, id] : axes) {
            if (axis->visible() && axis->getPartAt(at) != QCPAxis::spNone) {
                emit axisClicked(id);
                return;
            }
        }
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void RecorderChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (axisRect()->rect().contains(event->position().toPoint())) {
        // The drag is cleared so the release that follows does not finish a pan or a zoom.
        m_drag = Drag::None;
        undoZoom();
        return;
    }
    QCustomPlot::mouseDoubleClickEvent(event);
}

void RecorderChart::wheelEvent(QWheelEvent* event)
{
    const QPointF at = event->position();
    // Outside the axis rect, or in a circular view, the wheel is left to the library.
    if (!axisRect()->rect().contains(at.toPoint()) || m_model.view().circular) {
        QCustomPlot::wheelEvent(event);
        return;
    }
    // 120 units make one notch. A delta of -240 gives -2 notches and a factor of 0.85 to the power
    // -2, about 1.384, which widens the range.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0)
        return;
    const AxisRange zoomed = TimeNavigation::zoomAround(rangeOf(xAxis), xAxis->pixelToCoord(at.x()),
                                                        std::pow(kWheelZoom, steps));
    setRange(xAxis, zoomed);
    storeView();
    replot(QCustomPlot::rpQueuedReplot);
    emit viewChangedByUser();
    event->accept();
}

void RecorderChart::pan(const QPoint& to)
{
    const QRect rect = axisRect()->rect();
    const QPoint d = to - m_pressAt;
    // The press ranges are restored first because rangeBetween converts pixels through the axes'
    // current ranges.
    setRanges(m_pressRanges);
    Ranges moved = m_pressRanges;
    // Each axis now shows what sat d pixels the other way at the press. Dragging 50 pixels right
    // shows the time range that began 50 pixels to the left. The value axes use bottom to top
    // because pixels grow downward.
    moved.time = rangeBetween(xAxis, rect.left() - d.x(), rect.right() - d.x());
    moved.left = rangeBetween(yAxis, rect.bottom() - d.y(), rect.top() - d.y());
    moved.right = rangeBetween(yAxis2, rect.bottom() - d.y(), rect.top() - d.y());
    setRanges(moved);
    replot(QCustomPlot::rpQueuedReplot);
}

void RecorderChart::finishZoom(const QPoint& to)
{
    const QRect frame = QRect(m_pressAt, to).normalized();
    // Frames under 4 pixels wide or tall are ignored.
    if (frame.width() < kMinimumDrag || frame.height() < kMinimumDrag)
        return;
    if (to.x() < m_pressAt.x()) { // dragged back to the left: undo
        undoZoom();
        return;
    }
    // Only the first zoom of a run remembers the ranges, so an undo returns to where zooming
    // began.
    if (!m_beforeZoom)
        m_beforeZoom = ranges();
    Ranges zoomed;
    // The frame zooms time and both value axes at once.
    zoomed.time = rangeBetween(xAxis, frame.left(), frame.right());
    zoomed.left = rangeBetween(yAxis, frame.bottom(), frame.top());
    zoomed.right = rangeBetween(yAxis2, frame.bottom(), frame.top());
    setRanges(zoomed);
    storeView();
    replot(QCustomPlot::rpQueuedReplot);
    emit viewChangedByUser();
}

bool RecorderChart::inHandBand(const QPoint& at) const
{
    const QRect rect = axisRect()->rect();
    if (rect.contains(at))
        return false;
    // The bands start `before` pixels ahead of an axis end and stop `after` pixels past it. With
    // rect.left at 60, the band below the time axis spans x 54..62.
    const auto near = [](int value, int start, int before, int after) {
        return value >= start - before && value <= start + after;
    };
    const bool belowTime = at.y() >= rect.bottom();
    if (belowTime && near(at.x(), rect.left(), kBandBefore, kBandAfter))
        return true;
    if (belowTime && near(at.x(), rect.right(), kBandAfter, kBandBefore))
        return true;
    // Around the bottom end of the left axis.
    return at.x() < rect.left() && near(at.y(), rect.bottom(), kBandAfter, kBandBefore);
}

void RecorderChart::showReadout(const QPoint& at)
{
    setCursor(inHandBand(at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Without series, or outside the axis rect, only the cursor shape is updated.
    if (m_model.rowCount() == 0 || !axisRect()->rect().contains(at))
        return;
    // The first series' axes.
    QCPAxis* valueAxis = m_model.style(0).rightAxis ? yAxis2 : yAxis;
    const double x = xAxis->pixelToCoord(at.x());
    const double y = valueAxis->pixelToCoord(at.y());
    const RecorderView& view = m_model.view();
    QString text;
    // Numeric X shows the series-0 point near the cursor, if any. Offset mode subtracts the lower
    // ends of the axis ranges. Otherwise the absolute coordinates are shown.
    if (view.numericX) {
        std::optional<ReadoutText::SpectrumPoint> point;
        if (RecorderCurve* first = curve(0)) {
            const qint64 row = first->rowNear(at, kPointTolerance);
            if (row >= 0) {
                const SeriesColumn& column = m_model.store().column(0);
                point = ReadoutText::SpectrumPoint{column.pointIndexOf(row), column.value(row),
                                                   m_model.store().time(row)};
            }
        }
        text = ReadoutText::spectrum(point, m_readout);
    } else if (view.options.test(WindowOption::ReadoutOffsets)) {
        text =
            ReadoutText::offsets(y, x, valueAxis->range().lower, xAxis->range().lower, m_readout);
    } else {
        text = ReadoutText::absolute(y, x, m_readout);
    }
    emit readoutChanged(text);
}

} // namespace vostrand::recorders::ui
