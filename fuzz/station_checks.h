#pragma once

#include "core/station.h"
#include "fuzz_input.h"

namespace vostrand::fuzzing {

// Every sensor is linked to a listed device of its address, or to none and switched off.
inline void checkSensorLinks(const core::Station& station)
{
    const core::DeviceTable& devices = station.devices();
    for (int s = 0; s < station.sensors().SensCount(); ++s) {
        const core::SensorRecord& sensor = station.sensors().at(s);
        if (sensor.Ind)
            FUZZ_CHECK(station.sensors().ownerOf(s, devices) == *sensor.Ind);
        else
            FUZZ_CHECK(!sensor.Aktiv && !devices.FindDeviceByAddress(sensor.Adr));
    }
}

} // namespace vostrand::fuzzing
