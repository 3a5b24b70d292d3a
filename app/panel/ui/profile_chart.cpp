/*
 * A QCustomPlot chart of a program's temperature profile in two modes. showProfile draws a static
 * profile, while showRunning draws the same lines plus up to three single-point markers at the
 * current position (setpoint and temperature on the left axis, power on the right axis) with a
 * legend in its own layout row. The five graphs are created once in the constructor; drawProfile
 * refills the two line graphs and rebuilds the text marks, and fitRanges derives the axis ranges
 * from the points. m_shownProfile holds the last static profile, so showing it again skips the
 * redraw, and showRunning empties it so the next showProfile always redraws.
 */
#include "panel/ui/profile_chart.h"

#include "recorders/ui/day_ticker.h"

#include <algorithm>

namespace vostrand::panel::ui {

namespace {

// Profile keys are in days; minute lengths are turned into days with this.
constexpr double kMinutesPerDay = 1440.0;
// Share of the data span added as margin around it.
constexpr double kMarginShare = 0.06;

// Copies each point's days and celsius into the graph as key and value.
void fill(QCPGraph* graph, const std::vector<ProfilePoint>& points)
{
    QVector<double> keys;
    QVector<double> values;
    keys.reserve(static_cast<qsizetype>(points.size()));
    values.reserve(static_cast<qsizetype>(points.size()));
    for (const ProfilePoint& point : points) {
        keys.push_back(point.days);
        values.push_back(point.celsius);
    }
    // A profile may step back in time only by a zero-length step; keep the drawn order.
    graph->setData(keys, values, true);
}

} // namespace

ProfileChart::ProfileChart(const QString& axisTitle, QWidget* parent)
    : QCustomPlot(parent)
    , m_ticker(new recorders::ui::DayTicker)
{
    setObjectName(QStringLiteral("ProfileChart"));
    setAntialiasedElements(QCP::aePlottables);
    m_ticker->setElapsed(true);
    xAxis->setTicker(m_ticker);
    yAxis->setLabel(axisTitle);
    yAxis2->setVisible(false);
    // The running chart's legend takes a row of its own below the axes, so that it never
    // covers the end of a long program.
    axisRect()->insetLayout()->take(legend);
    // Columns-first fill lays the legend entries out side by side in one row.
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    // Stays hidden until setRunning(true).
    legend->setVisible(false);

    m_profile = addGraph();
    m_profile->setPen(QPen(QColor(0x1e, 0x7b, 0xd6), 1.5));
    m_profile->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
    // Added after m_profile, so the thick current segment is drawn over the whole profile.
    m_current = addGraph();
    m_current->setPen(QPen(QColor(0xd6, 0x45, 0x3d), 4.0));
    // Makes a point-only graph (no line, 10 px symbol) on the given value axis; each marker shows
    // at most one point.
    const auto mark = [this](QCPAxis* valueAxis, const QColor& color,
                             QCPScatterStyle::ScatterShape shape) {
        QCPGraph* graph = addGraph(xAxis, valueAxis);
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(shape, color, color, 10));
        return graph;
    };
    m_setpoint = mark(yAxis, QColor(0x1e, 0x7b, 0xd6), QCPScatterStyle::ssDiamond);
    m_temperature = mark(yAxis, QColor(0xd6, 0x45, 0x3d), QCPScatterStyle::ssDisc);
    // Power uses the right axis, whose fixed range is set in showRunning.
    m_power = mark(yAxis2, QColor(0x2e, 0x9d, 0x4a), QCPScatterStyle::ssSquare);
    // Kept to restore the left axis title when the running view ends.
    m_axisTitle = axisTitle;
    // m_shownProfile is still empty here, so this draws the empty view: one hour across, 0 to 100
    // up.
    clearProfile();
}

void ProfileChart::setRunning(bool running)
{
    yAxis2->setVisible(running);
    legend->setVisible(running);
    // legend->layout() is non-null while the legend sits in the plot layout, so repeated calls
    // neither add nor take it twice.
    if (running && !legend->layout()) {
        plotLayout()->addElement(1, 0, legend);
        // The tiny stretch factor keeps the legend row at its minimum height.
        plotLayout()->setRowStretchFactor(1, 0.001);
    } else if (!running && legend->layout()) {
        plotLayout()->take(legend);
        // simplify removes the row left empty after the legend is taken out.
        plotLayout()->simplify();
    }
    for (QCPGraph* graph : {m_profile, m_current, m_setpoint, m_temperature, m_power}) {
        if (running)
            graph->addToLegend();
        else
            graph->removeFromLegend();
    }
    // Leaving the running view clears the markers and restores the axis titles.
    if (!running) {
        for (QCPGraph* graph : {m_setpoint, m_temperature, m_power})
            graph->data()->clear();
        xAxis->setLabel({});
        yAxis->setLabel(m_axisTitle);
    }
}

void ProfileChart::showProfile(const ProgramProfile& profile)
{
    // Equal profile already shown: nothing is redrawn or re-ranged.
    if (m_shownProfile == profile)
        return;
    setRunning(false);
    drawProfile(profile);
    m_shownProfile = profile;
}

void ProfileChart::showRunning(const RunChart& chart, const core::TextTable& texts)
{
    // Emptied so that a later showProfile redraws even the profile shown before.
    m_shownProfile.reset();
    setRunning(true);
    xAxis->setLabel(chart.title);
    yAxis->setLabel(texts.text(u"PnlRunAxis"));
    yAxis2->setRange(RunChart::kPowerAxisMin, RunChart::kPowerAxisMax);
    m_profile->setName(texts.text(u"PnlRunLegendAll"));
    m_current->setName(texts.text(u"PnlRunLegendCurrent"));
    m_setpoint->setName(texts.text(u"PnlRunLegendSetpoint"));
    m_temperature->setName(texts.text(u"PnlRunLegendTemperature"));
    m_power->setName(texts.text(u"PnlRunLegendPower"));
    // A marker gets its point only when both the position and its value are known; otherwise its
    // graph stays empty.
    const auto place = [&chart](QCPGraph* graph, const std::optional<double>& value) {
        graph->data()->clear();
        if (chart.positionDays && value)
            graph->addData(*chart.positionDays, *value);
    };
    place(m_setpoint, chart.setpoint);
    place(m_temperature, chart.temperature);
    place(m_power, chart.power);
    drawProfile(chart.profile);
}

bool ProfileChart::legendCoversPlot() const
{
    // True only while the legend is visible and its outer rectangle overlaps the axis rectangle.
    return legend->visible() && legend->outerRect().intersects(axisRect()->rect());
}

int ProfileChart::positionPointCount() const
{
    // Each marker holds at most one point, so the sum is 0 to 3.
    return m_setpoint->dataCount() + m_temperature->dataCount() + m_power->dataCount();
}

void ProfileChart::drawProfile(const ProgramProfile& profile)
{
    fill(m_profile, profile.profile);
    fill(m_current, profile.current);
    // removeItem deletes the old marks before new ones are made for the labelled points.
    for (QCPItemText* mark : m_marks)
        removeItem(mark);
    m_marks.clear();
    for (const ProfilePoint& point : profile.profile) {
        if (point.mark.isEmpty())
            continue;
        auto* mark = new QCPItemText(this);
        mark->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        // The mark is anchored at its point with the text centred above it and a 4 px gap.
        mark->position->setCoords(point.days, point.celsius);
        mark->setPadding(QMargins(0, 0, 0, 4));
        mark->setText(point.mark);
        m_marks.push_back(mark);
    }
    fitRanges(profile.profile);
    // A queued replot merges several requests in one event loop pass into one redraw.
    replot(QCustomPlot::rpQueuedReplot);
}

void ProfileChart::clearProfile()
{
    showProfile({});
}

int ProfileChart::profilePointCount() const
{
    return m_profile->dataCount();
}

int ProfileChart::currentPointCount() const
{
    return m_current->dataCount();
}

void ProfileChart::fitRanges(const std::vector<ProfilePoint>& points)
{
    // With no points: one hour on the time axis and 0 to 100 on the value axis.
    if (points.empty()) {
        xAxis->setRange(0.0, 60.0 / kMinutesPerDay);
        yAxis->setRange(0.0, 100.0);
        return;
    }
    const auto [minTime, maxTime] = std::minmax_element(
        points.begin(), points.end(), [](const auto& a, const auto& b) { return a.days < b.days; });
    const auto [minValue, maxValue] =
        std::minmax_element(points.begin(), points.end(),
                            [](const auto& a, const auto& b) { return a.celsius < b.celsius; });
    // The time span is at least ten minutes. For points from day 0 to day 1, span is 1 and the
    // range runs from -0.02 to 1.06.
    const double span = std::max(maxTime->days - minTime->days, 10.0 / kMinutesPerDay);
    // The range starts from minTime plus span, so with the ten-minute floor it reaches past the
    // last point; the left margin is a third of the right one.
    xAxis->setRange(minTime->days - span * kMarginShare / 3.0,
                    minTime->days + span * (1.0 + kMarginShare));
    // The value height is at least 10. For 20 to 200, height is 180 and the range is 9.2 to 221.6,
    // with a double top margin leaving room for the text marks.
    const double height = std::max(maxValue->celsius - minValue->celsius, 10.0);
    yAxis->setRange(minValue->celsius - height * kMarginShare,
                    maxValue->celsius + height * kMarginShare * 2.0);
}

} // namespace vostrand::panel::ui
