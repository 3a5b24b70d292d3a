#pragma once

#include "recorders/series_store.h"

#include <vector>

namespace vostrand::recorders {

// One vertex of a drawn curve; a NaN value breaks the line.
struct CurvePoint
{
    double key = 0.0;
    double value = 0.0;
};

// What a drawing of one series needs, whatever the number of points: at most a few vertices
// per pixel column of the time axis, taken from the series' level-of-detail cache, so that a
// curve of millions of points draws in time proportional to the width in pixels.
class CurveSampler
{
public:
    struct View
    {
        double keyLower = 0.0;
        double keyUpper = 1.0;
        int pixels = 1;           // width of the time axis
        bool logarithmic = false; // values at or below zero cannot be shown
    };

    // The rows under each pixel column of a view: the same for every series of a window, so a
    // replot finds them once. `starts` is empty when the view holds few enough rows to draw
    // each (at most two a pixel); else pixel p has rows starts[p] .. starts[p + 1] - 1.
    struct PixelRows
    {
        qint64 first = 0; // the first row in view
        qint64 end = 0;   // past the last row in view
        std::vector<qint64> starts;
    };
    static PixelRows pixelRows(const SeriesStore& store, const View& view);

    // The vertices of series `series` over the view, plus one point on either side of it so
    // that lines run to the edges. Null points and, on a logarithmic axis, values at or below
    // zero break the line.
    static std::vector<CurvePoint> sample(const SeriesStore& store, int series, const View& view);
    static std::vector<CurvePoint> sample(const SeriesStore& store, int series, const View& view,
                                          const PixelRows& rows);

private:
    class Builder;
};

} // namespace vostrand::recorders
