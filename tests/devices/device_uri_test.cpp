/*
 * Checks DeviceUri::parse, which turns a text URI into a DeviceRequest for a serial, TCP or math
 * device, or else returns an error message. It also checks parseAddress and the address-field and
 * formula-count helpers of DeviceRequest. Good and bad URIs are table-driven. Good rows give the
 * expected link, endpoint, protocol code and address, and bad rows give a fragment the error text
 * must contain.
 */
#include "devices/device_uri.h"

#include <gtest/gtest.h>

namespace vostrand::devices {
namespace {

// portOrHost and baudOrPort are read as a serial port and speed or as a TCP host and port,
// depending on link.
struct GoodUri
{
    const char* uri;
    DeviceLink link;
    const char* portOrHost;
    int baudOrPort;
    // Compared through core::codeOf. In these rows ascii is 0, rtu 1, tcp 2 and vostrand 3.
    qint16 protocol;
    int address;
};

class DeviceUriGood : public ::testing::TestWithParam<GoodUri>
{};

TEST_P(DeviceUriGood, parsesIntoTheRequest)
{
    const GoodUri c = GetParam();
    const DeviceUriResult parsed = DeviceUri::parse(QString::fromUtf8(c.uri));
    // On failure the parse error is printed, so a broken row shows why it was refused.
    ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
    const DeviceRequest& request = *parsed.request;
    EXPECT_EQ(request.link, c.link);
    EXPECT_EQ(core::codeOf(request.protocol), c.protocol);
    EXPECT_EQ(request.address, c.address);
    if (c.link == DeviceLink::Serial) {
        EXPECT_EQ(request.serial.portName, QString::fromUtf8(c.portOrHost));
        EXPECT_EQ(request.serial.baudRate, c.baudOrPort);
    } else {
        EXPECT_EQ(request.tcp.host, QString::fromUtf8(c.portOrHost));
        EXPECT_EQ(request.tcp.port, c.baudOrPort);
    }
}

// Scheme and protocol names match in any case, as in "Serial" and "ASCII". A host may be a name
// such as localhost as well as an IPv4 address.
INSTANTIATE_TEST_SUITE_P(
    Links, DeviceUriGood,
    ::testing::Values(
        GoodUri{"serial:/dev/ttyUSB0@9600/rtu/5", DeviceLink::Serial, "/dev/ttyUSB0", 9600, 1, 5},
        GoodUri{"Serial:COM7@115200/ASCII/254", DeviceLink::Serial, "COM7", 115200, 0, 254},
        // Fields are taken from the right, so a port path may hold "/" and "@".
        GoodUri{"serial:/tmp/a@b/ttySIM0@19200/vostrand/12", DeviceLink::Serial, "/tmp/a@b/ttySIM0",
                19200, 3, 12},
        GoodUri{"tcp:192.168.1.4:502/tcp/1", DeviceLink::Tcp, "192.168.1.4", 502, 2, 1},
        GoodUri{"tcp:127.0.0.1:15021/rtu/10", DeviceLink::Tcp, "127.0.0.1", 15021, 1, 10},
        GoodUri{"tcp:localhost:15022/ascii/7", DeviceLink::Tcp, "localhost", 15022, 0, 7}));

// Formulas are split on ";" and trimmed. The math device takes address 255, written "FF", and
// formulaCount equals the number of formulas.
TEST(DeviceUri, mathDeviceTakesOneChannelPerFormula)
{
    const DeviceUriResult parsed = DeviceUri::parse(u"math: 5.1+5.2 ; 10.1*2");
    ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
    EXPECT_EQ(parsed.request->link, DeviceLink::Math);
    EXPECT_EQ(parsed.request->address, 255);
    EXPECT_EQ(parsed.request->netAdress(), QStringLiteral("FF"));
    EXPECT_EQ(parsed.request->formulaCount, 2);
    EXPECT_EQ(parsed.request->formulas, (QStringList{"5.1+5.2", "10.1*2"}));
}

struct BadUri
{
    const char* uri;
    // Matched as a substring, so a row pins down only the part of the message it cares about.
    const char* errorPart;
};

class DeviceUriBad : public ::testing::TestWithParam<BadUri>
{};

TEST_P(DeviceUriBad, isRefusedWithAReason)
{
    const BadUri c = GetParam();
    const DeviceUriResult parsed = DeviceUri::parse(QString::fromUtf8(c.uri));
    EXPECT_FALSE(parsed.ok());
    EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.errorPart)))
        << c.uri << " -> " << parsed.error.toStdString();
}

// A device address must be plain decimal between 1 and 254; "+5" is refused. Serial refuses the
// tcp protocol, and TCP refuses vostrand. Ports above 65535 are refused, and hosts are limited to
// 15 characters and valid dotted IPv4. Formula errors quote the formula and give a bracket
// position counted from 1 within it. In "t1.2)*2" the ")" is at position 5.
INSTANTIATE_TEST_SUITE_P(
    Errors, DeviceUriBad,
    ::testing::Values(BadUri{"", "no scheme"}, BadUri{"usb:ttyUSB0", "unknown device URI scheme"},
                      BadUri{"serial:/dev/ttyUSB0/rtu/5", "PORT@BAUD"},
                      BadUri{"serial:@9600/rtu/5", "PORT@BAUD"},
                      BadUri{"serial:/dev/ttyUSB0@fast/rtu/5", "serial speed \"fast\""},
                      BadUri{"serial:/dev/ttyUSB0@9600/tcp/5", "protocol \"tcp\""},
                      BadUri{"serial:/dev/ttyUSB0@9600/rtu", "address \"rtu\""},
                      BadUri{"serial:COM7@9600", "serial:PORT@BAUD/PROTOCOL/ADDRESS"},
                      BadUri{"serial:/dev/ttyUSB0@9600/rtu/0", "address \"0\""},
                      BadUri{"serial:/dev/ttyUSB0@9600/rtu/255", "address \"255\""},
                      BadUri{"serial:/dev/ttyUSB0@9600/rtu/+5", "address \"+5\""},
                      BadUri{"tcp:192.168.1.4/tcp/1", "HOST:PORT"},
                      BadUri{"tcp:192.168.1.4:70000/tcp/1", "TCP port \"70000\""},
                      BadUri{"tcp:192.168.1.4:502/vostrand/1", "protocol \"vostrand\""},
                      BadUri{"tcp:plant-gateway.example:502/tcp/1", "longer than 15"},
                      BadUri{"tcp:999.1.1.1:502/tcp/1", "\"999.1.1.1\" is not a valid IP"},
                      BadUri{"tcp:10.1.1:502/tcp/1", "not a valid IP address"},
                      BadUri{"math:", "empty formula"}, BadUri{"math:5.1;;5.2", "empty formula"},
                      // A formula that cannot parse says where.
                      BadUri{"math:((t1.1", "\"((t1.1\" does not parse: Непарная скобка 1"},
                      BadUri{"math:t1.1;t1.2)*2", "Непарная скобка 5"},
                      BadUri{"math:t1.1 $ 2", "does not parse"}));

// parseAddress accepts decimal 1 to 255 with spaces around it. It refuses 0, hex and 256, and when
// asked, the error text names the range.
TEST(DeviceUri, deleteAddressIsDecimalUpTo255)
{
    EXPECT_EQ(DeviceUri::parseAddress(u"255"), 255);
    EXPECT_EQ(DeviceUri::parseAddress(u" 5 "), 5);
    QString error;
    EXPECT_FALSE(DeviceUri::parseAddress(u"0", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("1..255")));
    EXPECT_FALSE(DeviceUri::parseAddress(u"0x05"));
    EXPECT_FALSE(DeviceUri::parseAddress(u"256"));
}

// Typed address text is corrected: 0 and 300 become "254", non-numeric text becomes "1", and a
// math link keeps "255". parseFormulaCount returns nothing for text that is not a number.
TEST(DeviceRequest, addressFieldIsCorrectedAsTyped)
{
    EXPECT_EQ(DeviceRequest::correctedAddressText(u"0", DeviceLink::Serial), QStringLiteral("254"));
    EXPECT_EQ(DeviceRequest::correctedAddressText(u"300", DeviceLink::Tcp), QStringLiteral("254"));
    EXPECT_EQ(DeviceRequest::correctedAddressText(u"abc", DeviceLink::Serial), QStringLiteral("1"));
    EXPECT_EQ(DeviceRequest::correctedAddressText(u"12", DeviceLink::Serial), QStringLiteral("12"));
    EXPECT_EQ(DeviceRequest::correctedAddressText(u"255", DeviceLink::Math), QStringLiteral("255"));
    EXPECT_FALSE(DeviceRequest::parseFormulaCount(u"drei"));
    EXPECT_EQ(DeviceRequest::parseFormulaCount(u"3"), 3);
}

} // namespace
} // namespace vostrand::devices
