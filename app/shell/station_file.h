#pragma once

#include "core/config_location.h"
#include "core/helper_library.h"
#include "core/station.h"
#include "core/text_codec.h"

#include <memory>

#include <QTextStream>

namespace vostrand::shell {

// The configuration a console verb works on: loaded whole from its file, saved whole back.
class StationFile
{
public:
    // Settings first: devices without a stored port take the stored serial port. What the
    // file held that could not be taken is told on `err`.
    static std::unique_ptr<core::Station> load(const core::ConfigLocation& location,
                                               QTextStream& err);
    // Devices, sensors, the search parameters and the settings.
    static core::FileResult save(const core::ConfigLocation& location,
                                 const core::Station& station);
    // The helper library, for Modbus TCP frames: from the configured install folder or
    // beside the program.
    static std::unique_ptr<core::HelperLibrary> helperLibrary(const core::ConfigLocation& location);
};

} // namespace vostrand::shell
