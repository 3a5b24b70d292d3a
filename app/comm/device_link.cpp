/*
 * TCP devices need no port; serial ones reuse or open the record's port and speed.
 */
#include "comm/device_link.h"

#include "comm/bus.h"
#include "core/device_record.h"

namespace vostrand::comm {

bool useLinkOf(Bus& bus, const core::DeviceRecord& device)
{
    if (device.YesRJ45)
        return true;
    return bus.usePort({device.Port, device.BaudRate.toInt()});
}

} // namespace vostrand::comm
