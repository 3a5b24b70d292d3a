#pragma once

#include "recorders/recorder_station.h"

#include <memory>

namespace vostrand::testing {

// A recorder station whose current data-line list is whatever the test puts in `lines`.
class LinesOnHand : public recorders::RecorderStation
{
public:
    void readDataLines(LinesReady ready) override
    {
        ready(std::make_shared<const recorders::DataLines>(lines));
    }
    void renameSensor(const QString&, const QString&) override {}
    void setTimeAxisHours(int) override {}

    recorders::DataLines lines;
};

} // namespace vostrand::testing
