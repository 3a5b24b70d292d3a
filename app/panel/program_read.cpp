/*
 * Reads one program from the device's program window, one request per call of step(). Each call
 * first checks for a window, an abort request and a ready port, and any of these can end the read.
 * The call then carries out the current phase: select the program, select a step index, read the
 * step's fields, and for later channels read the channel's copies. finish() works out durations
 * and start times, fills the result and sets the finished flag, after which step() returns false.
 * makeJob and run both drive this same step().
 */
#include "panel/program_read.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "panel/program_transfer_plan.h"

#include <cmath>
#include <limits>

namespace vostrand::panel {

ProgramRead::ProgramRead(ProgramReadRequest request)
    : m_request(std::move(request))
    , m_link(m_request.device)
{
    m_result.title = ProgramTransferPlan(m_request.texts).readTitle(m_request.number);
}

std::shared_ptr<comm::BusJob> ProgramRead::makeJob(std::shared_ptr<ProgramRead> self)
{
    auto job =
        std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QStringLiteral("program read"));
    // The lambda holds `self`, so the read stays alive as long as the job keeps the loop.
    job->addLoop([self](comm::Bus& bus) { return self->step(bus); });
    return job;
}

const ProgramReadResult& ProgramRead::run(comm::Bus& bus)
{
    while (step(bus)) {
    }
    return m_result;
}

int ProgramRead::stepsPerProgram() const
{
    return ProgramTransferPlan::stepsPerProgram(m_request.device);
}

bool ProgramRead::step(comm::Bus& bus)
{
    // Checked first, so a call after the end sends nothing and changes nothing.
    if (m_finished.load())
        return false;
    if (!ProgramTransferPlan::hasProgramWindow(m_request.device)) {
        // When readRefusal gives no text, an empty message is still appended.
        m_result.messages << ProgramTransferPlan(m_request.texts)
                                 .readRefusal(m_request.device)
                                 .value_or(QString());
        finish(ProgramReadEnd::NoWindow);
        return false;
    }
    if (m_abort.load()) {
        finish(ProgramReadEnd::Aborted);
        return false;
    }
    if (!m_link.portReady(bus)) {
        m_result.messages << m_request.texts.text(u"PrgNoLink");
        finish(ProgramReadEnd::PortUnavailable);
        return false;
    }
    switch (m_phase) {
    case Phase::SelectProgram:
        selectProgram(bus);
        break;
    case Phase::SelectStep:
        selectStep(bus);
        break;
    case Phase::ReadStep:
        readStep(bus);
        break;
    case Phase::ReadChannelFields:
        readChannelFields(bus);
        break;
    }
    // Updated after every request, so the count is current while the read runs.
    m_result.exchanges = m_link.exchanges();
    return !m_finished.load();
}

// Ends the read with the matching end on no reply or an exception and returns true. Any other
// reply lets the caller go on to its next phase.
bool ProgramRead::failed(WindowReply reply)
{
    if (reply == WindowReply::None) {
        m_result.messages << m_request.texts.text(u"PrgNoLink");
        finish(ProgramReadEnd::NoReply);
        return true;
    }
    if (reply == WindowReply::Exception) {
        m_result.messages << m_request.texts.text(u"PrgException");
        finish(ProgramReadEnd::Exception);
        return true;
    }
    return false;
}

void ProgramRead::selectProgram(comm::Bus& bus)
{
    // The programs tab writes the number the channel's status gave, the editor the user's
    // number less one.
    const int number = m_request.runningProgram ? m_request.number : m_request.number - 1;
    // Sent as one 16-bit value: program 1 typed in the editor writes 0.
    if (failed(m_link.write(bus, ProgramWindowLink::kProgram, 0, static_cast<quint16>(number))))
        return;
    m_phase = Phase::SelectStep;
}

void ProgramRead::selectStep(comm::Bus& bus)
{
    const WindowReply reply =
        m_link.write(bus, ProgramWindowLink::kStep, 0, static_cast<quint16>(m_index));
    // The step index is appended before failed() adds its own text. The messages then read as the
    // step message with its index, followed by the end's text, and the refused step is never kept.
    if (reply == WindowReply::Exception)
        m_result.messages << m_request.texts.text(u"PrgStepBit") + QString::number(m_index);
    if (failed(reply))
        return;
    m_phase = Phase::ReadStep;
}

void ProgramRead::readStep(comm::Bus& bus)
{
    const bool running = m_request.runningProgram;
    // A running program needs the type, rate and setpoint only; a channel after the first
    // has its own rate and setpoint in its copies.
    const int count = !running ? ProgramWindowLink::kFields : m_request.channel == 0 ? 3 : 1;
    // Example counts: an editor read asks for kFields values, channel 0 of a running program for
    // 3, and any later channel for 1.
    const WindowRead read = m_link.read(bus, ProgramWindowLink::kType, 0, count);
    if (failed(read.reply))
        return;
    ProgramStep step;
    step.ty = read.values[0];
    if (count >= 3) {
        step.ti_v_n_pw = read.values[1];
        step.sp = static_cast<qint16>(read.values[2]);
    }
    if (count == ProgramWindowLink::kFields) {
        step.nextif = static_cast<qint16>(read.values[3]);
        step.localpid = static_cast<qint16>(read.values[4]);
        step.kp = static_cast<qint16>(read.values[5]);
        step.ki = static_cast<qint16>(read.values[6]);
        step.kd = static_cast<qint16>(read.values[7]);
        step.kpw = static_cast<qint16>(read.values[8]);
    }
    // With one value only the type is known. The step is parked on m_steps, and readChannelFields
    // pops it back to complete it.
    if (count == 1) {
        m_steps.push_back(step);
        m_phase = Phase::ReadChannelFields;
        return;
    }
    stepRead(step);
}

void ProgramRead::readChannelFields(comm::Bus& bus)
{
    ProgramStep step = m_steps.back();
    m_steps.pop_back();
    // Reads rate then setpoint, with the channel passed where the other requests pass 0. If the
    // read fails, the parked step has already been popped and is not kept.
    const WindowRead read = m_link.read(bus, 3, m_request.channel, 2);
    if (failed(read.reply))
        return;
    step.ti_v_n_pw = read.values[0];
    step.sp = static_cast<qint16>(read.values[1]);
    stepRead(step);
}

void ProgramRead::stepRead(ProgramStep step)
{
    m_steps.push_back(step);
    ++m_index;
    // A jump or stop step is kept as the last step. The read also ends once m_index reaches the
    // number of steps a program holds.
    if (step.endsProgram() || m_index >= stepsPerProgram()) {
        finish(ProgramReadEnd::Completed);
        return;
    }
    m_phase = Phase::SelectStep;
}

void ProgramRead::computeTimes()
{
    // Each t0 is the sum of the durations before it. An infinite duration makes every later start
    // infinite.
    float start = 0.0f;
    for (std::size_t index = 0; index < m_steps.size(); ++index) {
        ProgramStep& step = m_steps[index];
        const qint16 previous =
            index == 0 ? SetpointProgram::kStartSetpoint : m_steps[index - 1].sp;
        if (!m_request.runningProgram) {
            // Editor reads time each step from the previous setpoint, or kStartSetpoint for the
            // first. A constant-power step is given the fixed kReadPowerMinutes.
            step.tim = step.action() == StepAction::ConstantPower
                           ? SetpointProgram::kReadPowerMinutes
                           : SetpointProgram::durationOf(step, previous, 0.0f);
        } else {
            // The programs tab's arithmetic: constant power counts as a ramp, the first
            // step starts from the channel's temperature.
            const double from =
                index == 0 ? m_request.temperature.value_or(20.0) * 10.0 : double(previous);
            if (step.isRamp() || step.action() == StepAction::ConstantPower)
                step.tim = step.ti_v_n_pw == 0
                               ? std::numeric_limits<float>::infinity()
                               : static_cast<float>(std::fabs(double(step.sp) - from) * 60.0 /
                                                    double(step.ti_v_n_pw));
            else
                step.tim = step.action() == StepAction::Hold ? float(step.ti_v_n_pw) : 0.0f;
        }
        step.t0 = start;
        start += step.tim;
    }
}

void ProgramRead::finish(ProgramReadEnd end)
{
    // With no window nothing was read, so there are no times to compute.
    if (end != ProgramReadEnd::NoWindow)
        computeTimes();
    m_result.end = end;
    // Assigned on every end, so a failed read still carries the steps read so far.
    m_result.program.assign(m_steps, m_result.title);
    m_result.exchanges = m_link.exchanges();
    // Stored last, so a thread that sees the flag set also sees the filled result.
    m_finished.store(true);
}

} // namespace vostrand::panel
