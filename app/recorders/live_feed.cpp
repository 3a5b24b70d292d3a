/*
 * Feeds one polling pass into a recorder model. Each row is matched to its channel in the pass by
 * address, the row's value, units and icon fields are refreshed, and one row of points is added to
 * the model's store. apply looks each channel up once and shares that lookup between updateRows
 * and valuesOf. addPoints then applies the gap rule per series against the model's previousTimes,
 * writes the points and may move the time axis. The returned Change flags tell the caller what
 * needs redrawing.
 */
#include "recorders/live_feed.h"

#include "core/no_value.h"
#include "recorders/time_navigation.h"

#include <cmath>

namespace vostrand::recorders {

namespace {

constexpr double kMinutesPerDay = 1440.0;

// The Measured case, and any value the switch does not name, falls through to T.
float valueOfKind(const LivePass::Channel& channel, SignalKind kind)
{
    switch (kind) {
    case SignalKind::Setpoint:
        return channel.SP;
    case SignalKind::Power:
        return channel.Pw;
    case SignalKind::Measured:
        break;
    }
    return channel.T;
}

QStringView textOfKind(const LivePass::Channel& channel, SignalKind kind)
{
    switch (kind) {
    case SignalKind::Setpoint:
        return QStringView(channel.setpointText).trimmed();
    case SignalKind::Power:
        return QStringView(channel.powerText).trimmed();
    case SignalKind::Measured:
        break;
    }
    return QStringView(channel.signalText).trimmed();
}

// Reports whether the field changed, so callers can OR the results into one redraw flag.
template <typename T> bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Most texts stay as they were from pass to pass: only a changed one is copied.
bool assignText(QString& field, QStringView value)
{
    if (field == value)
        return false;
    field = value.toString();
    return true;
}

} // namespace

LiveFeed::Found LiveFeed::find(const RecorderModel& model, const LivePass& pass)
{
    // One slot per row, null where the address does not parse or the pass lacks that channel.
    Found found(static_cast<std::size_t>(model.rowCount()), nullptr);
    for (int i = 0; i < model.rowCount(); ++i)
        found[static_cast<std::size_t>(i)] = pass.find(model.row(i).address);
    return found;
}

LiveFeed::Change LiveFeed::updateRows(RecorderModel& model, const LivePass& pass)
{
    return updateRows(model, find(model, pass));
}

LiveFeed::Change LiveFeed::updateRows(RecorderModel& model, const Found& channels)
{
    const bool showValues = model.view().options.test(WindowOption::ShowCurrentValues);
    bool changed = false;
    bool icons = false;
    for (int i = 0; i < model.rowCount(); ++i) {
        RecorderRow& row = model.row(i);
        const LivePass::Channel* found = channels[static_cast<std::size_t>(i)];
        if (!found)
            continue;
        const SignalKind kind = row.kind();
        // Only checked rows with the show-values option get texts; every other row has its texts
        // and value icon cleared below.
        if (showValues && row.checked) {
            // A setpoint row may show a program's state instead of a number.
            QStringView text = textOfKind(*found, kind);
            // A missing text shows as "?"; for measured and power rows a missing number does too,
            // while a setpoint row keeps its text without a number.
            if (text.isEmpty() ||
                (kind != SignalKind::Setpoint && !core::hasValue(valueOfKind(*found, kind))))
                text = u"?";
            changed |= assignText(row.valueText, text);
            // A power row always shows "%", whatever units the channel reports.
            changed |= assign(row.unitsText,
                              kind == SignalKind::Power ? QStringLiteral("%") : found->units);
            changed |=
                assign(row.valueIcon,
                       kind == SignalKind::Setpoint ? found->programIcon : std::optional<qint16>());
        } else {
            changed |= assign(row.valueText, QString());
            changed |= assign(row.unitsText, QString());
            changed |= assign(row.valueIcon, std::optional<qint16>());
        }
        // Only measured-value rows take the channel's state icon, and that change is reported on
        // its own so the captions beside it can be redrawn.
        if (kind == SignalKind::Measured)
            icons |= assign(row.icon, found->stateIcon);
    }
    Change change;
    // An icon change also counts as a row change.
    change.rows = changed || icons;
    change.icons = icons;
    return change;
}

std::vector<float> LiveFeed::valuesOf(const RecorderModel& model, const LivePass& pass)
{
    return valuesOf(model, find(model, pass));
}

std::vector<float> LiveFeed::valuesOf(const RecorderModel& model, const Found& channels)
{
    // Rows with no channel, or whose value is not finite or has no value, stay noPoint, and
    // addPoints skips them.
    std::vector<float> values(static_cast<std::size_t>(model.rowCount()), SeriesColumn::noPoint());
    for (int i = 0; i < model.rowCount(); ++i) {
        const RecorderRow& row = model.row(i);
        const LivePass::Channel* found = channels[static_cast<std::size_t>(i)];
        if (!found)
            continue;
        const float value = valueOfKind(*found, row.kind());
        if (std::isfinite(value) && core::hasValue(value))
            values[static_cast<std::size_t>(i)] = value;
    }
    return values;
}

LiveFeed::Change LiveFeed::addPoints(RecorderModel& model, double time,
                                     const std::vector<float>& values, int gapMinutes)
{
    Change change;
    // A pass without a finite time adds nothing and changes nothing.
    if (!std::isfinite(time))
        return change;
    // Values shorter than the row count are padded with noPoint; the unpadded `values` are still
    // used below for the null points.
    std::vector<float> points(values);
    points.resize(static_cast<std::size_t>(model.rowCount()), SeriesColumn::noPoint());
    std::vector<double>& previous = model.previousTimes();
    // A series seen for the first time has a previous time of 0, so its first point, at any real
    // day number, lies past the gap and becomes a null point.
    previous.resize(points.size(), 0.0);
    // A gapMinutes below 1 is taken as 1; 5 minutes gives 5/1440 ≈ 0.00347 days.
    const double gap = std::max(gapMinutes, 1) / kMinutesPerDay;
    bool any = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (SeriesColumn::isNoPoint(points[i]))
            continue;
        // Example: with a 5-minute gap, a previous point at 10:00 and this pass at 10:07, the
        // point becomes a null point, so no line bridges the silence.
        if (time - previous[i] > gap)
            points[i] = SeriesColumn::nullPoint();
        // The previous time moves on even for a null point, so the next pass inside the gap draws
        // normally again.
        previous[i] = time;
        any = true;
    }
    // No row is added when no series has a point in this pass.
    if (!any)
        return change;
    // addRow's result is the new row index; a negative one means nothing was added, so no null
    // values are set and nothing scrolls.
    change.row = model.store().addRow(time, points);
    change.points = change.row >= 0;
    for (std::size_t i = 0; i < points.size() && change.points; ++i) {
        // The column receives the pass's actual value for the null point, so the reading is kept
        // even though no line is drawn to it.
        if (SeriesColumn::isNullPoint(points[i]))
            model.store().column(static_cast<int>(i)).setNullValue(change.row, values[i]);
    }
    // The axis moves only when a row was added and autoscroll is on, and only when follow yields a
    // new axis.
    if (change.points && model.view().autoscroll) {
        if (const auto moved = TimeNavigation::follow(model.view().timeAxis, time)) {
            model.view().timeAxis = *moved;
            change.scrolled = true;
        }
    }
    return change;
}

LiveFeed::Change LiveFeed::apply(RecorderModel& model, const LivePass& pass, int gapMinutes)
{
    // The lookup happens once and is shared; the row texts are updated before the points are
    // added.
    const Found found = find(model, pass);
    const Change rows = updateRows(model, found);
    Change change = addPoints(model, pass.time, valuesOf(model, found), gapMinutes);
    // The rows and icons flags come from updateRows, because addPoints leaves them false.
    change.rows = rows.rows;
    change.icons = rows.icons;
    return change;
}

} // namespace vostrand::recorders
