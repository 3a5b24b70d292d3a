#pragma once

namespace vostrand::core {

// What a status text is about. Rooms below the windows say which kind they report; the window
// that shows them decides where each kind goes.
enum class StatusKind
{
    LinkMessage, // ports, devices and the database answering or not
    RecordCount, // lines recorded, and what keeps them from being recorded
    Activity,    // what the program is doing now, and warnings
};

} // namespace vostrand::core
