#pragma once

#include "panel/program_step.h"

#include <vector>

#include <QString>

namespace vostrand::panel {

// The program the editor works on: at most 20 steps, the step shown in the editor fields, a
// modified flag and the name it is saved under. A plain value: the window, the program file
// and the transfer jobs all pass it around by copy.
class SetpointProgram
{
public:
    static constexpr int kMaxSteps = 20;
    // A first step ramps from 20.0 °C.
    static constexpr qint16 kStartSetpoint = 200;
    // A constant-power step read from a device is taken to last this long.
    static constexpr float kReadPowerMinutes = 3000.0f;

    const std::vector<ProgramStep>& steps() const { return m_steps; }
    int stepCount() const { return static_cast<int>(m_steps.size()); }
    bool isEmpty() const { return m_steps.empty(); }
    const ProgramStep& step(int index) const { return m_steps.at(static_cast<std::size_t>(index)); }
    // −1 while the program has no steps.
    int currentIndex() const { return m_current; }
    bool modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // The default name for Save: the last opened file without its folder, or the new name.
    const QString& fileName() const { return m_fileName; }
    void setFileName(QString name) { m_fileName = std::move(name); }

    // No steps at all, as the panel opens and before a program is read from a device.
    void clear();
    // New: one stop step, the name given ("Новая"), not modified.
    void makeNew(const QString& name);
    // Open and read: these steps (the first 20), the last one current, not modified. The
    // durations and start times stay as given.
    void assign(std::vector<ProgramStep> steps, const QString& fileName);

    bool select(int index);
    // Insert key: a copy of `fields` right after the current step; the current step stays.
    // False when the program already has 20 steps.
    bool addAfterCurrent(const ProgramStep& fields);
    // Delete key: the current step goes and the next one takes its place; the last step
    // goes only while another remains. False when nothing was deleted.
    bool deleteCurrent();
    // An edit of the current step; durations follow. False while there is no step.
    bool replaceCurrent(const ProgramStep& step);

    // The setpoint a step starts from: the previous step's, whatever it does, or 20.0 °C.
    qint16 previousSetpoint(int index) const;
    // Minutes a step lasts: a ramp |ΔSP| × 60 / rate (infinite at rate 0), a hold its
    // minutes, jump and stop none; a constant-power step keeps `current`.
    static float durationOf(const ProgramStep& step, qint16 previousSp, float current);
    // Every step's start: the previous start plus the previous duration.
    void recomputeStartTimes();

    bool operator==(const SetpointProgram&) const = default;

private:
    // After any change of the steps: each step's duration from its own and the previous
    // step's fields, so that a step after an edited, added or deleted one is not left with
    // the duration of its old neighbour.
    void recomputeDurations();

    std::vector<ProgramStep> m_steps;
    int m_current = -1;
    bool m_modified = false;
    QString m_fileName;
};

} // namespace vostrand::panel
