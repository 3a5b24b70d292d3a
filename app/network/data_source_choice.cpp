/*
 * Stores the chosen data source; choosing the server also switches the local server setting off.
 */
#include "network/data_source_choice.h"

namespace vostrand::network {

void chooseDataSource(core::Settings& settings, core::DataSource source)
{
    settings.set(core::SettingKey::DataSource, static_cast<int>(source));
    if (source == core::DataSource::Server)
        settings.set(core::SettingKey::ServerOn, false);
}

} // namespace vostrand::network
