#pragma once

#include "panel/parameter_page_table.h"

#include <vector>

namespace vostrand::panel {

// What a page holds: per channel one value for each of the page's slots, and the device-wide
// values; kUnknownValue where nothing is known.
struct ParameterValues
{
    std::vector<std::vector<int>> channels;
    std::vector<int> device;

    static ParameterValues unknown(const ParameterPageTable& table, int channelCount)
    {
        ParameterValues values;
        values.channels.assign(static_cast<std::size_t>(channelCount),
                               std::vector<int>(table.channelSlots.size(), kUnknownValue));
        values.device.assign(table.deviceSlots.size(), kUnknownValue);
        return values;
    }

    int channelCount() const { return static_cast<int>(channels.size()); }
    int at(int channel, int slot) const
    {
        return channels.at(static_cast<std::size_t>(channel)).at(static_cast<std::size_t>(slot));
    }
    void set(int channel, int slot, int value)
    {
        channels.at(static_cast<std::size_t>(channel)).at(static_cast<std::size_t>(slot)) = value;
    }

    bool operator==(const ParameterValues&) const = default;
};

} // namespace vostrand::panel
