#pragma once

#include "comm/bus.h"

#include <QtGlobal>

namespace vostrand::devices {

// Sets the Bus's identification mode for the exchanges of one step and clears it afterwards,
// so that a polling pass between two steps frames its requests by the device records again.
class IdentificationMode
{
public:
    IdentificationMode(comm::Bus& bus, std::optional<core::LinkProtocol> protocol)
        : m_bus(bus)
    {
        m_bus.setIdentificationProtocol(protocol);
    }
    ~IdentificationMode() { m_bus.setIdentificationProtocol(std::nullopt); }
    IdentificationMode(const IdentificationMode&) = delete;
    IdentificationMode& operator=(const IdentificationMode&) = delete;

private:
    comm::Bus& m_bus;
};

} // namespace vostrand::devices
