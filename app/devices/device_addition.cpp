/*
 * Runs one device addition from start to end. Refusals that need no bus traffic (full tables, an
 * address already listed) return before any exchange. The math device is recorded directly. Any
 * other device is first identified over the bus, then recorded by DeviceTableEdits.
 */
#include "devices/device_addition.h"

#include "core/station.h"
#include "devices/device_identification.h"

namespace vostrand::devices {

DeviceAdditionResult DeviceAddition::run(core::Station& station, comm::Bus& bus,
                                         const DeviceRequest& request, const core::TextTable& texts)
{
    DeviceAdditionResult result;
    // Refusals that need no exchange come before the first request.
    if (DeviceTableEdits::atCapacity(station)) {
        result.added.refusal = AddRefusal::Capacity;
        return result;
    }
    if (DeviceTableEdits::findByAddress(station.devices(), request.address)) {
        result.added.refusal = AddRefusal::DuplicateAddress;
        return result;
    }
    if (request.isMath()) {
        result.added = DeviceTableEdits::addMathDevice(station, request, texts);
        return result;
    }
    DeviceIdentification identification(request, station.settings().serviceZone());
    result.identification = identification.run(bus);
    // The identification is passed on whatever its outcome; an unanswered or unreachable device is
    // not turned into a refusal at this level.
    result.added = DeviceTableEdits::addDevice(station, request, result.identification, texts);
    return result;
}

} // namespace vostrand::devices
