#include "recorders/background_priority.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace vostrand::recorders {

namespace {

#if defined(Q_OS_LINUX)
// Enough that a waking window thread takes the core from a worker at once; other programs
// still leave the workers most of their share.
constexpr int kNiceness = 5;
#endif

} // namespace

void BackgroundPriority::lowerCurrentThread()
{
#if defined(Q_OS_LINUX)
    // On Linux a thread's nice value is its own: PRIO_PROCESS with a thread id names the thread.
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (current < kNiceness)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNiceness);
#elif defined(Q_OS_WIN)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#endif
}

} // namespace vostrand::recorders
