// The archive dialog's tests: instruments with archive memory on one simulated line (RTU over
// a pseudo-terminal) and a station that lists them.
#pragma once

#include "device_dialog_fixture.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <functional>
#include <vector>

#include <QDateTime>

namespace vostrand::testing {

// Where the instruments' archives begin.
inline const QDateTime kArchiveStart{QDate(2026, 3, 1), QTime(10, 0)};

class ArchiveDialogFixture : public DeviceDialogFixture
{
protected:
    void TearDown() override
    {
        m_acquisition.reset();
        m_host.stop();
    }

    // A two-channel instrument whose archive holds `files` files of `records` records,
    // `stepMs` apart, from kArchiveStart.
    static sim::InstrumentConfig archived(int address, int files, int records, int stepMs)
    {
        sim::InstrumentConfig instrument;
        instrument.address = address;
        instrument.model = QStringLiteral("ТК-2");
        instrument.channels.resize(2);
        instrument.descriptorSupport = 0xF001;
        sim::ArchiveConfig archive;
        archive.start = kArchiveStart;
        archive.files = files;
        archive.recordsPerFile = records;
        archive.stepMs = stepMs;
        instrument.archive = archive;
        return instrument;
    }

    QString line() const { return m_folder.filePath(QStringLiteral("ttySIM0")); }

    // The line with every instrument added so far.
    void startLine()
    {
        sim::EndpointSpec pty;
        pty.kind = sim::EndpointSpec::Kind::Pty;
        pty.link = line();
        ASSERT_FALSE(m_host.start({pty}));
    }

    // The station with the devices "ТК-<address>" at `addresses` on the line, short waits,
    // and whatever `more` sets.
    void startDevices(const std::vector<int>& addresses,
                      const std::function<void(core::Station&)>& more = {})
    {
        startStation([line = line(), addresses, more](core::Station& station) {
            station.settings().set(core::SettingKey::ReplyTimeout, 100);
            station.settings().set(core::SettingKey::DelayAfterReply, 0);
            for (const int address : addresses) {
                core::DeviceRecord device;
                device.Name = QStringLiteral("ТК-%1").arg(address);
                device.NetAdress = QStringLiteral("0%1").arg(address);
                device.Canals = 2;
                device.Modbus = 1;
                device.Port = line;
                device.BaudRate = QStringLiteral("115200");
                EXPECT_TRUE(station.devices().append(device));
            }
            if (more)
                more(station);
        });
    }

    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
};

} // namespace vostrand::testing
