/*
 * Walks the device table as a small state machine driven by the Bus job's loop. Each step first
 * takes the current device's link, then runs the one exchange of the current phase: read, write or
 * read back. `done` reports the device's outcome, moves to the next device with a clock and resets
 * the phase to Read. The loop ends when `step` returns false, once the index has passed the last
 * device. The device index, the phase and the difference measured at the first read are shared
 * across steps; the difference is what the corrected text reports.
 */
#include "archives/device_clock_check.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/device_link.h"
#include "comm/modbus_exchanges.h"

#include <cstdlib>

namespace vostrand::archives {

DeviceClockCheck::DeviceClockCheck(core::DeviceTable devices, core::TextTable texts, Clock now)
    : m_devices(std::move(devices))
    , m_texts(std::move(texts))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); }))
{
    // Without a clock given, the computer's current local time is used. Starting from -1, this
    // places the index on the first device with a clock, or past the end when there is none, so
    // the first step returns false at once.
    nextDevice();
}

bool DeviceClockCheck::hasClock(const core::DeviceRecord& device)
{
    return device.isModbus() && !device.isMathDevice();
}

std::shared_ptr<comm::BusJob> DeviceClockCheck::makeJob(std::shared_ptr<DeviceClockCheck> self,
                                                        Report report)
{
    auto job =
        std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QStringLiteral("clock check"));
    // The lambda holds a shared_ptr to the check, so the check lives as long as the job; each loop
    // pass is one step.
    job->addLoop(
        [self, report = std::move(report)](comm::Bus& bus) { return self->step(bus, report); });
    return job;
}

bool DeviceClockCheck::step(comm::Bus& bus, const Report& report)
{
    if (!m_devices.isValidIndex(m_device))
        return false;
    // Without a link the device is reported and skipped in whatever phase it was; the result tells
    // whether another device remains.
    if (!comm::useLinkOf(bus, m_devices.at(m_device))) {
        done(report, m_texts.text(u"ClockNoLink"));
        return m_devices.isValidIndex(m_device);
    }
    comm::ModbusExchanges exchanges(bus, m_devices);
    switch (m_phase) {
    case Phase::Read:
        read(exchanges, report);
        break;
    case Phase::Write:
        write(exchanges, report);
        break;
    case Phase::ReadBack:
        readBack(exchanges, report);
        break;
    }
    // A phase handler may have called `done` and moved on, so this tells whether any device is
    // left.
    return m_devices.isValidIndex(m_device);
}

void DeviceClockCheck::nextDevice()
{
    m_phase = Phase::Read;
    // The do-while always advances at least once, so a device just done is never taken again. For
    // example, with device 0 a math device and device 1 Modbus, -1 goes to 0, which is skipped,
    // then to 1.
    do
        ++m_device;
    while (m_devices.isValidIndex(m_device) && !hasClock(m_devices.at(m_device)));
}

// A clock that cannot be read is not written: nothing tells what it holds.
void DeviceClockCheck::read(comm::ModbusExchanges& exchanges, const Report& report)
{
    const std::optional<qint64> difference = secondsBehind(exchanges);
    if (!difference)
        return done(report, m_texts.text(u"ClockNoLink"));
    // For example, a clock 1 s off is reported as exact; one 5 s off keeps 5 and goes on to be
    // written on the next step.
    if (std::llabs(*difference) < kExactSeconds)
        return done(report, m_texts.text(u"ClockExact"));
    m_difference = *difference;
    m_phase = Phase::Write;
}

void DeviceClockCheck::write(comm::ModbusExchanges& exchanges, const Report& report)
{
    const QString& netAdress = m_devices.at(m_device).NetAdress;
    if (!comm::DeviceClock::write(exchanges, netAdress, m_now()))
        return done(report, m_texts.text(u"ClockNotSynced"));
    m_phase = Phase::ReadBack;
}

// A clock that took the time but does not keep it is not corrected either.
void DeviceClockCheck::readBack(comm::ModbusExchanges& exchanges, const Report& report)
{
    const std::optional<qint64> difference = secondsBehind(exchanges);
    if (!difference || std::llabs(*difference) >= kReadBackSeconds)
        return done(report, m_texts.text(u"ClockNotSynced"));
    // The number reported is the difference from the first read, not the read back, so it tells
    // how far the clock was off before it was set.
    done(report, m_texts.text(u"ClockCorrected") + QString::number(m_difference) +
                     m_texts.text(u"ClockSeconds"));
}

void DeviceClockCheck::done(const Report& report, const QString& text)
{
    // An empty report still moves on to the next device.
    if (report)
        report(m_device, text);
    nextDevice();
}

std::optional<qint64> DeviceClockCheck::secondsBehind(comm::ModbusExchanges& exchanges) const
{
    const auto device = comm::DeviceClock::read(exchanges, m_devices.at(m_device).NetAdress);
    if (!device)
        return std::nullopt;
    return comm::DeviceClock::secondsBehind(*device, m_now());
}

} // namespace vostrand::archives
