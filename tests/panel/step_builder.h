// Program steps for the panel's tests, by what a step does.
#pragma once

#include "panel/program_step.h"

namespace vostrand::panel::testing {

inline ProgramStep make(StepAction action, int second, int sp, int nextif = 0)
{
    ProgramStep step;
    step.ty = quint16(action);
    step.ti_v_n_pw = static_cast<quint16>(second);
    step.sp = static_cast<qint16>(sp);
    step.nextif = static_cast<qint16>(nextif);
    return step;
}

} // namespace vostrand::panel::testing
