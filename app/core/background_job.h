#pragma once

#include <functional>

namespace vostrand::core {

// Runs `job` on a thread of the application's pool (which waits for it when the application
// ends). The job is handed over under a standard mutex, so that race checkers, which cannot see
// the pool's own locks, see what it was made with. Hand its result back with deliverTo.
void startInBackground(std::function<void()> job);

} // namespace vostrand::core
