#include "acquisition/ui/job_runner.h"

#include "acquisition/acquisition_thread.h"
#include "core/command_queue.h"

#include <utility>

#include <QPointer>

namespace vostrand::acquisition::ui {

JobRunner::JobRunner(AcquisitionThread& acquisition, QObject* window)
    : QObject(window)
    , m_acquisition(acquisition)
{}

JobRunner::~JobRunner()
{
    // What the job still reports goes to this object, which the relays drop once it is gone.
    stop();
}

bool JobRunner::start(std::shared_ptr<comm::BusJob> job, Finished finished, Stop stopper)
{
    if (!job || busy())
        return false;
    m_job = std::move(job);
    m_finished = std::move(finished);
    m_stop = std::move(stopper);
    m_stopping = false;
    comm::BusJob* running = m_job.get();
    core::relay(running, &comm::BusJob::progress, this, [this, running](int done, int total) {
        if (m_job.get() == running)
            emit progress(done, total);
    });
    core::relay(running, &comm::BusJob::finished, this,
                [this, running](comm::BusJob::Outcome outcome) { ended(running, outcome); });
    emit busyChanged(true);
    m_acquisition.submit(m_job);
    return true;
}

void JobRunner::stop()
{
    if (!m_job || m_stopping)
        return;
    m_stopping = true;
    if (m_stop)
        m_stop();
    else
        m_job->abort();
}

void JobRunner::ended(const comm::BusJob* job, comm::BusJob::Outcome outcome)
{
    if (m_job.get() != job)
        return;
    const Finished done = std::exchange(m_finished, {});
    m_job.reset();
    m_stop = {};
    m_stopping = false;
    // `done` may close the window, and this runner with it, or start the next job.
    const QPointer<JobRunner> alive(this);
    if (done)
        done(outcome);
    if (alive && !busy())
        emit busyChanged(false);
}

} // namespace vostrand::acquisition::ui
