#pragma once

#include "core/settings.h"

namespace vostrand::network {

// Stores the choice (`RS_or_TCP`); choosing the server switches the local server off
// (`CheckBox33`), since a copy reading from a server does not serve itself.
void chooseDataSource(core::Settings& settings, core::DataSource source);

} // namespace vostrand::network
