/*
 * Helpers for dialogs that edit the station: saving the configuration, warning when a save fails,
 * running an edit on the acquisition side and saving after it, and finding one sensor in the last
 * snapshot.
 */
#include "acquisition/ui/dialog_context.h"

#include "core/config_store.h"
#include "core/lang.h"
#include "core/ui/message_asker.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

namespace vostrand::acquisition::ui {

core::FileResult saveConfiguration(const core::Station& station, const QString& configFile,
                                   bool settings)
{
    // With no configuration file there is nothing to save, and that counts as success.
    if (configFile.isEmpty())
        return core::FileResult::success(QString());
    const core::ConfigStore store(configFile);
    core::FileResult saved = store.saveDevicesAndSensors(station);
    // Settings are saved only when asked and only after devices and sensors saved; the first
    // failure becomes the result.
    if (saved.ok && settings)
        saved = store.saveSettings(station);
    return saved;
}

void reportSaveFailure(QWidget* parent, const core::Lang& lang, core::ui::MessageAsker& asker,
                       const core::FileResult& saved)
{
    if (saved.ok)
        return;
    asker.inform(parent, lang.text(u"Warning"),
                 QDir::toNativeSeparators(saved.fileName) + QStringLiteral(": ") + saved.error,
                 QMessageBox::Warning);
}

void postTableEdit(acquisition::AcquisitionThread& acquisition, QWidget* parent,
                   const core::Lang& lang, const DialogContext& context,
                   std::function<bool(core::Station&)> edit)
{
    // Without a parent widget, the reply goes to the application object.
    QObject* receiver = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    core::ui::MessageAsker* asker = context.asker;
    queryStation<core::FileResult>(
        acquisition, receiver,
        [edit = std::move(edit), configFile = context.configFile](core::Station& station,
                                                                  comm::Bus&) {
            // An edit that returns false changed nothing, so no save follows and success is
            // reported.
            if (!edit(station))
                return core::FileResult::success(QString());
            return saveConfiguration(station, configFile);
        },
        [parent, &lang, asker](const core::FileResult& saved) {
            reportSaveFailure(parent, lang, *asker, saved);
        });
}

std::optional<SensorView> sensorView(const acquisition::AcquisitionThread& acquisition, int index)
{
    SensorView view;
    view.snapshot = acquisition.lastSnapshot();
    // No snapshot yet, or an index outside it, gives no view.
    if (!view.snapshot || !view.snapshot->sensors.isValidIndex(index))
        return std::nullopt;
    view.sensor = &view.snapshot->sensors.at(index);
    if (const auto owner = view.snapshot->sensors.ownerOf(index, view.snapshot->devices))
        view.device = &view.snapshot->devices.at(*owner);
    return view;
}

} // namespace vostrand::acquisition::ui
