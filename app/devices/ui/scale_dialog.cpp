/*
 * Lets the user pick a scale for one sensor and posts the change to the tables. `run` reads the
 * sensor view and shows a `ChoiceDialog`. The choices are formatted with the regional decimal
 * separator, and the current `Mas` preselects one. The chosen index is mapped into `kScales`, and
 * `setScale` is posted through `postTableEdit`. It gets both the row index and the sensor's key
 * taken now.
 */
#include "devices/ui/scale_dialog.h"

#include "core/lang.h"
#include "core/station.h"
#include "devices/sensor_properties.h"
#include "devices/ui/choice_dialog.h"

namespace vostrand::devices::ui {

bool ScaleDialog::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                      const core::Lang& lang, int sensorIndex,
                      const acquisition::ui::DialogContext& context)
{
    const std::optional<acquisition::ui::SensorView> view =
        acquisition::ui::sensorView(acquisition, sensorIndex);
    if (!view)
        return false;
    const std::optional<int> chosen =
        ChoiceDialog::choose(parent, lang, lang.text(u"Scale"),
                             SensorProperties::scaleChoices(context.regional.decimalSeparator()),
                             SensorProperties::scaleIndexOf(view->sensor->Mas));
    // Cancel, or an index beyond `kScales`, changes nothing.
    if (!chosen || *chosen >= static_cast<int>(SensorProperties::kScales.size()))
        return false;
    const float mas = SensorProperties::kScales[static_cast<std::size_t>(*chosen)];
    // The key is taken from the sensor as shown and passed to `setScale` together with the row
    // index.
    const SensorKey key = SensorKey::of(*view->sensor);
    acquisition::ui::postTableEdit(
        acquisition, parent, lang, context, [sensorIndex, key, mas](core::Station& station) {
            return SensorProperties::setScale(station, sensorIndex, key, mas);
        });
    // True means the edit was posted, not that it has been applied.
    return true;
}

} // namespace vostrand::devices::ui
