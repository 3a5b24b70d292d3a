#pragma once

#include "core/ini_document.h"
#include "panel/parameter_values.h"

#include <optional>

#include <QString>

namespace vostrand::panel {

// The profile file of a parameter page: a header section with `can_count`, the device-wide
// keys, and one section per channel ("0", "1", ...) holding decimal integers.
class ParameterProfile
{
public:
    // The values of the file, missing or unreadable keys as the page's defaults; null when
    // `can_count` is 0 or missing.
    static std::optional<ParameterValues> read(const core::IniDocument& document,
                                               const ParameterPageTable& table);
    // Every channel of `values`, in the page's order.
    static core::IniDocument write(const ParameterPageTable& table, const ParameterValues& values);
    // "Sensors_" (or "Regul_", "Alarm_", "Timer_") + the device's name + ".ini".
    static QString proposedName(const ParameterPageTable& table, const QString& deviceName);
    // Channel slots in the file's order: keyed slots never written, then the write order.
    static std::vector<int> keyOrder(const ParameterPageTable& table);

    static constexpr int kMaxChannels = 64;
};

} // namespace vostrand::panel
