// The simulated instruments on every line at once: one pseudo-terminal (ASCII, RTU and the
// maker's protocol on one line) and a loopback listener per TCP framing, and the helper library
// bound for Modbus TCP frames. Suites that drive exchanges against the simulator share it.
#pragma once

#include "core/link_protocol.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QTemporaryDir>

namespace vostrand::comm {
class Bus;
}
namespace vostrand::core {
class HelperLibrary;
}

namespace vostrand::testing_support {

// One link a parameterised suite runs over: a TCP framing or the pseudo-terminal.
struct LinkCase
{
    const char* name;
    bool serial;
    core::LinkProtocol protocol;
};

// Every link a device of the simulated lines can be reached over.
inline constexpr LinkCase kEveryLink[] = {
    {"ModbusTcp", false, core::LinkProtocol::ModbusTcp},
    {"AsciiOverTcp", false, core::LinkProtocol::ModbusAscii},
    {"RtuOverTcp", false, core::LinkProtocol::ModbusRtu},
    {"SerialAscii", true, core::LinkProtocol::ModbusAscii},
    {"SerialRtu", true, core::LinkProtocol::ModbusRtu},
};

class SimulatedLines
{
public:
    // The TCP framings, each on a listener of its own.
    enum class TcpFraming
    {
        ModbusTcp,
        Rtu,
        Ascii,
    };

    // The clock stands still at 0, so every register value is known in advance.
    explicit SimulatedLines(const std::vector<sim::InstrumentConfig>& instruments);
    ~SimulatedLines();

    SimulatedLines(const SimulatedLines&) = delete;
    SimulatedLines& operator=(const SimulatedLines&) = delete;

    // Empty when every instrument was taken and every endpoint is up.
    const std::optional<QString>& error() const { return m_error; }
    sim::Simulator& simulator() { return m_simulator; }

    // The line's stable name (a link to the terminal).
    QString linePath() const;
    quint16 port(TcpFraming framing) const;
    // The listener a device of `protocol` on TCP talks to.
    static TcpFraming framingOf(core::LinkProtocol protocol);

    // A Bus on the test's thread: 300 ms replies, no pauses, Modbus TCP frames from the
    // helper library.
    void configure(comm::Bus& bus) const;
    bool libraryLoaded() const;

private:
    QTemporaryDir m_folder;
    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
    std::unique_ptr<core::HelperLibrary> m_library;
    std::optional<QString> m_error;
};

} // namespace vostrand::testing_support
