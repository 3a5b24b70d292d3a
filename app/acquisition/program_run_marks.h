#pragma once

#include "acquisition/sensor_list_rows.h"
#include "acquisition/sensor_row.h"
#include "core/station.h"

namespace vostrand::acquisition {

// What a pass leaves of a sensor's setpoint program: the status text of its record (the
// setpoint, or the run state of a monitored program regulator) and the program icon of its
// row and of its device's channel.
class ProgramRunMarks
{
public:
    // `sensorIndex` belongs to `device`, whose replies of this pass are in its record.
    static void apply(core::Station& station, int sensorIndex, const core::DeviceRecord& device,
                      const SensorListOptions& options, SensorRow& row);
};

} // namespace vostrand::acquisition
