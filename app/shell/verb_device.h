#pragma once

#include "core/config_location.h"
#include "core/device_record.h"
#include "core/station.h"

#include <memory>
#include <optional>

#include <QString>
#include <QTextStream>

namespace vostrand::shell {

// The device a verb names by its decimal address, with the station that holds it; no device
// (and the reason on `err`) for a malformed or unknown address.
struct VerbDevice
{
    std::unique_ptr<core::Station> station;
    std::optional<core::DeviceRecord> device;

    static VerbDevice find(const QString& addressText, const core::ConfigLocation& location,
                           QTextStream& err);
};

} // namespace vostrand::shell
