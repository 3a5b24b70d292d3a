/*
 * Keeps an editable list of program steps and the index of the current step. Each edit (add,
 * delete, replace) marks the program as modified and works out every step's duration again from
 * its own fields and the previous step's setpoint. Start times are a separate pass, run only when
 * recomputeStartTimes() is called. clear(), makeNew() and assign() reset the modified flag;
 * assign() keeps the durations it is given.
 */
#include "panel/setpoint_program.h"

#include <cmath>
#include <limits>

namespace vostrand::panel {

void SetpointProgram::clear()
{
    m_steps.clear();
    m_current = -1;
    m_modified = false;
}

void SetpointProgram::makeNew(const QString& name)
{
    m_steps.assign(1, ProgramStep{});
    m_current = 0;
    m_modified = false;
    m_fileName = name;
}

void SetpointProgram::assign(std::vector<ProgramStep> steps, const QString& fileName)
{
    // Steps past the twentieth are dropped.
    if (steps.size() > static_cast<std::size_t>(kMaxSteps))
        steps.resize(kMaxSteps);
    m_steps = std::move(steps);
    // An empty list leaves the current index at −1.
    m_current = stepCount() - 1;
    m_modified = false;
    m_fileName = fileName;
}

bool SetpointProgram::select(int index)
{
    if (index < 0 || index >= stepCount())
        return false;
    m_current = index;
    return true;
}

bool SetpointProgram::addAfterCurrent(const ProgramStep& fields)
{
    if (stepCount() >= kMaxSteps)
        return false;
    // With no current step (−1) the new step goes in at position 0 and becomes current.
    m_steps.insert(m_steps.begin() + (m_current + 1), fields);
    if (m_current < 0)
        m_current = 0;
    m_modified = true;
    recomputeDurations();
    return true;
}

bool SetpointProgram::deleteCurrent()
{
    if (m_current < 0)
        return false;
    // After deleting the last step the step before it becomes current. After deleting any other
    // step the index stays the same and so names the following step: with 3 steps and step 0
    // current, the old step 1 becomes step 0.
    const bool last = m_current == stepCount() - 1;
    // A program that has only one step keeps it.
    if (last && stepCount() < 2)
        return false;
    m_steps.erase(m_steps.begin() + m_current);
    if (last)
        m_current = stepCount() - 1;
    m_modified = true;
    recomputeDurations();
    return true;
}

bool SetpointProgram::replaceCurrent(const ProgramStep& step)
{
    if (m_current < 0)
        return false;
    m_steps[static_cast<std::size_t>(m_current)] = step;
    m_modified = true;
    recomputeDurations();
    return true;
}

qint16 SetpointProgram::previousSetpoint(int index) const
{
    // Step 0 starts from kStartSetpoint, 200, which is 20.0 °C in tenths.
    return index <= 0 ? kStartSetpoint : step(index - 1).sp;
}

float SetpointProgram::durationOf(const ProgramStep& step, qint16 previousSp, float current)
{
    if (step.isRamp()) {
        if (step.ti_v_n_pw == 0)
            return std::numeric_limits<float>::infinity();
        // Setpoint and rate are both in tenths, so for a ramp from 200 to 1000 at a rate of 400:
        // 800 × 60 / 400 = 120 minutes. fabs makes a falling ramp last just as long.
        const double minutes =
            (double(step.sp) - double(previousSp)) * 60.0 / double(step.ti_v_n_pw);
        return static_cast<float>(std::fabs(minutes));
    }
    switch (step.action()) {
    case StepAction::Hold:
        return static_cast<float>(step.ti_v_n_pw);
    case StepAction::ConstantPower:
        // Constant power has no duration formula, so the duration it had is kept.
        return current;
    default:
        return 0.0f;
    }
}

void SetpointProgram::recomputeDurations()
{
    for (int index = 0; index < stepCount(); ++index) {
        ProgramStep& step = m_steps[static_cast<std::size_t>(index)];
        step.tim = durationOf(step, previousSetpoint(index), step.tim);
    }
}

void SetpointProgram::recomputeStartTimes()
{
    float start = 0.0f;
    for (ProgramStep& step : m_steps) {
        // Each start is the sum of the durations before it: durations of 120 and 30 give starts of
        // 0, 120 and 150.
        step.t0 = start;
        start += step.tim;
    }
}

} // namespace vostrand::panel
