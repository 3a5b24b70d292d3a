#pragma once

#include "core/device_record.h"
#include "panel/parameter_values.h"
#include "panel/register_link.h"

#include <atomic>
#include <memory>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::panel {

struct ParameterReadResult
{
    ParameterValues values; // unknown where a read failed or was not made
    int exchanges = 0;
    int answered = 0; // requests that brought their registers
    bool portUnavailable = false;
};

// Reads every value of a page from the device, one request a job step: the registers a
// slot block holds on each channel (a block only where the device's map keeps them side by
// side), the device-wide registers on channel 0, never a register the device lacks.
class ParameterRead
{
public:
    ParameterRead(ParameterPage page, core::DeviceRecord device);

    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<ParameterRead> self);

    // Bus thread: the next request; false once the read has finished.
    bool step(comm::Bus& bus);
    // Bus thread: every request at once (the headless verb, tests).
    const ParameterReadResult& run(comm::Bus& bus);

    void abort() { m_abort.store(true); }
    bool finished() const { return m_finished.load(); }
    const ParameterReadResult& result() const { return m_result; }

private:
    // The next block to read from `m_channel`, `m_slot` on; false when the channel has none.
    struct Block
    {
        std::size_t first = 0;
        int count = 0;
        quint16 address = 0;
    };
    std::optional<Block> nextBlock(const std::vector<ParameterSlot>& list,
                                   const std::vector<int>& values, int channel) const;
    bool readDevice(comm::Bus& bus);
    bool readChannel(comm::Bus& bus);
    void finish();

    const ParameterPageTable& m_table;
    RegisterLink m_link;
    ParameterReadResult m_result;
    int m_channel = 0;
    std::size_t m_slot = 0;
    std::size_t m_deviceSlot = 0;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_finished{false};
};

// The register of slot `slot` on `channel` of `device`; null when the device lacks it.
std::optional<quint16> slotAddress(const ParameterSlot& slot, const core::DeviceRecord& device,
                                   int channel);
// A register word as the slot keeps it: signed unless it is a word of a 32-bit value.
int slotValue(const ParameterSlot& slot, quint16 word);

} // namespace vostrand::panel
