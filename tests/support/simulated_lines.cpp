/*
 * Assembles one simulator, serving a pseudo-terminal and three TCP listeners, plus the helper
 * library. The host is started with its endpoints in a fixed order, and port() turns a TcpFraming
 * into a position in that list. configure() connects a Bus to the helper library for ASCII-to-TCP
 * frame conversion. Only the first error from adding instruments or starting the host is kept, and
 * every step after an error is skipped, except loading the library.
 */
#include "simulated_lines.h"

#include "comm/bus.h"
#include "core/helper_library.h"

#include <chrono>

#include <QDir>

namespace vostrand::testing_support {

namespace {

// The endpoints come back in the order they were asked for: the line first.
constexpr std::size_t kFirstTcpEndpoint = 1;

sim::EndpointSpec tcpSpec(sim::FrameSplitter::Mode mode, const char* name)
{
    sim::EndpointSpec tcp;
    tcp.mode = mode;
    tcp.framingName = QString::fromLatin1(name);
    return tcp;
}

} // namespace

SimulatedLines::SimulatedLines(const std::vector<sim::InstrumentConfig>& instruments)
{
    for (const sim::InstrumentConfig& instrument : instruments) {
        if (!m_error)
            m_error = m_simulator.addInstrument(instrument);
    }
    // A clock fixed at zero means simulated values never move between reads.
    m_simulator.setClock([] { return 0.0; });
    sim::EndpointSpec line;
    line.kind = sim::EndpointSpec::Kind::Pty;
    line.link = linePath();
    // The TCP specs follow the order of TcpFraming, so port() can index them directly: Rtu is 1,
    // giving index 2, which is the "rtu" listener.
    if (!m_error)
        m_error = m_host.start({line, tcpSpec(sim::FrameSplitter::Mode::Mbap, "mbtcp"),
                                tcpSpec(sim::FrameSplitter::Mode::Rtu, "rtu"),
                                tcpSpec(sim::FrameSplitter::Mode::AsciiLines, "ascii")});
    // The library loads even if starting the host failed; libraryLoaded() reports whether it
    // succeeded.
    m_library = std::make_unique<core::HelperLibrary>(
        QStringList{QDir(QStringLiteral(VOSTRAND_TEST_BIN_DIR))
                        .filePath(QStringLiteral("libvostrand_lib.so"))});
}

SimulatedLines::~SimulatedLines()
{
    // The host is stopped explicitly before the members are destroyed.
    m_host.stop();
}

QString SimulatedLines::linePath() const
{
    return m_folder.filePath(QStringLiteral("ttySIM0"));
}

quint16 SimulatedLines::port(TcpFraming framing) const
{
    const std::size_t index = kFirstTcpEndpoint + static_cast<std::size_t>(framing);
    const auto& open = m_host.endpoints();
    // The function returns 0 when the host opened fewer endpoints than expected, for example after
    // a failed start.
    return index < open.size() ? open[index].port : quint16(0);
}

SimulatedLines::TcpFraming SimulatedLines::framingOf(core::LinkProtocol protocol)
{
    // Every protocol other than ASCII and RTU maps to the Modbus TCP listener.
    return protocol == core::LinkProtocol::ModbusAscii ? TcpFraming::Ascii
           : protocol == core::LinkProtocol::ModbusRtu ? TcpFraming::Rtu
                                                       : TcpFraming::ModbusTcp;
}

void SimulatedLines::configure(comm::Bus& bus) const
{
    using namespace std::chrono_literals;
    bus.setTiming({300ms, 0ms});
    // The pause hook does nothing, so tests never actually sleep.
    bus.setPauser([](std::chrono::milliseconds) {});
    bus.setAsciiToTcp(
        [library = m_library.get()](const QByteArray& ascii, int transaction, QByteArray& frame) {
            return library->convertModbusAsciiToTcp(ascii, transaction, frame);
        });
}

bool SimulatedLines::libraryLoaded() const
{
    return m_library->isLoaded();
}

} // namespace vostrand::testing_support
