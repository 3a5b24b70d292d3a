#pragma once

#include "core/regional_format.h"
#include "core/text_codec.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace vostrand::acquisition {
class AcquisitionThread;
}

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::shell::ui {

// The menu commands that write or read the configuration's text files in the data folder:
// the sensor names ("NSensorsName.txt", saved and restored) and the settings dump
// ("Info_VostrandNet.txt"). Each asks first; the work runs on the acquisition thread, which
// owns the tables, and the outcome comes back as a notice or a signal.
class ConfigFileCommands : public QObject
{
    Q_OBJECT

public:
    // `configFile`: where the devices and sensors are saved after a restore; empty: not saved.
    ConfigFileCommands(acquisition::AcquisitionThread& acquisition, const core::Lang& lang,
                       core::ui::MessageAsker& asker, QString configFile,
                       core::RegionalFormat regional, QWidget* parent);

    void saveSensorNames();
    void restoreSensorNames();
    void dumpSettings();

signals:
    // After a command ran (not after a "No"): `result` tells the file written or read.
    void finished(const vostrand::core::FileResult& result);
    // The sensors took the stored names and the configuration was saved.
    void namesRestored(int renamed);

private:
    bool confirmed(const QString& question);
    void reportFailure(const core::FileResult& result);

    acquisition::AcquisitionThread& m_acquisition;
    const core::Lang& m_lang;
    core::ui::MessageAsker& m_asker;
    QString m_configFile;
    core::RegionalFormat m_regional;
    QPointer<QWidget> m_parent;
};

} // namespace vostrand::shell::ui
