#pragma once

#include "recorders/live_pass.h"
#include "recorders/recorder_model.h"

#include <vector>

namespace vostrand::recorders {

// The live feed: after each polling pass every live recorder's rows take the channel's texts
// and state icon, and its series a point. A point farther than the gap from the row's previous
// point is a null point, so a channel that was away does not draw a line across its absence.
// Rows whose series is hidden still get their points: checking the row again shows the curve
// whole.
class LiveFeed
{
public:
    struct Change
    {
        bool rows = false;   // texts or icons changed
        bool icons = false;  // of them the state icons, beside the captions
        bool points = false; // a row of points was added
        bool scrolled = false;
        qint64 row =
            -1; // where the points went (rows before it moved on by one when it is not last)
    };

    // Value and units texts (window option 1, checked rows; cleared otherwise) and the state
    // icons of measured-value rows.
    static Change updateRows(RecorderModel& model, const LivePass& pass);
    // Each row's value in this pass (SeriesColumn::noPoint() when none), before the gap rule.
    static std::vector<float> valuesOf(const RecorderModel& model, const LivePass& pass);
    // Adds the points of one pass; with "автолента" the time axis follows them.
    static Change addPoints(RecorderModel& model, double time, const std::vector<float>& values,
                            int gapMinutes);
    // All of it at once.
    static Change apply(RecorderModel& model, const LivePass& pass, int gapMinutes);

private:
    using Found = std::vector<const LivePass::Channel*>; // by row; null where the pass lacks it

    // Each row's channel is looked up once a pass, for its texts and its point alike.
    static Found find(const RecorderModel& model, const LivePass& pass);
    static Change updateRows(RecorderModel& model, const Found& found);
    static std::vector<float> valuesOf(const RecorderModel& model, const Found& found);
};

} // namespace vostrand::recorders
