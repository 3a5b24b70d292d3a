/*
 * Shows a read-only summary of one sensor and its device in an information box. `run` fills a
 * `SummaryContext` from the snapshot and the dialog context. `databaseCurrent` is set only when
 * the database is on and adding current values is enabled. It never changes the tables and returns
 * false in every case.
 */
#include "devices/ui/sensor_properties_dialog.h"

#include "core/lang.h"
#include "core/ui/message_asker.h"
#include "devices/sensor_properties.h"

namespace vostrand::devices::ui {

bool SensorPropertiesDialog::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                                 const core::Lang& lang, int sensorIndex,
                                 const acquisition::ui::DialogContext& context)
{
    const std::optional<acquisition::ui::SensorView> view =
        acquisition::ui::sensorView(acquisition, sensorIndex);
    if (!view)
        return false;
    const core::Settings& settings = view->snapshot->settings;
    SummaryContext summary;
    // Any polling state other than Stopped counts as polling.
    summary.polling = view->snapshot->state != acquisition::PollingState::Stopped;
    summary.databaseCurrent = settings.databaseOn() && settings.databaseAddCurrent();
    summary.regional = context.regional;
    context.asker->inform(parent, QStringLiteral("VostrandNet"),
                          SensorProperties::summary(lang, *view->sensor, view->device, summary));
    return false;
}

} // namespace vostrand::devices::ui
