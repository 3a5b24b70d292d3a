/*
 * Lets the user pick a sensor's service zone from a list and queues the change to the station
 * tables. The list starts on the row that `serviceZoneIndexOf` gives for the sensor's current
 * `Sluj`. The chosen row is mapped back to a zone value through `kServiceZones`, and
 * `postTableEdit` receives that zone with the sensor's row index and key.
 */
#include "devices/ui/service_zone_dialog.h"

#include "core/lang.h"
#include "core/station.h"
#include "devices/sensor_properties.h"
#include "devices/ui/choice_dialog.h"

namespace vostrand::devices::ui {

bool ServiceZoneDialog::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                            const core::Lang& lang, int sensorIndex,
                            const acquisition::ui::DialogContext& context)
{
    const std::optional<acquisition::ui::SensorView> view =
        acquisition::ui::sensorView(acquisition, sensorIndex);
    if (!view)
        return false;
    const std::optional<int> chosen = ChoiceDialog::choose(
        parent, lang, lang.text(u"Sluj"), SensorProperties::serviceZoneChoices(),
        SensorProperties::serviceZoneIndexOf(view->sensor->Sluj));
    // A cancelled choice, or a row past the end of `kServiceZones`, changes nothing and returns
    // false.
    if (!chosen || *chosen >= static_cast<int>(SensorProperties::kServiceZones.size()))
        return false;
    const qint16 zone = SensorProperties::kServiceZones[static_cast<std::size_t>(*chosen)];
    // The key is captured with the row index and both are passed to `setServiceZone` inside the
    // posted edit.
    const SensorKey key = SensorKey::of(*view->sensor);
    // Saved at once, so that a zone chosen just before a crash is not lost.
    acquisition::ui::postTableEdit(
        acquisition, parent, lang, context, [sensorIndex, key, zone](core::Station& station) {
            return SensorProperties::setServiceZone(station, sensorIndex, key, zone);
        });
    return true;
}

} // namespace vostrand::devices::ui
