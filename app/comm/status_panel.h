#pragma once

namespace vostrand::comm {

// The panels of the main window's status bar, left to right.
enum class StatusPanel
{
    Messages = 0, // port and device messages
    Records = 1,  // record counts
    Activity = 2, // activity and warnings
};

} // namespace vostrand::comm
