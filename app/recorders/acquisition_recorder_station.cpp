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
    if (!m_context)
        return;
    auto deliver = core::deliverTo<std::shared_ptr<const DataLines>>(m_context, std::move(ready));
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
    QPointer<QObject> context = m_context;
    m_acquisition.readDataLines(
        [context, write = std::move(write), done = std::move(done)](std::vector<QByteArray> lines) {
            const core::FileResult result = write(lines);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [context, done, result] {
                    if (context && done)
                        done(result);
                },
                Qt::QueuedConnection);
        });
}

} // namespace vostrand::recorders
