// The median of a benchmark's rounds with their spread: rounds of ours and of the reference
// alternate, so that a busy spell of a shared machine falls on both.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vostrand::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline void printFigure(const char* what, std::vector<double> values, const char* target)
{
    std::sort(values.begin(), values.end());
    std::printf("  %s: median %.1f, spread %.1f..%.1f (%s)\n", what, median(values), values.front(),
                values.back(), target);
}

} // namespace vostrand::bench
