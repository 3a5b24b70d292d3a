#pragma once

namespace vostrand::recorders {

// Reading and filling a big file keeps every core busy for seconds; the window's thread must
// still get a core at once when an event comes, so the workers step back.
class BackgroundPriority
{
public:
    // Lowers the calling thread's priority; threads it starts afterwards inherit it where the
    // system passes it on (Linux).
    static void lowerCurrentThread();
};

} // namespace vostrand::recorders
