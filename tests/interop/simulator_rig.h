// The simulated instruments on every endpoint at once: one pseudo-terminal line (ASCII, RTU and
// the maker's protocol) and a loopback listener per TCP framing. The clock stands still, so
// every register value is known in advance.
#pragma once

#include "exchange_rig.h"
#include "simulated_lines.h"

#include <optional>

namespace vostrand::interop {

class SimulatorRig
{
public:
    static constexpr int kAddress = 1;
    static constexpr int kChannels = 8;

    // Channel k reads 20.0 + 1.5 k with one decimal; its setpoint is 100 + 10 k.
    static quint16 signalRaw(int channel) { return static_cast<quint16>(200 + 15 * channel); }
    static quint16 setpointRaw(int channel) { return static_cast<quint16>(1000 + 100 * channel); }

    // Empty when every endpoint is up.
    const std::optional<QString>& error() const { return m_lines.error(); }
    sim::Simulator& simulator() { return m_lines.simulator(); }

    // The line's stable name (a link to the terminal).
    QString linePath() const { return m_lines.linePath(); }
    quint16 port(Link link) const
    {
        using Framing = testing_support::SimulatedLines::TcpFraming;
        switch (link) {
        case Link::ModbusTcp:
            return m_lines.port(Framing::ModbusTcp);
        case Link::TcpRtu:
            return m_lines.port(Framing::Rtu);
        case Link::TcpAscii:
            return m_lines.port(Framing::Ascii);
        default:
            return 0;
        }
    }

    // Lists the instrument in `rig` as a device on `link`.
    bool listIn(ExchangeRig& rig, Link link, qint32 baud = 115200) const
    {
        const QString netAdress = QStringLiteral("01");
        if (isSerial(link))
            return rig.listSerialDevice(netAdress, link, linePath(), baud);
        return rig.listTcpDevice(netAdress, link, port(link));
    }

private:
    static sim::InstrumentConfig controller()
    {
        sim::InstrumentConfig config;
        config.address = kAddress;
        config.model = QStringLiteral("ТК-8");
        for (int k = 0; k < kChannels; ++k) {
            sim::ChannelConfig channel;
            channel.decimals = 1;
            channel.shape = sim::ValueShape(sim::ValueShape::Kind::Constant, 20.0 + 1.5 * k);
            channel.setpoint = 100.0 + 10.0 * k;
            config.channels.push_back(channel);
        }
        return config;
    }

    testing_support::SimulatedLines m_lines{{controller()}};
};

} // namespace vostrand::interop
