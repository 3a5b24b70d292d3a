/*
 * Evaluates one formula channel over the station's sensor table. The binding is built with the
 * station's math constants at the first formula after beginPass(), so those constants stay fixed
 * for the rest of that pass.
 */
#include "acquisition/formula_channels.h"

namespace vostrand::acquisition {

FormulaChannels::FormulaChannels(QChar decimalSeparator)
    : m_decimalSeparator(decimalSeparator)
{}

float FormulaChannels::signalValue(const core::Station& station, int sensorIndex,
                                   bool firstPassOfRun)
{
    if (!m_binding)
        m_binding.emplace(station.mathConstants(), m_decimalSeparator);
    const auto later = firstPassOfRun ? FormulaBinding::LaterSensors::NotReadYet
                                      : FormulaBinding::LaterSensors::PreviousPass;
    return m_binding->signalValue(station.sensors().records(), sensorIndex, later);
}

} // namespace vostrand::acquisition
