/*
 * Checks the protocol table: the stored integer codes 0 to 3 map to the four protocols and back,
 * and every other code maps to nothing. Each protocol's row answers carriedBy for both values of
 * its flag, says whether it is Modbus, and gives the lengths of a read reply and a write echo.
 * isMathAddress accepts the uppercase text FF and refuses lowercase, other and empty text.
 */
#include "core/link_protocol.h"

#include <gtest/gtest.h>

namespace vostrand::core {
namespace {

TEST(LinkProtocol, storedCodesNameTheProtocolsAndNothingElse)
{
    const struct
    {
        int code;
        std::optional<LinkProtocol> protocol;
    } cases[] = {
        {0, LinkProtocol::ModbusAscii}, {1, LinkProtocol::ModbusRtu}, {2, LinkProtocol::ModbusTcp},
        {3, LinkProtocol::Maker},       {-1, std::nullopt},           {4, std::nullopt},
    };
    for (const auto& c : cases) {
        // The code is streamed into the failure message so a broken case can be told apart among
        // the six.
        EXPECT_EQ(linkProtocolOf(c.code), c.protocol) << c.code;
        if (c.protocol) {
            // The reverse mapping is checked only for known codes, because nullopt has no code to
            // give back.
            EXPECT_EQ(codeOf(*c.protocol), c.code);
        }
    }
}

TEST(LinkProtocol, eachLinkCarriesItsProtocols)
{
    EXPECT_TRUE(rowOf(LinkProtocol::ModbusAscii).carriedBy(false));
    EXPECT_TRUE(rowOf(LinkProtocol::ModbusAscii).carriedBy(true));
    EXPECT_TRUE(rowOf(LinkProtocol::ModbusRtu).carriedBy(false));
    EXPECT_TRUE(rowOf(LinkProtocol::ModbusRtu).carriedBy(true));
    EXPECT_FALSE(rowOf(LinkProtocol::ModbusTcp).carriedBy(false));
    EXPECT_TRUE(rowOf(LinkProtocol::ModbusTcp).carriedBy(true));
    EXPECT_TRUE(rowOf(LinkProtocol::Maker).carriedBy(false));
    EXPECT_FALSE(rowOf(LinkProtocol::Maker).carriedBy(true));
    EXPECT_FALSE(rowOf(LinkProtocol::Maker).isModbus());
}

TEST(LinkProtocol, replyLengthsOfAReadAndAWrite)
{
    // Two registers: ":0103" "04" 8 digits LRC CR LF; RTU 01 03 04 4 bytes CRC; MBAP 7 + 2 + 4.
    EXPECT_EQ(rowOf(LinkProtocol::ModbusAscii).readReplyLength(2), 19);
    // Worked sums for two registers: RTU is address 1 + function 1 + count 1 + data 4 + CRC 2 = 9.
    // TCP is the 7-byte header + 2 + 4 = 13. ASCII is 1 + 4 + 2 + 8 + 2 + 2 = 19.
    EXPECT_EQ(rowOf(LinkProtocol::ModbusRtu).readReplyLength(2), 9);
    EXPECT_EQ(rowOf(LinkProtocol::ModbusTcp).readReplyLength(2), 13);
    EXPECT_EQ(rowOf(LinkProtocol::Maker).readReplyLength(2), 0) << "ends at CR, length unknown";
    // writeEcho is a plain field rather than a function of the register count, so the echo of a
    // write has one fixed length per protocol.
    EXPECT_EQ(rowOf(LinkProtocol::ModbusAscii).writeEcho, 17);
    EXPECT_EQ(rowOf(LinkProtocol::ModbusRtu).writeEcho, 8);
    EXPECT_EQ(rowOf(LinkProtocol::ModbusTcp).writeEcho, 12);
}

TEST(LinkProtocol, onlyFFIsTheMathDevice)
{
    EXPECT_TRUE(isMathAddress(u"FF"));
    EXPECT_FALSE(isMathAddress(u"ff"));
    EXPECT_FALSE(isMathAddress(u"0F"));
    EXPECT_FALSE(isMathAddress(u""));
}

} // namespace
} // namespace vostrand::core
