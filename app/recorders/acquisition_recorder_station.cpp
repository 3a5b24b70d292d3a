/*
 * Carries the recorder windows' requests to the acquisition thread. Edits run there as posted
 * jobs, and reads of the data-line list run there as well. Results go back through deliverTo to
 * the window that asked, which a QPointer tracks so a closed window gets no answer.
 */
#include "recorders/acquisition_recorder_station.h"

#include "acquisition/acquisition_thread.h"
#include "core/command_queue.h"
#include "core/config_store.h"
#include "core/sensor_address.h"
#include "core/station.h"

namespace vostrand::recorders {

AcquisitionRecorderStation::AcquisitionRecorderStation(acquisition::AcquisitionThread& acquisition,
                                                       QObject* context, QString configFile)
    : m_acquisition(acquisition)
    , m_context(context)
    , m_configFile(std::move(configFile))
{}

void AcquisitionRecorderStation::readDataLines(LinesReady ready)
{
    // With the window gone nobody would take the lines, so nothing is asked of the acquisition
    // thread.
    if (!m_context)
        return;
    auto deliver = core::deliverTo<std::shared_ptr<const DataLines>>(m_context, std::move(ready));
    // The lines arrive on the acquisition thread and are wrapped in one shared read-only list
    // before crossing back.
    m_acquisition.readDataLines([deliver](std::vector<QByteArray> lines) {
        deliver(std::make_shared<const DataLines>(std::move(lines)));
    });
}

void AcquisitionRecorderStation::renameSensor(const QString& address, const QString& name)
{
    const QString file = m_configFile;
    m_acquisition.post([address, name, file](core::Station& station, comm::Bus&) {
        core::SensorTable& sensors = station.sensors();
        for (int i = 0; i < sensors.SensCount(); ++i) {
            // Every sensor whose address text matches is renamed, so duplicates all take the name.
            if (core::SensorAddress::textOf(sensors.at(i)) == address)
                sensors.setName(i, name);
        }
        // A failed store is reported when the program stores the list at close.
        if (!file.isEmpty())
            core::ConfigStore(file).saveDevicesAndSensors(station);
    });
}

void AcquisitionRecorderStation::setTimeAxisHours(int hours)
{
    m_acquisition.post([hours](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::TimeAxisHours, hours);
    });
}

void AcquisitionRecorderStation::setSetting(core::SettingKey key, const QVariant& value)
{
    m_acquisition.post(
        [key, value](core::Station& station, comm::Bus&) { station.settings().set(key, value); });
}

void AcquisitionRecorderStation::writeWithDataLines(LinesWrite write, WriteDone done)
{
    // The write happens whatever becomes of the window; only the answer needs it.
    std::function<void(core::FileResult)> deliver;
    // Without a window or callback no answer is sent, yet the write below still runs.
    if (m_context && done)
        deliver = core::deliverTo<core::FileResult>(
            m_context, [done = std::move(done)](core::FileResult result) { done(result); });
    m_acquisition.readDataLines(
        [deliver = std::move(deliver), write = std::move(write)](std::vector<QByteArray> lines) {
            core::FileResult result = write(lines);
            if (deliver)
                deliver(std::move(result));
        });
}

} // namespace vostrand::recorders
