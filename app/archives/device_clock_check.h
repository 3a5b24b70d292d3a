#pragma once

#include "comm/device_clock.h"
#include "core/device_table.h"
#include "core/text_table.h"

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

namespace vostrand::comm {
class Bus;
class BusJob;
class ModbusExchanges;
} // namespace vostrand::comm

namespace vostrand::archives {

// Checks, and where needed sets, the clocks of the devices when the archive dialog opens:
// reads the clock at $140; a clock within 2 s of the computer's is left alone, any other is
// set to the computer's time and read back. Each device's outcome is a short text for its
// row in the list.
//
// Runs on the Bus thread one exchange a step, so that polling passes run in between.
class DeviceClockCheck
{
public:
    static constexpr int kClock = comm::DeviceClock::kFirstRegister;
    static constexpr qint64 kExactSeconds = 2;    // a clock this close is left alone
    static constexpr qint64 kReadBackSeconds = 3; // a set clock this close has taken the time

    using Clock = std::function<QDateTime()>;
    // Bus thread: one device's outcome, by its index in the table given.
    using Report = std::function<void(int deviceIndex, const QString& text)>;

    explicit DeviceClockCheck(core::DeviceTable devices, core::TextTable texts = {},
                              Clock now = {});

    // Devices with registers to ask: Modbus, not the virtual device.
    static bool hasClock(const core::DeviceRecord& device);

    // A Long Bus job that checks every device with a clock, reporting each as it is done.
    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<DeviceClockCheck> self,
                                                 Report report);

    // Bus thread: the next exchange; false once every device is done.
    bool step(comm::Bus& bus, const Report& report);

private:
    enum class Phase
    {
        Read,
        Write,
        ReadBack,
    };

    void nextDevice();
    void read(comm::ModbusExchanges& exchanges, const Report& report);
    void write(comm::ModbusExchanges& exchanges, const Report& report);
    void readBack(comm::ModbusExchanges& exchanges, const Report& report);
    void done(const Report& report, const QString& text);
    std::optional<qint64> secondsBehind(comm::ModbusExchanges& exchanges) const;

    const core::DeviceTable m_devices;
    const core::TextTable m_texts;
    const Clock m_now;
    int m_device = -1;
    Phase m_phase = Phase::Read;
    qint64 m_difference = 0; // computer time − device time, whole seconds
};

} // namespace vostrand::archives
