#pragma once

#include "core/device_record.h"
#include "panel/register_link.h"

#include <optional>
#include <vector>

#include <QtGlobal>

namespace vostrand::comm {
class Bus;
}

namespace vostrand::panel {

// The program window of one device (registers P + field, channel copies at + 0x400 ×
// channel) over the device's own link. Bus thread; one request per call, counted.
class ProgramWindowLink
{
public:
    static constexpr int kProgram = 0;
    static constexpr int kStep = 1;
    static constexpr int kType = 2;
    static constexpr int kFields = 9; // P+2 .. P+10
    // The fields copied to every channel: rate/time/power, setpoint, Kp, Ki, Kd, KPw.
    static bool perChannel(int field) { return field == 3 || field == 4 || field >= 7; }

    explicit ProgramWindowLink(core::DeviceRecord device);

    const core::DeviceRecord& device() const { return m_link.device(); }
    quint16 address(int field, int channel = 0) const;
    // Selects the device's serial port (a TCP device needs none); false when it will not open.
    bool portReady(comm::Bus& bus) const;

    WindowReply write(comm::Bus& bus, int field, int channel, quint16 value);
    WindowRead read(comm::Bus& bus, int field, int channel, int count);
    int exchanges() const { return m_link.exchanges(); }

private:
    RegisterLink m_link;
};

} // namespace vostrand::panel
