/*
 * Asks for a sensor's new units in an input box that is prefilled with its current `Dimension`,
 * then posts the change as a table edit. The entered text goes through `unitsFromInput` first. The
 * result is captured with the sensor's row index and key into the edit applied to the station.
 */
#include "devices/ui/units_dialog.h"

#include "core/lang.h"
#include "core/station.h"
#include "devices/sensor_properties.h"

#include <QInputDialog>

namespace vostrand::devices::ui {

bool UnitsDialog::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                      const core::Lang& lang, int sensorIndex,
                      const acquisition::ui::DialogContext& context)
{
    const std::optional<acquisition::ui::SensorView> view =
        acquisition::ui::sensorView(acquisition, sensorIndex);
    if (!view)
        return false;
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("UnitsInput"));
    box.setWindowTitle(lang.text(u"Units"));
    box.setLabelText(lang.text(u"New_Units"));
    box.setTextValue(view->sensor->Dimension);
    box.setCancelButtonText(lang.text(u"CancelButton"));
    // Cancelling or closing the box leaves the tables as they are and returns false.
    if (box.exec() != QDialog::Accepted)
        return false;
    const QString units = SensorProperties::unitsFromInput(box.textValue());
    const SensorKey key = SensorKey::of(*view->sensor);
    acquisition::ui::postTableEdit(
        acquisition, parent, lang, context, [sensorIndex, key, units](core::Station& station) {
            return SensorProperties::setUnits(station, sensorIndex, key, units);
        });
    return true;
}

} // namespace vostrand::devices::ui
