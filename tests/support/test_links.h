// The framings a device record can have, as the test rigs name them: `Modbus` code and whether
// it sits on TCP. Shared by the fakes of the comm tests and the interop rigs.
#pragma once

#include "core/link_protocol.h"

#include <cstdint>

namespace vostrand::testing_links {

enum class Link
{
    SerialAscii,
    SerialRtu,
    SerialMaker,
    TcpAscii,
    TcpRtu,
    ModbusTcp,
};

inline bool isSerial(Link link)
{
    return link == Link::SerialAscii || link == Link::SerialRtu || link == Link::SerialMaker;
}

// The device record's protocol for the link.
inline core::LinkProtocol protocolOf(Link link)
{
    switch (link) {
    case Link::SerialAscii:
    case Link::TcpAscii:
        return core::LinkProtocol::ModbusAscii;
    case Link::SerialRtu:
    case Link::TcpRtu:
        return core::LinkProtocol::ModbusRtu;
    case Link::ModbusTcp:
        return core::LinkProtocol::ModbusTcp;
    case Link::SerialMaker:
        return core::LinkProtocol::Maker;
    }
    return core::LinkProtocol::ModbusAscii;
}

// The same as the device record's `Modbus` code.
inline std::int16_t protocolCode(Link link)
{
    return core::codeOf(protocolOf(link));
}

inline const char* linkName(Link link)
{
    switch (link) {
    case Link::SerialAscii:
        return "SerialAscii";
    case Link::SerialRtu:
        return "SerialRtu";
    case Link::SerialMaker:
        return "SerialMaker";
    case Link::TcpAscii:
        return "TcpAscii";
    case Link::TcpRtu:
        return "TcpRtu";
    case Link::ModbusTcp:
        return "ModbusTcp";
    }
    return "?";
}

} // namespace vostrand::testing_links
