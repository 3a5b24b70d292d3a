#pragma once

#include <QDateTime>

namespace vostrand::acquisition {

// What a polling pass hands to the recording step.
struct PassOutcome
{
    bool ran = false;      // false: polling had stopped before the pass came to run
    QDateTime recordTime;  // the pass time, or the time the data server gave its data
    qint64 durationMs = 0; // of the device exchanges, or of the server's answer
};

} // namespace vostrand::acquisition
