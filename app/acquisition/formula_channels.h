#pragma once

#include "acquisition/formula_binding.h"
#include "core/station.h"

#include <optional>

#include <QChar>

namespace vostrand::acquisition {

// The formula channels of one pass: the math device's constants are bound once per pass
// (they may change between passes), then each formula is evaluated over the sensors as they
// stand when its turn comes.
class FormulaChannels
{
public:
    explicit FormulaChannels(QChar decimalSeparator);

    // A pass begins: the constants are taken again at the first formula.
    void beginPass() { m_binding.reset(); }
    // The signal value of the formula channel `sensorIndex`. Sensors before it already hold
    // this pass's values, those after it the last ones, or nothing read yet in the first pass
    // of a run.
    float signalValue(const core::Station& station, int sensorIndex, bool firstPassOfRun);

private:
    const QChar m_decimalSeparator;
    std::optional<FormulaBinding> m_binding;
};

} // namespace vostrand::acquisition
