#pragma once

#include <vector>

namespace vostrand::recorders {

// Where a window's sensor list stands.
struct ListPlacement
{
    static constexpr int kBottomHeight = 120;
    static constexpr int kRightWidth = 75;
    static constexpr int kLiveThreshold = 8;     // a new live recorder
    static constexpr int kFileViewThreshold = 5; // a file opened into a window

    bool right = false;
    int size = kBottomHeight; // the list's height at the bottom, its width on the right
    // Taken from a stored layout or companion: the size holds as it is, never widened.
    bool stored = false;

    // Fewer series than `threshold`: at the bottom; else on the right.
    static ListPlacement forSeries(int seriesCount, int threshold = kLiveThreshold);
    bool operator==(const ListPlacement&) const = default;
};

// Recorder numbers (a live recorder's `Tag`).
class RecorderNumbering
{
public:
    // The smallest positive number no open window uses.
    static int next(const std::vector<int>& used);
};

} // namespace vostrand::recorders
