/*
 * Keeps a job's steps in order and advances them one call at a time. runNextStep runs the step at
 * m_next, moves the index on, emits progress and finishes with an outcome once the steps run out,
 * a plain step returns false, or an abort is seen. runAlone drives the same method in a loop,
 * sleeping out any hold a step set.
 */
#include "comm/bus_job.h"

#include <thread>

namespace vostrand::comm {

BusJob::BusJob(Kind kind, QString name)
    : m_kind(kind)
    , m_name(std::move(name))
{}

void BusJob::addStep(Step step)
{
    m_steps.push_back({std::move(step), false});
}

void BusJob::addLoop(Step step)
{
    m_steps.push_back({std::move(step), true});
}

void BusJob::runAlone(Bus& bus)
{
    while (runNextStep(bus)) {
        // A hold set by the step just run is slept through here, then cleared so the next step
        // starts unheld.
        if (m_heldUntil)
            std::this_thread::sleep_until(*m_heldUntil);
        endHold();
    }
}

bool BusJob::runNextStep(Bus& bus)
{
    if (m_finished)
        return false;
    if (abortRequested()) {
        finish(Outcome::Aborted);
        return false;
    }
    if (m_next >= m_steps.size()) {
        finish(Outcome::Completed);
        return false;
    }
    Entry& entry = m_steps[m_next];
    const bool goOn = entry.step(bus);
    // A loop step keeps its index while it returns true, so progress repeats the same count until
    // it lets go.
    if (entry.loop) {
        if (!goOn)
            ++m_next;
        emit progress(static_cast<int>(m_next), stepCount());
        if (m_next >= m_steps.size()) {
            finish(Outcome::Completed);
            return false;
        }
        return true;
    }
    ++m_next;
    emit progress(static_cast<int>(m_next), stepCount());
    // A plain step returning false still counts as run in progress, but ends the job as Stopped.
    if (!goOn) {
        finish(Outcome::Stopped);
        return false;
    }
    if (m_next >= m_steps.size()) {
        finish(Outcome::Completed);
        return false;
    }
    return true;
}

void BusJob::finish(Outcome outcome)
{
    m_finished = true;
    emit finished(outcome);
}

} // namespace vostrand::comm
