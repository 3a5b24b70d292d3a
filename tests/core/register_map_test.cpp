/*
 * Checks RegisterMap, which holds a 16-bit register address for each named entry. Each
 * definition's default address is the hex number in the last four characters of its name. Lookup
 * by name ignores case, and kAbsent marks a register the device does not have. channelRegister
 * moves an entry to another channel, and the raw no-value marker agrees with the float NO_VALUE.
 */
#include "core/register_map.h"

#include <gtest/gtest.h>

#include <QString>

namespace vostrand::core {
namespace {

// The hex digits a register name ends in: "MSpFin0173" -> 0x0173.
int addressInName(const char* name)
{
    const QString text = QString::fromLatin1(name);
    bool ok = false;
    // Parses the last four characters as hex. A name that is too short or does not end in hex
    // digits gives -1, which can never equal a 16-bit default address.
    const int value = text.right(4).toInt(&ok, 16);
    return ok ? value : -1;
}

TEST(RegisterMap, everyNameEndsInItsDefaultAddressAndFindsItself)
{
    const auto& all = RegisterMap::definitions();
    // definitions() is indexed in Entry order, so casting the loop index i to Entry names the same
    // row.
    ASSERT_EQ(all.size(), std::size_t(RegisterMap::EntryCount));
    const RegisterMap defaults;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto entry = static_cast<RegisterMap::Entry>(i);
        EXPECT_EQ(addressInName(all[i].name), all[i].defaultAddress) << all[i].name;
        EXPECT_EQ(RegisterMap::find(QString::fromLatin1(all[i].name)), entry) << all[i].name;
        EXPECT_EQ(RegisterMap::find(QString::fromLatin1(all[i].name).toLower()), entry)
            << "names compare without regard to case: " << all[i].name;
        EXPECT_EQ(defaults.at(entry), all[i].defaultAddress) << all[i].name;
        EXPECT_TRUE(defaults.has(entry)) << all[i].name;
    }
    // A well-formed name that is not in the table gives an empty optional.
    EXPECT_FALSE(RegisterMap::find(u"MSp0031"));
}

TEST(RegisterMap, anEntryAt7FFFIsARegisterTheDeviceLacks)
{
    RegisterMap map;
    // Only the exact marker counts as absent: 0x7FFE, set a few lines below, makes the register
    // present again.
    map.set(RegisterMap::MRun0180, RegisterMap::kAbsent);
    EXPECT_FALSE(map.has(RegisterMap::MRun0180));
    EXPECT_TRUE(map.has(RegisterMap::MStatus0221));
    map.set(RegisterMap::MRun0180, 0x7FFE);
    EXPECT_TRUE(map.has(RegisterMap::MRun0180));
}

TEST(RegisterMap, channelCopiesAre0x400ApartAndWrapAt16Bits)
{
    const struct
    {
        int entry;
        int channel;
        quint16 address;
    } cases[] = {
        {0x0173, 0, 0x0173},  {0x0173, 3, 0x0D73},
        {0x0221, 63, 0xFE21}, {0x0221, 64, 0x0221}, // wraps
        {0x0030, 9, 0x2430},
    };
    for (const auto& c : cases)
        EXPECT_EQ(channelRegister(c.entry, c.channel), c.address) << c.entry << " " << c.channel;
}

TEST(NoValue, theRegisterMarkerAndTheNumberAreOneValue)
{
    EXPECT_EQ(kNoValueRaw, 0x7FFF);
    EXPECT_EQ(NO_VALUE, 32767.0f);
    // The raw marker turned into a float is 32767.0, so a register that reads 0x7FFF is treated as
    // having no value.
    EXPECT_FALSE(hasValue(float(kNoValueRaw)));
}

} // namespace
} // namespace vostrand::core
