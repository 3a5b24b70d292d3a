#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include <QtGlobal>

namespace vostrand::recorders {

// The level-of-detail cache of one series: the smallest and largest value of every block of
// rows, and of every power-of-two run of blocks above them. A drawing asks for the extremes of
// the rows under one pixel column in O(log n) instead of visiting every row. Appending a value
// touches only the nodes above its block, and stops as soon as a node does not change. Values
// that are not numbers (null points, rows without a point) take no part.
class MinMaxPyramid
{
public:
    static constexpr qint64 kBlockRows = 32;

    // Empty while min > max. A NaN compares false either way, so it never takes part.
    struct Range
    {
        float min = std::numeric_limits<float>::infinity();
        float max = -std::numeric_limits<float>::infinity();

        bool valid() const { return min <= max; }
        void add(float value)
        {
            if (value < min)
                min = value;
            if (value > max)
                max = value;
        }
        void add(const Range& other)
        {
            if (other.min < min)
                min = other.min;
            if (other.max > max)
                max = other.max;
        }
        bool operator==(const Range&) const = default;
    };

    void clear() { m_levels.clear(); }
    // `values[row]` was just appended (row == the old row count).
    void appended(const float* values, qint64 row);
    // Builds every level again for `count` rows (after an insertion in the middle).
    void rebuild(const float* values, qint64 count);

    // The extremes of rows first..last (inclusive, within the appended rows).
    Range range(const float* values, qint64 first, qint64 last) const;
    // Asks memory for what range(values, first, last) will read, so that a caller that knows
    // its next ranges ahead (the pixel columns of a replot) does not wait for each in turn.
    void prefetch(const float* values, qint64 first, qint64 last) const;
    // The first / last row within first..last whose value is a number; -1 when none.
    qint64 firstNumber(const float* values, qint64 first, qint64 last) const;
    qint64 lastNumber(const float* values, qint64 first, qint64 last) const;

    std::size_t memoryBytes() const;

private:
    struct Node
    {
        int level;
        qint64 index;
    };

    const Range& node(int level, qint64 index) const
    {
        return m_levels[static_cast<std::size_t>(level)][static_cast<std::size_t>(index)];
    }
    Range childrenOf(int level, qint64 index) const;
    // The nodes that exactly cover blocks lo..hi (inclusive), in row order.
    std::vector<Node> cover(qint64 lo, qint64 hi) const;
    // The first / last block below `start` that holds a number.
    qint64 descend(Node start, bool first) const;

    std::vector<std::vector<Range>> m_levels; // level 0: one node per block of rows
};

} // namespace vostrand::recorders
