/*
 * Reads a parameter page's registers from one device into a ParameterReadResult, making at most
 * one bus request per step so it can run as a stepped bus job or all at once through run. Its
 * state is a cursor, with m_deviceSlot for device-wide slots and m_channel with m_slot for channel
 * slots, and each step resumes from it. Device slots are read before the channels when the table
 * sets deviceFirst, and after the last channel otherwise. A failed reply leaves that block's
 * values as they were and still moves the cursor on.
 */
#include "panel/parameter_read.h"

#include "comm/bus.h"
#include "panel/stepped_job.h"

namespace vostrand::panel {

std::optional<quint16> slotAddress(const ParameterSlot& slot, const core::DeviceRecord& device,
                                   int channel)
{
    // A slot with no entry, or whose entry the device's register map lacks, has no address, and
    // the read skips it.
    if (!slot.entry || !device.registers.has(*slot.entry))
        return std::nullopt;
    return core::channelRegister(device.registers.at(*slot.entry) + slot.offset, channel);
}

int slotValue(const ParameterSlot& slot, quint16 word)
{
    // Words are signed unless the slot is flagged: 0xFFFF reads as -1, or as 65535 for a word of a
    // 32-bit value.
    return slot.isUnsigned ? int(word) : int(static_cast<qint16>(word));
}

ParameterRead::ParameterRead(ParameterPage page, core::DeviceRecord device)
    : m_table(ParameterPageTable::of(page))
    , m_link(std::move(device))
{
    const core::DeviceRecord& record = m_link.device();
    // A negative channel count in the record gives zero channels, and step then finishes at once.
    m_result.values = ParameterValues::unknown(m_table, std::max<int>(record.Canals, 0));
    // The regulator type is the device record's, not a register.
    const int type = m_table.slotIndex(u"TypeReg");
    if (type >= 0 && record.Regtype >= 0 && record.Regtype <= 3) {
        for (int channel = 0; channel < m_result.values.channelCount(); ++channel)
            m_result.values.set(channel, type, record.Regtype);
    }
}

std::shared_ptr<comm::BusJob> ParameterRead::makeJob(std::shared_ptr<ParameterRead> self)
{
    return steppedJob(std::move(self), QStringLiteral("parameter read"));
}

const ParameterReadResult& ParameterRead::run(comm::Bus& bus)
{
    while (step(bus)) {
    }
    return m_result;
}

std::optional<ParameterRead::Block> ParameterRead::nextBlock(const std::vector<ParameterSlot>& list,
                                                             const std::vector<int>& values,
                                                             int channel) const
{
    const core::DeviceRecord& device = m_link.device();
    // Read conditions are checked against the values this read has gathered so far, so an earlier
    // slot such as the input kind decides whether later ones are requested; device slots map their
    // addresses as channel 0.
    for (std::size_t index = channel < 0 ? m_deviceSlot : m_slot; index < list.size(); ++index) {
        const ParameterSlot& slot = list[index];
        const std::optional<quint16> address = slotAddress(slot, device, std::max(channel, 0));
        if (!address || !conditionHolds(slot.read, m_table, values))
            continue;
        Block block{index, 1, *address};
        // Joined slots come in the same request while the map keeps them side by side.
        while (block.first + block.count < list.size()) {
            const ParameterSlot& next = list[block.first + block.count];
            const auto nextAddress = slotAddress(next, device, std::max(channel, 0));
            // For example, a block at 0x100 grows to count 2 when the next slot joins and maps to
            // 0x101, while a join at 0x103 or an unmapped next slot ends the block.
            if (!next.joinsPrevious || nextAddress != quint16(block.address + block.count))
                break;
            ++block.count;
        }
        return block;
    }
    return std::nullopt;
}

bool ParameterRead::step(comm::Bus& bus)
{
    if (m_finished.load())
        return false;
    if (m_abort.load() || m_result.values.channelCount() == 0) {
        finish();
        return false;
    }
    if (!m_link.portReady(bus)) {
        m_result.portUnavailable = true;
        finish();
        return false;
    }
    const bool deviceNow = m_table.deviceFirst && m_channel == 0 && m_slot == 0;
    // This parses as (deviceNow && readDevice) ? true : readChannel, so once the device slots run
    // out, the same step goes on to the first channel block instead of returning with no request
    // made.
    const bool more = deviceNow && readDevice(bus) ? true : readChannel(bus);
    m_result.exchanges = m_link.exchanges();
    if (!more)
        finish();
    return more;
}

bool ParameterRead::readDevice(comm::Bus& bus)
{
    const std::optional<Block> block = nextBlock(m_table.deviceSlots, m_result.values.device, -1);
    if (!block) {
        m_deviceSlot = m_table.deviceSlots.size();
        return false;
    }
    const WindowRead read = m_link.read(bus, block->address, block->count);
    if (read.reply == WindowReply::Good) {
        ++m_result.answered;
        for (int index = 0; index < block->count; ++index) {
            const std::size_t slot = block->first + static_cast<std::size_t>(index);
            m_result.values.device[slot] =
                slotValue(m_table.deviceSlots[slot], read.values[static_cast<std::size_t>(index)]);
        }
    }
    // The cursor moves past the block even on a failed reply, so a silent device is not asked for
    // the same registers again.
    m_deviceSlot = block->first + static_cast<std::size_t>(block->count);
    return true;
}

bool ParameterRead::readChannel(comm::Bus& bus)
{
    while (m_channel < m_result.values.channelCount()) {
        auto& values = m_result.values.channels[static_cast<std::size_t>(m_channel)];
        const std::optional<Block> block = nextBlock(m_table.channelSlots, values, m_channel);
        if (!block) {
            ++m_channel;
            m_slot = 0;
            continue;
        }
        const WindowRead read = m_link.read(bus, block->address, block->count);
        if (read.reply == WindowReply::Good) {
            ++m_result.answered;
            for (int index = 0; index < block->count; ++index) {
                const std::size_t slot = block->first + static_cast<std::size_t>(index);
                values[slot] = slotValue(m_table.channelSlots[slot],
                                         read.values[static_cast<std::size_t>(index)]);
            }
        }
        m_slot = block->first + static_cast<std::size_t>(block->count);
        return true;
    }
    // The device-wide registers after the channels, unless they came first.
    return !m_table.deviceFirst && m_deviceSlot < m_table.deviceSlots.size() && readDevice(bus);
}

void ParameterRead::finish()
{
    m_result.exchanges = m_link.exchanges();
    m_finished.store(true);
}

} // namespace vostrand::panel
