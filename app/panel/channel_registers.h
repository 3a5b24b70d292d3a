#pragma once

#include "core/device_record.h"
#include "core/register_map.h"
#include "panel/register_link.h"

#include <optional>
#include <vector>

#include <QtGlobal>

namespace vostrand::comm {
class Bus;
}

namespace vostrand::panel {

// The per-channel registers of one device (register-map entry + 0x400 × channel) over the
// device's own link; an entry the device lacks is never addressed. Bus thread; one request
// per call, counted.
class ChannelRegisters
{
public:
    explicit ChannelRegisters(core::DeviceRecord device);

    const core::DeviceRecord& device() const { return m_link.device(); }
    bool has(core::RegisterMap::Entry entry) const { return device().registers.has(entry); }
    // Selects the device's serial port (a TCP device needs none); false when it will not open.
    bool portReady(comm::Bus& bus) const { return m_link.portReady(bus); }

    // `count` registers from the entry's address for `channel`; null when the reply is not
    // whole, refused, or the entry is absent (nothing is sent then).
    std::optional<std::vector<quint16>> read(comm::Bus& bus, core::RegisterMap::Entry entry,
                                             int channel, int count = 1);
    WindowReply write(comm::Bus& bus, core::RegisterMap::Entry entry, int channel, quint16 value);
    int exchanges() const { return m_link.exchanges(); }

private:
    quint16 address(core::RegisterMap::Entry entry, int channel) const;

    RegisterLink m_link;
};

} // namespace vostrand::panel
