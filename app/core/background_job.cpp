#include "core/background_job.h"

#include <mutex>

#include <QRunnable>
#include <QThreadPool>

namespace vostrand::core {
namespace {

std::mutex& handOverLock()
{
    static std::mutex lock;
    return lock;
}

class BackgroundJob : public QRunnable
{
public:
    explicit BackgroundJob(std::function<void()> job)
    {
        const std::lock_guard lock(handOverLock());
        m_job = std::move(job);
    }

    void run() override
    {
        std::function<void()> job;
        {
            const std::lock_guard lock(handOverLock());
            job.swap(m_job);
        }
        job();
    }

private:
    std::function<void()> m_job;
};

} // namespace

void startInBackground(std::function<void()> job)
{
    QThreadPool::globalInstance()->start(new BackgroundJob(std::move(job)));
}

} // namespace vostrand::core
