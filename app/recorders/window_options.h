/*
 * Nine on/off flags of a recorder window, kept in a fixed array at the position given by each
 * option's enum value; the by-number accessors treat any index outside 0..8 as off and ignore
 * writes to it.
 */
#pragma once

#include <array>

namespace vostrand::recorders {

// The nine options of a recorder window (`CheckListBox2`), by their index.
enum class WindowOption : int
{
    LeftLogarithmic = 0,
    ShowCurrentValues = 1,
    FitOnActivation = 2,
    MinorGrid = 3,
    DrawAllPoints = 4,
    Economy = 5,
    RightLogarithmic = 6,
    ReadoutOffsets = 7,
    // index() uses these values directly as array positions, so kCount must stay one more than the
    // last value here.
    Schematic = 8,
};

class WindowOptions
{
public:
    static constexpr int kCount = 9;

    bool test(WindowOption option) const { return m_flags[index(option)]; }
    void set(WindowOption option, bool on) { m_flags[index(option)] = on; }
    // An index out of range reads as off, for example at(9) or at(-1), instead of reaching past
    // the array.
    bool at(int i) const { return i >= 0 && i < kCount && m_flags[static_cast<std::size_t>(i)]; }
    void setAt(int i, bool on)
    {
        if (i >= 0 && i < kCount)
            m_flags[static_cast<std::size_t>(i)] = on;
    }

    bool operator==(const WindowOptions&) const = default;

private:
    static std::size_t index(WindowOption option) { return static_cast<std::size_t>(option); }

    std::array<bool, kCount> m_flags{};
};

} // namespace vostrand::recorders
