#pragma once

#include "recorders/recorder_station.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace vostrand::acquisition {
class AcquisitionThread;
}

namespace vostrand::recorders {

// The recorder windows' station: edits are posted to the acquisition thread and the data-line
// list is copied there between passes; answers come back on the application's thread, and
// only while `context` (the window that asked) still exists.
class AcquisitionRecorderStation : public RecorderStation
{
public:
    // `configFile`: where the device list is stored after a rename; empty: not stored (the
    // program stores it at close anyway).
    AcquisitionRecorderStation(acquisition::AcquisitionThread& acquisition, QObject* context,
                               QString configFile);

    void readDataLines(LinesReady ready) override;
    void renameSensor(const QString& address, const QString& name) override;
    void setTimeAxisHours(int hours) override;
    void setSetting(core::SettingKey key, const QVariant& value) override;
    // The file is written on the acquisition thread with the list as it is there.
    void writeWithDataLines(LinesWrite write, WriteDone done) override;

private:
    acquisition::AcquisitionThread& m_acquisition;
    QPointer<QObject> m_context;
    QString m_configFile;
};

} // namespace vostrand::recorders
