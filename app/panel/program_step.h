#pragma once

#include <QtGlobal>

namespace vostrand::panel {

// What a step tells the controller to do with its setpoint; the value is the `ty` code the
// device and the program file hold, and the index of the action box.
enum class StepAction : quint16
{
    Ramp = 0,          // heat or cool at a rate
    Hold = 1,          // keep the setpoint for a time
    Jump = 2,          // go on with another program
    Stop = 3,          // end of the program
    ConstantPower = 4, // apply a fixed output power
    Heat = 5,          // heat only, at a rate
    Cool = 6,          // cool only, at a rate
};

inline constexpr int kActionCount = 7;

// When a step hands over to the next one (`nextif`).
enum class StepCondition : qint16
{
    ComputedReached = 0, // the computed setpoint has reached SP
    Manual = 1,
    MeasuredReached = 2, // the measured temperature has reached SP
};

// One step as the device, the editor and the program file hold it. Field names are the
// program file's keys; units are the device's (tenths of a degree, tenths of a degree per
// hour, minutes, percent).
struct ProgramStep
{
    quint16 ty = 3;
    quint16 ti_v_n_pw = 0; // rate, hold minutes, target program (from 0) or power by `ty`
    qint16 sp = 0;
    qint16 nextif = 0;
    qint16 localpid = 0; // 1: the step's own coefficients below
    qint16 kp = 0;
    qint16 ki = 0;
    qint16 kd = 0;
    qint16 kpw = 0;
    float t0 = 0.0f;  // start, minutes from the program start
    float tim = 0.0f; // duration, minutes

    StepAction action() const { return static_cast<StepAction>(ty); }
    bool isRamp() const
    {
        return ty == quint16(StepAction::Ramp) || ty == quint16(StepAction::Heat) ||
               ty == quint16(StepAction::Cool);
    }
    // A jump or a stop ends what a program draws and what is read of it.
    bool endsProgram() const
    {
        return ty == quint16(StepAction::Jump) || ty == quint16(StepAction::Stop);
    }

    bool operator==(const ProgramStep&) const = default;
};

} // namespace vostrand::panel
