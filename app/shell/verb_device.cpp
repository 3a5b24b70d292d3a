/*
 * Resolves a verb's decimal address text to a device record in the station loaded from the
 * configuration, and writes the reason to `err` when it cannot.
 */
#include "shell/verb_device.h"

#include "devices/device_table_edits.h"
#include "devices/device_uri.h"
#include "shell/program_setup.h"

namespace vostrand::shell {

VerbDevice VerbDevice::find(const QString& addressText, const core::ConfigLocation& location,
                            QTextStream& err)
{
    VerbDevice found;
    QString error;
    const auto address = devices::DeviceUri::parseAddress(addressText, &error);
    // A malformed address returns before any station is loaded, so both `station` and `device`
    // stay empty.
    if (!address) {
        err << "vostrandnet: " << error << Qt::endl;
        return found;
    }
    found.station = ProgramSetup::loadStation(location.iniFilePath(), err);
    const auto index = devices::DeviceTableEdits::findByAddress(found.station->devices(), *address);
    // An unknown address still returns the loaded station, but with `device` empty.
    if (!index) {
        err << "vostrandnet: no device at address " << *address << Qt::endl;
        return found;
    }
    found.device = found.station->devices().at(*index);
    return found;
}

} // namespace vostrand::shell
