/*
 * Drives a RecorderFill one step at a time on a jthread. Each step's result is posted back to the
 * runner's thread, where a gap question is answered and the next step started, or the run ends
 * with finished or cancelled. A 50 ms timer reads the fill's counters meanwhile, and progress is
 * emitted only when the line number, rounded down to m_step, changes. Destroying the runner stops
 * and joins the current step's thread.
 */
#include "recorders/ui/fill_runner.h"

#include "core/command_queue.h"
#include "recorders/background_priority.h"

namespace vostrand::recorders::ui {

namespace {

constexpr int kProgressMs = 50;

} // namespace

FillRunner::FillRunner(std::unique_ptr<RecorderFill> fill, Ask ask, QObject* parent)
    : QObject(parent)
    , m_fill(std::move(fill))
    , m_ask(std::move(ask))
    , m_step(RecorderFill::progressStep(m_fill->totalLines()))
{
    m_progressTimer.setInterval(kProgressMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &FillRunner::showProgress);
}

FillRunner::~FillRunner()
{
    // Once stop is requested, a worker that returns from run skips the delivery, so no step
    // arrives for a runner that is gone.
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void FillRunner::start()
{
    m_progressTimer.start();
    runStep();
}

void FillRunner::runStep()
{
    // The previous step's thread has already posted its result; joining it frees m_worker for the
    // new thread.
    if (m_worker.joinable())
        m_worker.join();
    RecorderFill* fill = m_fill.get();
    // Back on the runner's thread; dropped if the runner is gone by then.
    auto done = core::deliverTo<RecorderFill::Step>(
        this, [this](RecorderFill::Step step) { stepDone(step); });
    m_worker = std::jthread([fill, done = std::move(done)](std::stop_token stop) {
        BackgroundPriority::lowerCurrentThread();
        RecorderFill::Step step = fill->run(stop);
        if (stop.stop_requested())
            return; // the runner is going away
        done(std::move(step));
    });
}

void FillRunner::stepDone(RecorderFill::Step step)
{
    if (m_worker.joinable())
        m_worker.join();
    switch (step) {
    case RecorderFill::Step::Question: {
        // With no asker or no question, the answer is No, but the fill still gets an answer before
        // the next step starts.
        const bool yes = m_ask && m_fill->question() && m_ask(*m_fill->question());
        m_fill->answer(yes);
        runStep();
        return;
    }
    case RecorderFill::Step::Finished:
        m_progressTimer.stop();
        // One last read after the timer stops, so the final line count reaches listeners if it
        // moved since the last tick.
        showProgress();
        emit finished();
        return;
    case RecorderFill::Step::Cancelled:
        m_progressTimer.stop();
        emit cancelled();
        return;
    }
}

void FillRunner::showProgress()
{
    const qint64 line = m_fill->linesDone() / m_step * m_step;
    if (line == m_shownLine)
        return;
    m_shownLine = line;
    emit progress(m_fill->workDone(), m_fill->workTotal(), line);
}

} // namespace vostrand::recorders::ui
