// The panel's jobs against simulated instruments over Modbus TCP, with a computer clock the
// test sets.
#pragma once

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "simulated_lines.h"
#include "station_builder.h"
#include "test_application.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QString>

namespace vostrand::panel {

inline sim::InstrumentConfig instrument(int address, qint64 clockOffset = 0,
                                        bool refusesWrites = false)
{
    sim::InstrumentConfig config;
    config.address = address;
    config.model = QStringLiteral("ТП-%1").arg(address);
    config.channels.resize(2);
    config.clockOffsetSeconds = clockOffset;
    config.clockRefusesWrites = refusesWrites;
    return config;
}

class PanelOnSimulator : public ::testing::Test
{
protected:
    explicit PanelOnSimulator(std::vector<sim::InstrumentConfig> instruments)
        : m_lines(instruments)
    {}

    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    void SetUp() override
    {
        ASSERT_FALSE(m_lines.error()) << m_lines.error()->toStdString();
        ASSERT_TRUE(m_lines.libraryLoaded());
        m_lines.configure(m_bus);
    }

    core::DeviceRecord device(int address) const
    {
        using testing_support::SimulatedLines;
        return testing_support::DeviceBuilder(
                   QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper(), 2)
            .named(QStringLiteral("ТП-%1").arg(address))
            .overTcp(QStringLiteral("127.0.0.1"),
                     m_lines.port(SimulatedLines::TcpFraming::ModbusTcp),
                     core::LinkProtocol::ModbusTcp);
    }

    void run(comm::BusJob& job) { job.runAlone(m_bus); }

    // A computer clock that stands still `ahead` seconds past the simulated clocks' current
    // second. It is taken early in a second, so that the exchanges that follow see the
    // device in that same second.
    static QDateTime frozenAhead(qint64 ahead)
    {
        while (QTime::currentTime().msec() > 600)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QDateTime now = QDateTime::currentDateTime();
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        return now.addSecs(ahead);
    }

    testing_support::SimulatedLines m_lines;
    comm::Bus m_bus{std::make_unique<comm::SerialTransport>(),
                    std::make_unique<comm::TcpTransport>()};
};

} // namespace vostrand::panel
