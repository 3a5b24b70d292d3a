#pragma once

#include "core/device_record.h"
#include "core/regional_format.h"
#include "core/register_map.h"
#include "core/text_table.h"
#include "panel/panel_clock.h"

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QtGlobal>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::panel {

// One register of channel 0 that the information box reads.
struct InformationRegister
{
    quint16 address = core::RegisterMap::kAbsent; // the register asked, or the absent mark
    std::optional<quint16> value;                 // null: absent, no reply or an exception

    bool absent() const { return address == core::RegisterMap::kAbsent; }
};

// What the three reads of the information box brought.
struct InformationReads
{
    ClockReading clock;
    InformationRegister normalPeriod;    // `MArN0205`
    InformationRegister emergencyPeriod; // `MArA0212`
};

// "Info": one message about the device from its record and three reads (the clock and the
// two archive periods). The reads are a Bus job; the message is built from their results.
class DeviceInformation
{
public:
    using Done = std::function<void(const InformationReads&)>;

    // An archive period outside 1..32511 s is no period the device keeps.
    static constexpr int kLongestPeriod = 32511;

    // The three reads in three steps; `done` runs on the Bus thread after the last.
    static std::shared_ptr<comm::BusJob> makeJob(core::DeviceRecord device, ComputerClock now,
                                                 Done done);
    // Bus thread: the same reads in place (the headless verb).
    static InformationReads readNow(comm::Bus& bus, const core::DeviceRecord& device,
                                    const ComputerClock& now);

    // The message, its lines broken with CR as the language tables break them.
    static QString text(const core::DeviceRecord& device, const InformationReads& reads,
                        const core::TextTable& texts, const core::RegionalFormat& regional);

    static QString buttonHint(const core::TextTable& texts); // "о приборе"

private:
    static InformationRegister readRegister(comm::Bus& bus, const core::DeviceRecord& device,
                                            core::RegisterMap::Entry entry);
};

} // namespace vostrand::panel
