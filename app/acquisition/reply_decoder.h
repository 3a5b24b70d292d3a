#pragma once

#include "core/device_record.h"
#include "core/sensor_record.h"

namespace vostrand::acquisition {

// A sensor's values of this pass, taken from the replies its device gave: the signal and
// setpoint of a maker's-protocol device, the signal, setpoint and power of a Modbus one.
class ReplyDecoder
{
public:
    // Sets `T`, `SP` and `Pw`; each is the "no value" marker that the replies do not give
    // (no device, the math device, a formula channel).
    static void decode(core::SensorRecord& sensor, const core::DeviceRecord* device);
};

} // namespace vostrand::acquisition
