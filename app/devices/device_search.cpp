/*
 * Runs a search of one serial line as a chain of bus job steps that share one search object.
 * makeJob queues a start step, then four steps for each address. The probe step asks for the
 * channel count and, on a usable answer, fills m_pending. The model, descriptor-support and
 * configuration steps act only while m_pending is set, and the last of them turns it into a
 * FoundDevice. Only the steps touch m_pending, while the found list, channel total, end reason and
 * port error sit under m_mutex, so other threads can read them at any time.
 */
#include "devices/device_search.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/modbus_exchanges.h"
#include "devices/device_identification.h"
#include "devices/device_table_edits.h"
#include "devices/identification_mode.h"

namespace vostrand::devices {

namespace {

using Registers = core::IdentificationRegisters;

// The address as two upper-case hex digits, the form the exchanges take: 10 gives "0A" and 255
// gives "FF".
QString netAdressOf(int address)
{
    return QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

DeviceSearch::DeviceSearch(SearchRequest request)
    : m_request(std::move(request))
{
    // Registered so that deviceFound, which carries a FoundDevice, can be queued to receivers on
    // other threads.
    qRegisterMetaType<FoundDevice>();
}

DeviceSearch::~DeviceSearch() = default;

std::shared_ptr<comm::BusJob> DeviceSearch::makeJob(std::shared_ptr<DeviceSearch> self)
{
    auto job =
        std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QStringLiteral("device search"));
    // Each step captures the shared pointer, so the search stays alive as long as the job holds
    // its steps.
    job->addStep([self](comm::Bus& bus) { return self->start(bus); });
    // Four steps for each of 255 addresses makes 1020 steps after the start step.
    for (int address = kFirstAddress; address <= kLastAddress; ++address) {
        job->addStep([self, address](comm::Bus& bus) { return self->probe(bus, address); });
        // One exchange a step: a found device's questions are steps of their own.
        job->addStep([self](comm::Bus& bus) {
            self->readModel(bus);
            return true;
        });
        job->addStep([self](comm::Bus& bus) {
            self->readDescriptorSupport(bus);
            return true;
        });
        job->addStep([self](comm::Bus& bus) {
            self->readConfiguration(bus);
            return true;
        });
    }
    return job;
}

std::vector<FoundDevice> DeviceSearch::found() const
{
    // Returns a copy taken under the lock, so the caller's list does not change while the bus
    // thread appends.
    const std::lock_guard lock(m_mutex);
    return m_found;
}

int DeviceSearch::channelTotal() const
{
    const std::lock_guard lock(m_mutex);
    return m_channels;
}

SearchEnd DeviceSearch::end() const
{
    const std::lock_guard lock(m_mutex);
    return m_end;
}

void DeviceSearch::setStopped()
{
    finishEnd(SearchEnd::Stopped);
}

core::DeviceRecord DeviceSearch::foundRecord(const SearchRequest& request, int address,
                                             int channels, const QString& model,
                                             std::optional<quint16> configurationWord)
{
    // The record is built as for a serial device at the probed address, with the search's protocol
    // and port.
    DeviceRequest identified;
    identified.link = DeviceLink::Serial;
    identified.address = address;
    identified.protocol = request.protocol;
    identified.serial = request.serial;
    // The name is trimmed and cut to the record's name length first, so the Lumirex test below
    // sees the name as it is stored.
    QString name = model.trimmed().left(core::DeviceRecord::kNameLength);
    // A device that told no model would be nameless, and its parameter file "Driver_.ini".
    if (name.isEmpty())
        name = request.texts.text(u"No_name");
    core::DeviceRecord record = DeviceTableEdits::newDevice(identified, name, channels);
    record.Lumirex = DeviceTableEdits::lumirexOf(record.Name);
    // The configuration word is null when its step could not use the port or the read gave no
    // value.
    const RegulatorLayout layout = DeviceIdentification::layoutOf(configurationWord);
    record.Regtype = layout.Regtype;
    record.Prcount = layout.Prcount;
    record.Prtype = layout.Prtype;
    record.Sttype = layout.Sttype;
    record.Pidtype = layout.Pidtype;
    record.Err = 0;
    return record;
}

// Clears what a previous search left, so found() and end() describe only this run; the end reason
// starts as Completed and changes only on a limit, a stop or a port failure.
bool DeviceSearch::start(comm::Bus& bus)
{
    {
        const std::lock_guard lock(m_mutex);
        m_found.clear();
        m_channels = 0;
        m_end = SearchEnd::Completed;
    }
    // Reset outside the lock, because m_pending belongs to the steps alone.
    m_pending.reset();
    bus.showStatus(core::StatusKind::LinkMessage, QString());
    bus.showStatus(core::StatusKind::RecordCount, m_request.texts.text(u"Scan_Net"));
    // A port that will not open records PortUnavailable and the system's reason, and the step
    // returns false.
    if (!bus.selectPort(m_request.serial)) {
        portFailed(bus.linkError());
        return false;
    }
    return true;
}

bool DeviceSearch::portReady(comm::Bus& bus)
{
    if (bus.usePort(m_request.serial))
        return true;
    portFailed(bus.linkError());
    return false;
}

void DeviceSearch::portFailed(const QString& reason)
{
    const std::lock_guard lock(m_mutex);
    m_end = SearchEnd::PortUnavailable;
    m_portError = reason;
}

QString DeviceSearch::portError() const
{
    const std::lock_guard lock(m_mutex);
    return m_portError;
}

bool DeviceSearch::probe(comm::Bus& bus, int address)
{
    // Cleared first, so the three steps that follow do nothing for an address that gave no usable
    // answer.
    m_pending.reset();
    // The limits are checked before each address, so the device that crosses a limit is still
    // kept: with 770 channels found and 16 more at the next address, the total becomes 786, and
    // only the probe after that one returns false.
    if (limitReached() || !portReady(bus))
        return false;
    // Held while the exchange runs, so it goes out in the framing chosen for the search.
    const IdentificationMode mode(bus, m_request.protocol);
    comm::ModbusExchanges exchanges(bus, m_unlisted);
    const comm::RegisterReply reply =
        exchanges.ProbeRegister(netAdressOf(address), Registers::kChannelCount);
    const quint16 count = reply.valueOrNoValue();
    // A failed exchange reads as the no-value word and counts as no answer.
    const bool answered = count != core::kNoValueRaw;
    emit addressProbed(address, answered);
    if (!answered)
        return true;
    // Address 255 is the math device's: an instrument there would be taken for it.
    if (count >= kNotADevice || address == kLastAddress) {
        emit deviceSkipped(address, count);
        return true;
    }
    // Example: address 3 answering 8 gives a pending entry for address 3 with 8 channels, no model
    // yet and no configuration word.
    m_pending = Pending{address, count, QString(), std::nullopt};
    return true;
}

void DeviceSearch::readModel(comm::Bus& bus)
{
    if (!m_pending || !portReady(bus))
        return;
    const IdentificationMode mode(bus, m_request.protocol);
    comm::ModbusExchanges exchanges(bus, m_unlisted);
    const comm::BlockReply block = exchanges.ReadRegisters(
        netAdressOf(m_pending->address), Registers::kModel, Registers::kModelCount);
    // A failed read leaves the model empty, and foundRecord then uses the No_name text.
    if (block.good())
        m_pending->model = DeviceIdentification::modelText(block.registers());
}

void DeviceSearch::readDescriptorSupport(comm::Bus& bus)
{
    if (!m_pending || !portReady(bus))
        return;
    const IdentificationMode mode(bus, m_request.protocol);
    comm::ModbusExchanges exchanges(bus, m_unlisted);
    // Asked as the instrument expects it; the search has no use for the answer.
    exchanges.ReadRegister(netAdressOf(m_pending->address), 0, Registers::kDescriptorSupport);
}

void DeviceSearch::readConfiguration(comm::Bus& bus)
{
    if (!m_pending)
        return;
    // Without the port the configuration word stays null and the end becomes PortUnavailable, yet
    // the device that answered the probe is still recorded.
    if (portReady(bus)) {
        const IdentificationMode mode(bus, m_request.protocol);
        comm::ModbusExchanges exchanges(bus, m_unlisted);
        m_pending->configurationWord =
            exchanges
                .ReadRegister(netAdressOf(m_pending->address), 0, Registers::kConfigurationWord)
                .value;
    }
    FoundDevice device{m_pending->address,
                       foundRecord(m_request, m_pending->address, m_pending->channels,
                                   m_pending->model, m_pending->configurationWord)};
    m_pending.reset();
    {
        const std::lock_guard lock(m_mutex);
        // The list and the channel total change together under one lock, so a reader never sees
        // one without the other.
        m_found.push_back(device);
        m_channels += device.record.Canals;
    }
    // Emitted after the lock is released.
    emit deviceFound(device);
}

bool DeviceSearch::limitReached()
{
    const std::lock_guard lock(m_mutex);
    // A limit ends the search only when it is exceeded, not when it is reached; when both limits
    // are exceeded, DeviceLimit is the one recorded.
    if (static_cast<int>(m_found.size()) > kDeviceLimit)
        m_end = SearchEnd::DeviceLimit;
    else if (m_channels > kChannelLimit)
        m_end = SearchEnd::ChannelLimit;
    else
        return false;
    return true;
}

void DeviceSearch::finishEnd(SearchEnd end)
{
    const std::lock_guard lock(m_mutex);
    m_end = end;
}

} // namespace vostrand::devices
