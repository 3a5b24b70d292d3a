/*
 * Answers min/max and first/last-number queries over a float column without visiting every row. It
 * keeps the extremes of each 32-row block (level 0) and of each pair of nodes on the level above,
 * up to a single top node. appended grows the levels one row at a time and rebuild recomputes them
 * all; both leave the same m_levels. range and prefetch split a query into two kinds of block: the
 * partly covered blocks at its edges, scanned row by row, and the whole blocks between them, read
 * from nodes. firstNumber and lastNumber use cover and descend to skip all-NaN blocks. Every query
 * takes the same values array the levels were built from and expects rows within it.
 */
#include "recorders/min_max_pyramid.h"

#include <algorithm>
#include <cmath>

namespace vostrand::recorders {

namespace {

std::size_t at(qint64 index)
{
    return static_cast<std::size_t>(index);
}

// The extremes of values[first..last): four runs side by side and no branch a value, since a
// replot scans a block's worth at each end of every pixel column of every series. A NaN
// compares false either way and so takes no part, as in Range::add.
MinMaxPyramid::Range scan(const float* values, qint64 first, qint64 end)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float lo[4] = {kInf, kInf, kInf, kInf};
    float hi[4] = {-kInf, -kInf, -kInf, -kInf};
    qint64 row = first;
    for (; row + 4 <= end; row += 4) {
        for (int k = 0; k < 4; ++k) {
            const float v = values[row + k];
            lo[k] = v < lo[k] ? v : lo[k];
            hi[k] = v > hi[k] ? v : hi[k];
        }
    }
    // The last one to three rows go into lanes 0 upward. With first 0 and end 7, the loop above
    // takes rows 0–3 and this one takes rows 4, 5 and 6 in lanes 0, 1 and 2.
    for (int k = 0; row < end; ++row, ++k) {
        const float v = values[row];
        lo[k] = v < lo[k] ? v : lo[k];
        hi[k] = v > hi[k] ? v : hi[k];
    }
    // A lane that saw no number keeps +inf/-inf and adds nothing, so an empty or all-NaN run
    // returns an invalid Range.
    MinMaxPyramid::Range made;
    for (int k = 0; k < 4; ++k)
        made.add(MinMaxPyramid::Range{lo[k], hi[k]});
    return made;
}

} // namespace

// Node index on a level merges nodes 2·index and 2·index+1 of the level below. The last node of a
// level may have only the left one: with five nodes below, index 2 takes node 4 alone.
MinMaxPyramid::Range MinMaxPyramid::childrenOf(int level, qint64 index) const
{
    const auto& below = m_levels[at(level - 1)];
    Range made = below[at(2 * index)];
    if (at(2 * index + 1) < below.size())
        made.add(below[at(2 * index + 1)]);
    return made;
}

void MinMaxPyramid::appended(const float* values, qint64 row)
{
    // Row 70 falls in block 2 (70 / 32). Since row is the old row count, the block is either the
    // last leaf or the one right after it.
    const qint64 block = row / kBlockRows;
    if (m_levels.empty())
        m_levels.emplace_back();
    auto& leaves = m_levels[0];
    // A row that starts a new block creates its leaf, and that always counts as a change.
    bool changed = at(block) == leaves.size();
    if (changed)
        leaves.emplace_back();
    const Range before = leaves[at(block)];
    leaves[at(block)].add(values[row]);
    changed = changed || !(leaves[at(block)] == before);

    // On each level the node over the block is at index block >> level. The walk climbs until it
    // reaches a level with one node or until nothing changes.
    for (int level = 1;; ++level) {
        const auto levelIndex = at(level);
        if (levelIndex == m_levels.size()) {
            // A single node on the level below is the top. Two or more nodes need a new level, as
            // when the second block's first row arrives.
            if (m_levels[levelIndex - 1].size() <= 1)
                return; // the top
            m_levels.emplace_back();
            changed = true;
        }
        auto& nodes = m_levels[levelIndex];
        const qint64 index = block >> level;
        // A node that does not exist yet is made from its children, which already hold the new
        // value. The next level is still visited, since it may lack a node too.
        if (at(index) == nodes.size()) {
            nodes.push_back(childrenOf(level, index));
            changed = true;
            continue;
        }
        if (!changed)
            return; // every node above already holds this value
        // A node already holds its children's old values: the new one is all it can lack.
        Range& node = nodes[at(index)];
        const Range old = node;
        node.add(values[row]);
        // If the node's range already spanned the value, no node above it can change either.
        changed = !(node == old);
    }
}

void MinMaxPyramid::rebuild(const float* values, qint64 count)
{
    // Level by level as the appends would leave them: blocks first, then pairs up to the top.
    m_levels.clear();
    if (count <= 0)
        return;
    auto& leaves = m_levels.emplace_back();
    // The count is rounded up: 70 rows give 3 leaves, the last holding rows 64–69.
    leaves.resize(at((count + kBlockRows - 1) / kBlockRows));
    for (std::size_t block = 0; block < leaves.size(); ++block) {
        const qint64 first = static_cast<qint64>(block) * kBlockRows;
        leaves[block] = scan(values, first, std::min(count, first + kBlockRows));
    }
    // Each pass halves the top level, and an odd last node goes up alone: 3 leaves give 2 nodes,
    // then 1.
    while (m_levels.back().size() > 1) {
        const std::size_t below = m_levels.back().size();
        std::vector<Range> nodes((below + 1) / 2);
        const auto& children = m_levels.back();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i] = children[2 * i];
            if (2 * i + 1 < below)
                nodes[i].add(children[2 * i + 1]);
        }
        m_levels.push_back(std::move(nodes));
    }
}

// Bottom-up split of the half-open span [lo, hi+1). An odd begin is a right child whose parent
// would reach left of lo, so it is taken alone. An odd end means node end-1 is a left child whose
// parent would reach past hi. For blocks 1..6 this yields (0,1), (1,1), (1,2), (0,6).
std::vector<MinMaxPyramid::Node> MinMaxPyramid::cover(qint64 lo, qint64 hi) const
{
    std::vector<Node> left;
    std::vector<Node> right;
    qint64 begin = lo;
    qint64 end = hi + 1;
    for (int level = 0; begin < end; ++level) {
        if (begin & 1)
            left.push_back({level, begin++});
        if (end & 1)
            right.push_back({level, --end});
        begin >>= 1;
        end >>= 1;
    }
    // right was filled from the end inward, so it is appended reversed to keep row order.
    left.insert(left.end(), right.rbegin(), right.rend());
    return left;
}

MinMaxPyramid::Range MinMaxPyramid::range(const float* values, qint64 first, qint64 last) const
{
    Range made;
    // An empty query returns an invalid Range.
    if (first > last)
        return made;
    const qint64 firstBlock = first / kBlockRows;
    const qint64 lastBlock = last / kBlockRows;
    // With first and last in one block or in neighbouring blocks there is no whole block between
    // them, only at most 64 rows, so a plain scan is used.
    if (lastBlock - firstBlock < 2)
        return scan(values, first, last + 1);
    made = scan(values, first, (firstBlock + 1) * kBlockRows);
    made.add(scan(values, lastBlock * kBlockRows, last + 1));
    // The same split as cover, merged on the fly. First 10 and last 200 scan rows 10–31 and
    // 192–200, and take nodes (0,1), (1,1) and (1,2) for blocks 1 to 5.
    qint64 begin = firstBlock + 1;
    qint64 end = lastBlock;
    for (int level = 0; begin < end; ++level) {
        if (begin & 1)
            made.add(node(level, begin++));
        if (end & 1)
            made.add(node(level, --end));
        begin >>= 1;
        end >>= 1;
    }
    return made;
}

void MinMaxPyramid::prefetch(const float* values, qint64 first, qint64 last) const
{
#if defined(__GNUC__) || defined(__clang__)
    if (first > last)
        return;
    const qint64 firstBlock = first / kBlockRows;
    const qint64 lastBlock = last / kBlockRows;
    // The block at either end, within the rows asked about.
    for (const qint64 block : {firstBlock, lastBlock}) {
        // These are the first and last rows that range would scan in each edge block.
        // __builtin_prefetch is only a hint and does not fault.
        __builtin_prefetch(values + std::max(first, block * kBlockRows));
        __builtin_prefetch(values + std::min(last, block * kBlockRows + kBlockRows - 1));
    }
    qint64 begin = firstBlock + 1;
    qint64 end = lastBlock;
    // On each level the nodes at both ends of the span of whole blocks are fetched, with begin
    // rounded up as it halves. The number of levels bounds the climb.
    for (std::size_t level = 0; begin < end && level < m_levels.size(); ++level) {
        __builtin_prefetch(m_levels[level].data() + begin);
        __builtin_prefetch(m_levels[level].data() + end - 1);
        begin = (begin + 1) >> 1;
        end >>= 1;
    }
#else
    Q_UNUSED(values);
    Q_UNUSED(first);
    Q_UNUSED(last);
#endif
}

// start must hold a number, so on each step at least one child does too. The left child exists
// whenever its parent does; the right one exists only if the level below is long enough, which
// hasRight checks.
qint64 MinMaxPyramid::descend(Node start, bool first) const
{
    Node current = start;
    while (current.level > 0) {
        const int below = current.level - 1;
        const qint64 left = 2 * current.index;
        const qint64 right = left + 1;
        const bool hasRight = at(right) < m_levels[at(below)].size();
        if (first)
            current = {below, node(below, left).valid() ? left : right};
        else
            current = {below, hasRight && node(below, right).valid() ? right : left};
    }
    return current.index;
}

// The search runs in row order in three parts: the head block from first, then the whole blocks
// between via cover, then the tail block up to last.
qint64 MinMaxPyramid::firstNumber(const float* values, qint64 first, qint64 last) const
{
    if (first > last)
        return -1;
    const qint64 firstBlock = first / kBlockRows;
    const qint64 lastBlock = last / kBlockRows;
    // headEnd is clipped to last, so a query inside one block is finished here and the tail loop
    // below is skipped.
    const qint64 headEnd = std::min(last, (firstBlock + 1) * kBlockRows - 1);
    for (qint64 row = first; row <= headEnd; ++row) {
        if (!std::isnan(values[row]))
            return row;
    }
    if (lastBlock - firstBlock >= 2) {
        for (const Node& n : cover(firstBlock + 1, lastBlock - 1)) {
            // An invalid node holds only NaNs and is passed over. A valid one leads to its first
            // block holding a number, and that block's scan needs no bound because its Range
            // guarantees a number in it.
            if (!node(n.level, n.index).valid())
                continue;
            const qint64 block = descend(n, true);
            for (qint64 row = block * kBlockRows;; ++row) {
                if (!std::isnan(values[row]))
                    return row;
            }
        }
    }
    if (lastBlock > firstBlock) {
        for (qint64 row = lastBlock * kBlockRows; row <= last; ++row) {
            if (!std::isnan(values[row]))
                return row;
        }
    }
    return -1;
}

qint64 MinMaxPyramid::lastNumber(const float* values, qint64 first, qint64 last) const
{
    if (first > last)
        return -1;
    const qint64 firstBlock = first / kBlockRows;
    const qint64 lastBlock = last / kBlockRows;
    const qint64 tailStart = std::max(first, lastBlock * kBlockRows);
    for (qint64 row = last; row >= tailStart; --row) {
        if (!std::isnan(values[row]))
            return row;
    }
    if (lastBlock - firstBlock >= 2) {
        const std::vector<Node> nodes = cover(firstBlock + 1, lastBlock - 1);
        // Reading cover's list backwards gives the whole blocks from the end of the span, and
        // descend then prefers the right child.
        for (auto n = nodes.rbegin(); n != nodes.rend(); ++n) {
            if (!node(n->level, n->index).valid())
                continue;
            const qint64 block = descend(*n, false);
            for (qint64 row = (block + 1) * kBlockRows - 1;; --row) {
                if (!std::isnan(values[row]))
                    return row;
            }
        }
    }
    if (lastBlock > firstBlock) {
        for (qint64 row = (firstBlock + 1) * kBlockRows - 1; row >= first; --row) {
            if (!std::isnan(values[row]))
                return row;
        }
    }
    return -1;
}

std::size_t MinMaxPyramid::memoryBytes() const
{
    // Counts the reserved capacity, not the size, of the level table and of each level. Allocator
    // overhead is not included.
    std::size_t bytes = m_levels.capacity() * sizeof(std::vector<Range>);
    for (const auto& level : m_levels)
        bytes += level.capacity() * sizeof(Range);
    return bytes;
}

} // namespace vostrand::recorders
