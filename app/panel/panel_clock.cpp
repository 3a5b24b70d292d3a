/*
 * Reads, sets and synchronises a device's clock over Modbus, and words the outcomes for the panel.
 * The *Now functions run in place on a Bus; read, set and synchronise wrap the same work in Long
 * Bus jobs whose steps call the done callbacks. Setting writes the computer time and then reads
 * the clock back, and calls it set only when the read-back lies within its tolerance.
 * Synchronising sets the clock only when the first reading falls outside the automatic tolerance.
 * ClockTexts turns readings and results into CR-broken messages from its text table and regional
 * format.
 */
#include "panel/panel_clock.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/device_clock.h"
#include "comm/device_link.h"
#include "comm/modbus_exchanges.h"
#include "core/device_table.h"

#include <cstdlib>

namespace vostrand::panel {

ComputerClock systemClock()
{
    // The time is taken each time the returned function is called, not when systemClock() runs.
    return [] {
        return QDateTime::currentDateTime();
    };
}

qint64 ClockReading::behind() const
{
    // A reading with no device time counts as 0 s behind, so callers test valid() first.
    return device ? comm::DeviceClock::secondsBehind(*device, computer) : 0;
}

bool ClockRules::manualIsRight(qint64 behind)
{
    // The sign is dropped, so a device ahead or behind by the same number of seconds is judged
    // alike. The three rules differ only in their tolerance.
    return std::llabs(behind) <= kManualTolerance;
}

bool ClockRules::automaticIsRight(qint64 behind)
{
    return std::llabs(behind) <= kAutomaticTolerance;
}

bool ClockRules::readBackIsRight(qint64 behind)
{
    return std::llabs(behind) <= kReadBackTolerance;
}

bool ClockSyncResult::synchronised() const
{
    // Without a valid reading, nothing counts as synchronised. A clock already within tolerance
    // needed no set and counts as synchronised; otherwise the set must have ended in Set.
    if (!reading.valid())
        return false;
    return set ? set->end == ClockSetEnd::Set : true;
}

bool hasRegisters(const core::DeviceRecord& device)
{
    // Math devices and non-Modbus devices have no registers, so every clock and register read or
    // write here skips them.
    return device.isModbus() && !device.isMathDevice();
}

namespace {

ClockReading readClock(comm::Bus& bus, const core::DeviceRecord& device, const ComputerClock& now)
{
    ClockReading reading;
    // The computer time is stamped after the device read in every case, so a skipped or failed
    // read still carries it.
    if (hasRegisters(device) && comm::useLinkOf(bus, device)) {
        const core::DeviceTable one = core::DeviceTable::of(device);
        comm::ModbusExchanges exchanges(bus, one);
        reading.device = comm::DeviceClock::read(exchanges, device.NetAdress);
    }
    reading.computer = now();
    return reading;
}

bool writeClock(comm::Bus& bus, const core::DeviceRecord& device, const ComputerClock& now)
{
    // False means nothing was written: the device has no registers, its link cannot be used, or
    // the write failed.
    if (!hasRegisters(device) || !comm::useLinkOf(bus, device))
        return false;
    const core::DeviceTable one = core::DeviceTable::of(device);
    comm::ModbusExchanges exchanges(bus, one);
    return comm::DeviceClock::write(exchanges, device.NetAdress, now());
}

// A clock is only called set once it reads back right: a device may answer the write and
// keep its own time.
ClockSetResult judgeReadBack(ClockReading readBack)
{
    ClockSetResult result;
    result.readBack = std::move(readBack);
    // A failed read-back is checked first, because behind() would report 0 for it and so pass the
    // tolerance.
    if (!result.readBack.valid())
        result.end = ClockSetEnd::ReadBackFailed;
    else if (!ClockRules::readBackIsRight(result.readBack.behind()))
        result.end = ClockSetEnd::NotTaken;
    else
        result.end = ClockSetEnd::Set;
    return result;
}

std::shared_ptr<comm::BusJob> newJob(const char* name)
{
    return std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QString::fromLatin1(name));
}

} // namespace

ClockReading PanelClockJobs::readNow(comm::Bus& bus, const core::DeviceRecord& device,
                                     const ComputerClock& now)
{
    return readClock(bus, device, now);
}

ClockSetResult PanelClockJobs::setNow(comm::Bus& bus, const core::DeviceRecord& device,
                                      const ComputerClock& now)
{
    // A failed write returns the default result, and no read-back is tried.
    if (!writeClock(bus, device, now))
        return {};
    return judgeReadBack(readClock(bus, device, now));
}

ClockSyncResult PanelClockJobs::synchroniseNow(comm::Bus& bus, const core::DeviceRecord& device,
                                               const ComputerClock& now)
{
    ClockSyncResult result;
    result.reading = readClock(bus, device, now);
    // An invalid reading, or one within the automatic tolerance, leaves set empty and no write is
    // tried.
    if (result.reading.valid() && !ClockRules::automaticIsRight(result.reading.behind()))
        result.set = setNow(bus, device, now);
    return result;
}

std::shared_ptr<comm::BusJob> PanelClockJobs::read(core::DeviceRecord device, ComputerClock now,
                                                   ReadDone done)
{
    auto job = newJob("panel clock read");
    job->addStep(
        [device = std::move(device), now = std::move(now), done = std::move(done)](comm::Bus& bus) {
            const ClockReading reading = readClock(bus, device, now);
            if (done)
                done(reading);
            return true;
        });
    return job;
}

std::shared_ptr<comm::BusJob> PanelClockJobs::set(core::DeviceRecord device, ComputerClock now,
                                                  SetDone done)
{
    auto job = newJob("panel clock set");
    auto written = std::make_shared<bool>(false);
    // Two steps, so that a polling pass may run between the write and the read-back.
    job->addStep([device, now, written, done](comm::Bus& bus) {
        *written = writeClock(bus, device, now);
        // On a failed write, done hears of it from this first step, with a default result.
        if (!*written && done)
            done(ClockSetResult{});
        return *written;
    });
    // The first step's lambda copies device, now and done before this one moves them, so both
    // steps hold valid captures.
    job->addStep(
        [device = std::move(device), now = std::move(now), done = std::move(done)](comm::Bus& bus) {
            // The read-back calls now() again, so the computer time is sampled after the write.
            const ClockSetResult result = judgeReadBack(readClock(bus, device, now));
            if (done)
                done(result);
            return true;
        });
    return job;
}

std::shared_ptr<comm::BusJob> PanelClockJobs::synchronise(core::DeviceRecord device,
                                                          ComputerClock now, SyncDone done)
{
    auto job = newJob("panel clock synchronisation");
    job->addStep(
        [device = std::move(device), now = std::move(now), done = std::move(done)](comm::Bus& bus) {
            const ClockSyncResult result = synchroniseNow(bus, device, now);
            if (done)
                done(result);
            return true;
        });
    return job;
}

ClockTexts::ClockTexts(core::TextTable texts, core::RegionalFormat regional)
    : m_texts(std::move(texts))
    , m_regional(std::move(regional))
{}

QString ClockTexts::buttonHint() const
{
    return m_texts.text(u"PnlClockHint");
}

QString ClockTexts::questionCaption() const
{
    return m_texts.text(u"PnlClockCaption");
}

QString ClockTexts::noCorrectionHint() const
{
    return m_texts.text(u"PnlClockNoCorrection");
}

QString ClockTexts::timeText(const QDateTime& time) const
{
    return m_regional.formatDateTime(time);
}

// The first member says whether to ask the set question. It is false for a failed read or a
// difference within the manual tolerance, and true with the full comparison text otherwise.
ClockVerdict ClockTexts::afterRead(const QString& deviceName, const ClockReading& reading) const
{
    const QString title = m_texts.text(u"PnlClockTitle");
    if (!reading.valid())
        return {false, title + m_texts.text(u"PnlClockReadError")};
    const qint64 difference = std::llabs(reading.behind());
    if (ClockRules::manualIsRight(difference))
        return {false, title + deviceName + QStringLiteral("\r\r") +
                           m_texts.text(u"PnlClockNotNeeded") + QStringLiteral("\r\r") +
                           timeText(*reading.device) + QStringLiteral("\r") +
                           m_texts.text(u"PnlClockRight")};
    const QString text = m_texts.text(u"PnlClockDevice") + deviceName + QStringLiteral("\r\r") +
                         m_texts.text(u"PnlClockDeviceTime") + timeText(*reading.device) +
                         QStringLiteral("\r\r") + m_texts.text(u"PnlClockComputerTime") +
                         timeText(reading.computer) + QStringLiteral("\r\r") +
                         m_texts.text(u"PnlClockDiffer") + QString::number(difference) +
                         m_texts.text(u"PnlClockDifferSeconds");
    return {true, text + QStringLiteral("\r") + m_texts.text(u"PnlClockQuestion")};
}

QString ClockTexts::afterSet(const ClockSetResult& result) const
{
    // The difference comes from the read-back, and only the Set and NotTaken wordings show it.
    const QString difference = QString::number(std::llabs(result.readBack.behind()));
    switch (result.end) {
    case ClockSetEnd::Set:
        return m_texts.text(u"PnlClockSet") + difference + m_texts.text(u"PnlClockSetSeconds");
    case ClockSetEnd::WriteFailed:
        return m_texts.text(u"PnlClockWriteError");
    case ClockSetEnd::ReadBackFailed:
        return m_texts.text(u"PnlClockReadBackError");
    case ClockSetEnd::NotTaken:
        return m_texts.text(u"PnlClockNotTaken") + difference + m_texts.text(u"PnlClockSetSeconds");
    }
    return {};
}

QString ClockTexts::afterSync(const ClockSyncResult& result) const
{
    // This relies on synchronised(), so a clock that needed no correction also gets the synced
    // wording.
    return m_texts.text(result.synchronised() ? u"PnlClockSynced" : u"PnlClockSyncFailed");
}

} // namespace vostrand::panel
