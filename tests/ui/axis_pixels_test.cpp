#include "recorders/ui/axis_pixels.h"

#include <gtest/gtest.h>

namespace vostrand::recorders::ui {
namespace {

// The inline mapping must give the library's pixels to the last bit, or the curves would move.
TEST(AxisPixelsTest, givesTheLibrarysPixelsOnEveryAxis)
{
    QCustomPlot plot;
    plot.resize(1400, 900);
    plot.replot(QCustomPlot::rpImmediateRefresh); // lays the axis rect out
    struct Case
    {
        double lower;
        double upper;
        bool logarithmic;
        bool reversed;
    };
    const Case cases[] = {
        {46366.0, 46366.0 + 999'999 / 86400.0, false, false}, // days of a long file
        {46366.000001, 46377.5, false, false},
        {-100.0, 1700.0, false, false},
        {-1e-3, 2e-3, false, false},
        {0.1, 1e5, true, false},
        {-100.0, 1700.0, false, true},
    };
    const double coords[] = {46366.0, 46370.123456789, 46377.57, -100.0, 0.0, 1e-4,
                             3.3,     899.99,          1700.0,   2e6,    -5e5};
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        for (const Case& c : cases) {
            axis->setScaleType(c.logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
            axis->setRangeReversed(c.reversed);
            axis->setRange(c.lower, c.upper);
            const AxisPixels pixels(axis);
            for (const double coord : coords) {
                SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " at " << coord);
                EXPECT_EQ(pixels(coord), axis->coordToPixel(coord));
            }
        }
    }
}

} // namespace
} // namespace vostrand::recorders::ui
