#pragma once

namespace vostrand::core {
struct DeviceRecord;
}

namespace vostrand::comm {

class Bus;

// Bus thread. Readies the line for an exchange with `device`: a device on TCP needs nothing,
// a serial device's port is selected unless a pass or another job left it selected. False
// when the port will not open.
bool useLinkOf(Bus& bus, const core::DeviceRecord& device);

} // namespace vostrand::comm
