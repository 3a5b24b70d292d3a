#pragma once

#include "core/device_record.h"
#include "core/device_table.h"

#include <vector>

#include <QtGlobal>

namespace vostrand::comm {
class Bus;
}

namespace vostrand::panel {

// How one request to the device ended.
enum class WindowReply
{
    Good,
    Exception, // the device refused it
    None,      // nothing usable came back
};

// A read from the device.
struct WindowRead
{
    WindowReply reply = WindowReply::None;
    std::vector<quint16> values; // `count` of them when good
};

// Single registers and blocks of one device over its own link, by absolute address. Bus
// thread; one request per call, counted.
class RegisterLink
{
public:
    explicit RegisterLink(core::DeviceRecord device);

    const core::DeviceRecord& device() const { return m_devices.at(0); }
    // Selects the device's serial port (a TCP device needs none); false when it will not open.
    bool portReady(comm::Bus& bus) const;

    // Function 06; no reply and an exception are both "not written".
    WindowReply write(comm::Bus& bus, quint16 address, quint16 value);
    WindowRead read(comm::Bus& bus, quint16 address, int count);
    int exchanges() const { return m_exchanges; }

private:
    core::DeviceTable m_devices; // the one device, for the exchanges' routes
    int m_exchanges = 0;
};

} // namespace vostrand::panel
