#pragma once

#include "core/config_location.h"

#include <QString>
#include <QTextStream>

namespace vostrand::shell {

// `--add-device URI` and `--delete-device ADDRESS`: change the device list of the
// configuration without windows and save it. Each returns the exit status.
class DeviceVerbs
{
public:
    // Identifies the device at URI (serial:..., tcp:..., math:...) and adds it.
    static int add(const QString& uri, const core::ConfigLocation& location, QTextStream& out,
                   QTextStream& err);
    // Deletes the device at the decimal ADDRESS with its sensors.
    static int remove(const QString& address, const core::ConfigLocation& location,
                      QTextStream& out, QTextStream& err);
};

} // namespace vostrand::shell
