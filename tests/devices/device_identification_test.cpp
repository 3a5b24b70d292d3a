/*
 * Tests the decoders that DeviceIdentification applies to register replies. These cover the model
 * name packed two characters per register, the configuration word that gives a regulator layout,
 * and the per-channel descriptor with unit, data type and scale. They also cover the check for
 * descriptor support and the channel count read from a Maker text reply. Most cases are
 * table-driven parameterised suites, each named after its case's name field.
 */
#include "comm/modbus_codec.h"
#include "devices/device_identification.h"

#include <gtest/gtest.h>
#include <vector>

namespace vostrand::devices {
namespace {

std::vector<quint16> modelRegisters(std::vector<quint16> leading)
{
    // Pads the given registers with zeros up to kModelCount, so each case has a full model block.
    leading.resize(core::IdentificationRegisters::kModelCount, 0);
    return leading;
}

struct ModelCase
{
    const char* name;
    std::vector<quint16> registers;
    QString expected;
};

class ModelText : public ::testing::TestWithParam<ModelCase>
{};

TEST_P(ModelText, readsTwoCharactersPerRegisterLowByteFirst)
{
    EXPECT_EQ(DeviceIdentification::modelText(GetParam().registers), GetParam().expected);
}

// Register k holds 'a'+2k in its low byte and 'a'+2k+1 in its high byte; reading 14 registers
// gives "a" through "|", ending in "{|".
std::vector<quint16> alphabet()
{
    std::vector<quint16> registers;
    for (int k = 0; k < core::IdentificationRegisters::kModelCount; ++k)
        registers.push_back(static_cast<quint16>(('a' + 2 * k) | ('a' + 2 * k + 1) << 8));
    return registers;
}

INSTANTIATE_TEST_SUITE_P(
    Registers, ModelText,
    ::testing::Values(
        ModelCase{"stopsAtZeroRegister", modelRegisters({0x4D54, 0x0000, 0x4141}), "TM"},
        // "ТРМ1" in code page 1251.
        ModelCase{"cyrillicIn1251", modelRegisters({0xD0D2, 0x31CC}), QStringLiteral("ТРМ1")},
        ModelCase{"cutAtFirstNul", modelRegisters({0x0041, 0x4242}), "A"},
        // The scan never reaches the 15th register: 28 characters at most.
        ModelCase{"fifteenRegistersGiveTwentyEight", alphabet(), "abcdefghijklmnopqrstuvwxyz{|"},
        ModelCase{"noRegisters", {}, ""}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(ModelText, noRegistersOrOnlyTheLastGiveNoText)
{
    EXPECT_EQ(DeviceIdentification::modelText({}), QString());
    // The last register is never scanned, so a single register gives empty text even when it is
    // non-zero.
    EXPECT_EQ(DeviceIdentification::modelText({0x4D54}), QString());
}

struct WordCase
{
    std::optional<quint16> word;
    RegulatorLayout expected;
};

class ConfigurationWord : public ::testing::TestWithParam<WordCase>
{};

TEST_P(ConfigurationWord, decodesOnlyWithBits15And0)
{
    EXPECT_EQ(DeviceIdentification::layoutOf(GetParam().word), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ConfigurationWord,
    ::testing::Values(WordCase{0x8003, {0, 80, 0, 0, 0}}, WordCase{0x8001, {0, 20, 0, 0, 0}},
                      // 1100 0000 0101 1101: type 2, 20 programs, step type 3, both flags.
                      WordCase{0xC05D, {2, 20, 3, 1, 1}}, WordCase{0xFFFF, {3, 80, 3, 1, 1}},
                      WordCase{0x7FFF, {-1, 80, 0, 0, 0}}, WordCase{0x8000, {-1, 80, 0, 0, 0}},
                      WordCase{std::nullopt, {-1, 80, 0, 0, 0}}));

struct DescriptorCase
{
    const char* name;
    std::vector<quint16> registers;
    int serviceZone;
    ChannelDescriptor expected;
    QString units;
};

class Descriptor : public ::testing::TestWithParam<DescriptorCase>
{};

TEST_P(Descriptor, givesUnitTypeAndScale)
{
    const DescriptorCase& c = GetParam();
    // The first register carries the unit code. The second packs the data type in its high byte
    // and the decimals in its low byte, with scale ten to the minus decimals: 0x0102 gives type 1
    // and 0.01, and 0x1000 gives type 16 and 1.0.
    const ChannelDescriptor descriptor =
        DeviceIdentification::descriptorOf(2, c.registers, c.serviceZone);
    EXPECT_EQ(descriptor.can, 2);
    EXPECT_EQ(descriptor.unitCode, c.expected.unitCode);
    EXPECT_EQ(descriptor.dataType, c.expected.dataType);
    EXPECT_FLOAT_EQ(descriptor.scale, c.expected.scale);
    EXPECT_EQ(descriptor.units(), c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, Descriptor,
    ::testing::Values(
        DescriptorCase{
            "pascalTwoDecimals", {0x0003, 0x0102}, 32000, {2, 3, 1, 0.01f}, QStringLiteral("Па")},
        DescriptorCase{
            "floatNoDecimals", {0x0000, 0x1000}, 32000, {2, 0, 16, 1.0f}, QStringLiteral("°C")},
        DescriptorCase{"atServiceZone", {0x7D00, 0x0102}, 32000, {2, -1, 1, 0.1f}, "?"},
        // Read as it is, not sign-extended: 0xFFF6 is far above the zone.
        DescriptorCase{"negativeLooking", {0xFFF6, 0x0102}, 32000, {2, -1, 1, 0.1f}, "?"},
        DescriptorCase{
            "belowARaisedZone", {0x7D00, 0x0102}, 32767, {2, 0, 1, 0.01f}, QStringLiteral("°C")},
        DescriptorCase{"unitOutsideTable", {0x0040, 0x0101}, 32000, {2, 0x40, 1, 0.1f}, "?"},
        // A register the reply does not hold falls back: unit 0, type 1, scale 0.1.
        DescriptorCase{"noRegisters", {}, 32000, {2, 0, 1, 0.1f}, QStringLiteral("°C")},
        DescriptorCase{
            "typeAndDecimalsMissing", {0x0003}, 32000, {2, 3, 1, 0.1f}, QStringLiteral("Па")}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(DescriptorSupport, onlyF000AndF001)
{
    EXPECT_TRUE(DeviceIdentification::hasDescriptorSupport(0xF000));
    EXPECT_TRUE(DeviceIdentification::hasDescriptorSupport(0xF001));
    EXPECT_FALSE(DeviceIdentification::hasDescriptorSupport(0xF002));
    EXPECT_FALSE(DeviceIdentification::hasDescriptorSupport(0x7FFF));
    // A missing word gives no support, the same as any word other than 0xF000 and 0xF001.
    EXPECT_FALSE(DeviceIdentification::hasDescriptorSupport(std::nullopt));
}

TEST(MakerIdentification, recognisesTheAddressAndCountsChannels)
{
    // A reply counts only when it starts with the address in two digits followed by '+', and the
    // count is one more than the '_' separators. A leading '-', another address or an unpadded "7"
    // gives no count.
    EXPECT_EQ(DeviceIdentification::makerChannelCount(u"07+23.5_-1.2_+100", 7), 3);
    EXPECT_EQ(DeviceIdentification::makerChannelCount(u"07+23.5", 7), 1);
    EXPECT_FALSE(DeviceIdentification::makerChannelCount(u"07-23.5_1_2", 7));
    EXPECT_FALSE(DeviceIdentification::makerChannelCount(u"05+23.5", 7));
    EXPECT_FALSE(DeviceIdentification::makerChannelCount(u"7+23.5", 7));
    EXPECT_FALSE(DeviceIdentification::makerChannelCount(u"", 7));
    // Three-digit addresses are recognised by all three digits.
    EXPECT_EQ(DeviceIdentification::makerChannelCount(u"123+1_2", 123), 2);
}

} // namespace
} // namespace vostrand::devices
