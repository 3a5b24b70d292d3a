/*
 * Checks how SimCommandLine turns device text and argument lists into configurations. Device text
 * is an address, a channel count, then comma-separated keys. Slash-separated values give one value
 * per channel and repeat the last one for the remaining channels. parse gathers devices,
 * listeners, faults and options into a setup, or leaves the setup empty and sets an error.
 */
#include "sim/instrument_model.h"
#include "sim/sim_command_line.h"

#include <gtest/gtest.h>

namespace vostrand::sim {
namespace {

TEST(SimCommandLine, deviceListsRepeatTheirLastValueAndRegtypeSetsTheConfigurationWord)
{
    QString error;
    // There are three channels. unit=3/8 gives 3, 8, 8, type=16/1 gives 16, 1, 1, sp=10/20 gives
    // the third channel 20, and decimals=2 applies to all.
    const std::optional<InstrumentConfig> device = SimCommandLine::parseDevice(
        QStringLiteral("5:3:model=Печь,unit=3/8,type=16/1,decimals=2,regtype=3,sp=10/20,"
                       "shape=ramp/sine,base=1/2/3,seed=9"),
        error);
    ASSERT_TRUE(device) << error.toStdString();
    EXPECT_EQ(device->address, 5);
    EXPECT_EQ(device->model, QStringLiteral("Печь"));
    ASSERT_EQ(device->channels.size(), 3u);
    EXPECT_EQ(device->channels[2].unitCode, 8);
    EXPECT_EQ(device->channels[0].dataType, 16);
    EXPECT_EQ(device->channels[2].dataType, 1);
    EXPECT_EQ(device->channels[1].decimals, 2);
    EXPECT_EQ(device->channels[2].setpoint, 20);
    EXPECT_EQ(device->channels[2].shape.kind(), ValueShape::Kind::Sine);
    EXPECT_EQ(device->channels[2].shape.base(), 3);
    EXPECT_EQ(device->seed, 9u);
    // regtype=3 is read back through InstrumentModel as regulator type 3.
    EXPECT_EQ(InstrumentModel(*device).regulatorType(), 3);
}

TEST(SimCommandLine, lumirexKindFollowsTheModelNameUnlessGiven)
{
    QString error;
    const struct
    {
        const char* text;
        int kind;
    } cases[] = {
        {"1:1:model=Lumirex ВИТ-2", 2},
        {"1:1:model=Lumirex ВТ-1", 1},
        {"1:1:model=Vostrand ВИТ", 0},
        {"1:1:model=Lumirex ВИТ-2,lumirex=1", 1},
    };
    // The model name picks the kind (2, 1 or 0 for these names). An explicit key overrides it: the
    // last case turns 2 into 1.
    for (const auto& c : cases) {
        const auto device = SimCommandLine::parseDevice(QString::fromUtf8(c.text), error);
        ASSERT_TRUE(device) << c.text;
        EXPECT_EQ(device->lumirex, c.kind) << c.text;
    }
}

TEST(SimCommandLine, reportedCountClockAndRequestLogAreTaken)
{
    const SimCommandLineResult result = SimCommandLine::parse(
        {"--device", "9:2:reported=70,clock=-60", "--request-log", "/tmp/requests.log"});
    ASSERT_TRUE(result.setup) << result.error.toStdString();
    // The reported count of 70 is kept separate from the two real channels.
    EXPECT_EQ(result.setup->instruments[0].reportedChannels, 70);
    EXPECT_EQ(result.setup->instruments[0].clockOffsetSeconds, -60);
    EXPECT_EQ(result.setup->instruments[0].channels.size(), 2u);
    EXPECT_EQ(result.setup->requestLog, QStringLiteral("/tmp/requests.log"));
    // An option with its value missing leaves no setup.
    EXPECT_FALSE(SimCommandLine::parse({"--request-log"}).setup);
}

TEST(SimCommandLine, withoutDevicesOrListenersRunsTheDemoPlant)
{
    // With no arguments, a default setup of three instruments and three endpoints is built.
    const SimCommandLineResult result = SimCommandLine::parse({});
    ASSERT_TRUE(result.setup);
    ASSERT_EQ(result.setup->instruments.size(), 3u);
    EXPECT_EQ(result.setup->instruments[0].channels.size(), 8u);
    EXPECT_EQ(InstrumentModel(result.setup->instruments[1]).regulatorType(), 3);
    EXPECT_EQ(result.setup->instruments[2].lumirex, 2);
    EXPECT_EQ(result.setup->endpoints.size(), 3u);
}

TEST(SimCommandLine, faultsTakeKindProbabilityAndExceptionCode)
{
    // Both forms are read, value as a separate argument and value after an equals sign. A fault
    // names an address and a kind, then either a probability or, for exceptions, a code.
    const SimCommandLineResult result = SimCommandLine::parse(
        {"--fault", "3:late-reply:0.25", "--fault=4:exception=2", "--late-ms", "900"});
    ASSERT_TRUE(result.setup) << result.error.toStdString();
    ASSERT_EQ(result.setup->faults.size(), 2u);
    // The first element of each pair is the number before the first colon.
    EXPECT_EQ(result.setup->faults[0].first, 3);
    EXPECT_EQ(result.setup->faults[0].second.kind, FaultKind::LateReply);
    EXPECT_DOUBLE_EQ(result.setup->faults[0].second.probability, 0.25);
    EXPECT_EQ(result.setup->faults[1].second.kind, FaultKind::Exception);
    EXPECT_EQ(result.setup->faults[1].second.exceptionCode, 2);
    EXPECT_EQ(result.setup->lateReplyMs, 900);
}

} // namespace
} // namespace vostrand::sim
