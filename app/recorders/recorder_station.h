#pragma once

#include "recorders/recorder_fill.h"

#include <functional>
#include <memory>

#include <QString>

namespace vostrand::recorders {

// What the recorder windows ask of the station besides the snapshots they are fed: the
// current data-line list for their fills, and the edits they make to the tables.
class RecorderStation
{
public:
    using LinesReady = std::function<void(std::shared_ptr<const DataLines> lines)>;

    virtual ~RecorderStation() = default;

    // The current data-line list, handed to `ready` later on the caller's thread.
    virtual void readDataLines(LinesReady ready) = 0;
    // Every sensor with this address takes the name, and the device list is stored.
    virtual void renameSensor(const QString& address, const QString& name) = 0;
    // The setting "Интервал оси времени новых окон (час)".
    virtual void setTimeAxisHours(int hours) = 0;
};

} // namespace vostrand::recorders
