/*
 * Checks how chooseDataSource treats the local TCP server switch: choosing Devices leaves a
 * switched-on server on, choosing Server turns it off, and choosing None sets the source.
 */
#include "network/data_source_choice.h"

#include <gtest/gtest.h>

namespace vostrand::network {
namespace {

using core::DataSource;

TEST(DataSourceChoice, choosingTheServerSwitchesTheLocalServerOff)
{
    core::Settings settings{QString()};
    settings.set(core::SettingKey::ServerOn, true);
    chooseDataSource(settings, DataSource::Devices);
    EXPECT_EQ(settings.dataSource(), DataSource::Devices);
    EXPECT_TRUE(settings.tcpServerOn());

    chooseDataSource(settings, DataSource::Server);
    EXPECT_EQ(settings.dataSource(), DataSource::Server);
    EXPECT_FALSE(settings.tcpServerOn());

    chooseDataSource(settings, DataSource::None);
    EXPECT_EQ(settings.dataSource(), DataSource::None);
}

} // namespace
} // namespace vostrand::network
