/*
 * Chooses which side a window's sensor list takes from its series count, and finds the smallest
 * recorder number not yet in use.
 */
#include "recorders/recorder_numbering.h"

#include <algorithm>

namespace vostrand::recorders {

ListPlacement ListPlacement::forSeries(int seriesCount, int threshold)
{
    // Reaching the threshold already puts the list on the right: 8 series in a live recorder go
    // right.
    if (seriesCount < threshold)
        return {false, kBottomHeight};
    return {true, kRightWidth};
}

int RecorderNumbering::next(const std::vector<int>& used)
{
    for (int number = 1;; ++number) {
        // A list of n numbers stops the loop within n + 1 tries: used {1, 3} gives 2.
        if (std::find(used.begin(), used.end(), number) == used.end())
            return number;
    }
}

} // namespace vostrand::recorders
