#pragma once

#include "comm/bus_job.h"

#include <functional>
#include <memory>

#include <QObject>

namespace vostrand::acquisition {
class AcquisitionThread;
}

namespace vostrand::acquisition::ui {

// Runs a window's Bus jobs, one at a time, and keeps what every such window needs of them:
// the busy state, the progress of the job's steps, "Прервать", and what happens when the
// window goes while a job runs. Made as a child of the window, it goes with the window: the
// running job is then stopped, and its end is never handed to the window.
//
// A question asked in the middle of a user action goes between two jobs (read, ask, write):
// a job's `finished` runs once it has ended and the runner is idle again, so it may ask and
// then start the next job. Nothing waits for the user while a job holds the line.
class JobRunner : public QObject
{
    Q_OBJECT

public:
    // On the runner's thread, once the job has ended; busy() is false by then.
    using Finished = std::function<void(comm::BusJob::Outcome outcome)>;
    // How the job is stopped; by default its abort(). Work that winds up by itself when
    // asked (an archive download saves what it has read) brings its own. It may run while
    // the window is being destroyed, so it must not touch the window.
    using Stop = std::function<void()>;

    JobRunner(AcquisitionThread& acquisition, QObject* window);
    // Stops a job still running; its end is not delivered.
    ~JobRunner() override;

    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    bool busy() const { return m_job != nullptr; }

    // Submits `job`; `finished` runs when it has ended. False, and nothing submitted, while
    // another job runs.
    bool start(std::shared_ptr<comm::BusJob> job, Finished finished, Stop stopper = {});
    // "Прервать": the exchange in flight ends, no further one starts, then `finished` runs.
    // Once per job; idle, it does nothing.
    void stop();

signals:
    void busyChanged(bool busy);
    // After each step of the running job: steps run so far, of all.
    void progress(int done, int total);

private:
    void ended(const comm::BusJob* job, comm::BusJob::Outcome outcome);

    AcquisitionThread& m_acquisition;
    std::shared_ptr<comm::BusJob> m_job;
    Finished m_finished;
    Stop m_stop;
    bool m_stopping = false;
};

} // namespace vostrand::acquisition::ui
