/*
 * Tests DataServerReplies, which answers the data server's text requests from a StationSnapshot.
 * Each request maps to a list of lines, and fields end with "^\t". Numbers follow the regional
 * format's decimal separator. "ipscan" builds a ScanListing held by the caller, and later
 * "ipscanN" requests read that listing line by line. replyBytes puts the lines on the wire in
 * Windows-1251, each ending in CRLF. The number formatters scaleText, fixedText and generalText
 * are also checked directly.
 */
#include "core/text_codec.h"
#include "network/data_server_replies.h"
#include "snapshot_fixture.h"

#include <gtest/gtest.h>

namespace vostrand::network {
namespace {

using acquisition::PollingState;
using acquisition::StationSnapshot;
using test::exampleSnapshot;

const QString F = QStringLiteral("^\t");

// One listing persists across calls, so an "ipscan" made through it serves the "ipscanN" requests
// that follow.
struct Replies
{
    explicit Replies(core::RegionalFormat regional = core::RegionalFormat::russian())
        : replies(std::move(regional))
    {}

    QStringList operator()(const QString& request, const StationSnapshot& snapshot)
    {
        return replies.reply(request, snapshot, listing);
    }

    DataServerReplies replies;
    ScanListing listing;
};

TEST(DataServerReplies, exampleExchangeWithCommaSeparator)
{
    Replies ask;
    const StationSnapshot s = exampleSnapshot();
    const core::DeviceRecord& d = s.devices.at(0);
    // The fields are the polling flag, the timer in ms, the device count and the day number, then
    // each device's TReply and SpReply.
    EXPECT_EQ(ask("allmodbus", s), QStringList{"1" + F + "3000" + F + "1" + F + "46001,56347" + F +
                                               d.TReply + F + d.SpReply + F});
    // "11" is the number of listing lines, indexes 0 to 10, so "ipscan11" answers nothing.
    EXPECT_EQ(ask("ipscan", s), QStringList{"11"});
    const QStringList expected{
        "1",
        "ТРМ-05",
        "05" + F + "2" + F + "3" + F + "0" + F,
        "3",
        "Датчик 5.1",
        "05" + F + "0" + F + "1" + F + "°C" + F + "0" + F + "0" + F + "0" + F + "1" + F + "0,1" +
            F + "1" + F,
        "Датчик 5.2",
        "05" + F + "1" + F + "1" + F + "°C" + F + "0" + F + "0" + F + "0" + F + "1" + F + "0,1" +
            F + "1" + F,
        "Датчик 5.3",
        "05" + F + "2" + F + "1" + F + "°C" + F + "0" + F + "0" + F + "0" + F + "1" + F + "0,1" +
            F + "1" + F,
        "3" + F,
    };
    for (int n = 0; n < expected.size(); ++n)
        EXPECT_EQ(ask(QStringLiteral("ipscan%1").arg(n), s), QStringList{expected[n]}) << n;
    EXPECT_TRUE(ask("ipscan11", s).isEmpty());
    // 3000 ms is given in seconds.
    EXPECT_EQ(ask("dttimer", s), QStringList{"3"});
}

TEST(DataServerReplies, dotSeparatorReachesDayNumberAndScale)
{
    Replies ask(core::RegionalFormat::dotDecimal());
    StationSnapshot s = exampleSnapshot();
    s.sensors.edit(1, [](core::SensorRecord& r) { r.Mas = 0.01f; });
    EXPECT_EQ(ask("ddtime", s), QStringList{"46001.56347"});
    ask("ipscan", s);
    EXPECT_TRUE(ask("ipscan5", s).front().contains(F + "0.1" + F));
    EXPECT_TRUE(ask("ipscan7", s).front().contains(F + "0.010" + F));
}

TEST(DataServerReplies, everyRequestOfTheTable)
{
    StationSnapshot s = exampleSnapshot();
    const core::DeviceRecord& d = s.devices.at(0);
    const QString dt = "3 период опроса приборов Vostrand на сервере, s";
    const struct
    {
        QString request;
        // The cases run in order through one listing, so "ipscan" must come before "ipscan1".
        // Requests are matched exactly: wrong case, a trailing space, leading zeros, a sign, a
        // space or an overflowing index all get no lines.
        QStringList reply;
    } cases[] = {
        {"t05", {d.TReply}},
        {"s05", {d.SpReply}},
        {"p05", {d.PwReply}},
        {"t5", {""}},
        {"t", {""}},
        {"t1", {"", s.lastRecordLine}},
        {"pdttimer", {"", "3"}},
        {"ddtime", {"46001,56347"}},
        {"IPTimer22", {"1"}},
        {"dttimer", {"3"}},
        {"dt", {dt}},
        {"allsensors", {s.lastRecordLine}},
        {"1", {s.lastRecordLine}},
        {"ipscan", {"11"}},
        {"ipscan1", {"ТРМ-05"}},
        {"ipscan0011", {}},
        {"ipscan-1", {}},
        {"ipscan+1", {}},
        {"ipscan 1", {}},
        {"ipscan99999999999999999999", {}},
        {"", {}},
        {"hello", {}},
        {"ALLMODBUS", {}},
        {"dttimer ", {}},
    };
    Replies ask;
    for (const auto& c : cases)
        EXPECT_EQ(ask(c.request, s), c.reply) << c.request.toStdString();
}

// A reply or a name holding a TAB or a line end (noise on a line of the maker's protocol, a
// hand-edited configuration) must not end its field or the line it is sent in.
TEST(DataServerReplies, textsCannotEndTheirFieldOrTheLine)
{
    StationSnapshot s = exampleSnapshot();
    s.devices.edit(0, [](core::DeviceRecord& d) {
        d.Name = QStringLiteral("ТРМ\t05\r\n");
        d.TReply = QStringLiteral("+1^\t_+2\n");
    });
    Replies ask;
    EXPECT_EQ(ask("allmodbus", s).front(), "1" + F + "3000" + F + "1" + F + "46001,56347" + F +
                                               "+1^ _+2?" + F + s.devices.at(0).SpReply + F);
    EXPECT_EQ(ask("t05", s), QStringList{"+1^ _+2?"});
    ask("ipscan", s);
    EXPECT_EQ(ask("ipscan1", s), QStringList{"ТРМ 05??"});
}

TEST(DataServerReplies, lastDeviceWithTheAddressWins)
{
    StationSnapshot s = exampleSnapshot();
    core::DeviceRecord twin = test::device("twin", "05", 1);
    twin.TReply = "second";
    EXPECT_TRUE(s.devices.append(twin));
    Replies ask;
    // The appended twin also has address 05, and its reply is the one used.
    EXPECT_EQ(ask("t05", s), QStringList{"second"});
}

TEST(DataServerReplies, pollingStateDecidesTheAnswers)
{
    Replies ask;
    StationSnapshot stopped = exampleSnapshot();
    stopped.state = PollingState::Stopped;
    EXPECT_EQ(ask("IPTimer22", stopped), QStringList{"0"});
    EXPECT_EQ(ask("allmodbus", stopped), QStringList{"0"});
    EXPECT_EQ(ask("gstat", stopped), QStringList{"0"});
    EXPECT_EQ(ask("allsensors", stopped),
              QStringList{"Error Vostrand: Опрос датчиков на сервере не включен"});

    StationSnapshot noLine = exampleSnapshot();
    noLine.lastRecordLine.clear();
    EXPECT_EQ(ask("1", noLine), QStringList{"Error Vostrand: Пока не получены данные с датчиков"});

    // Only the message after the fixed "Error Vostrand: " prefix comes from the text table, under
    // the key "no_reading".
    const core::TextTable english(
        {{QStringLiteral("no_reading"), QStringLiteral("polling is off")}});
    DataServerReplies translated(core::RegionalFormat::russian(), english);
    ScanListing listing;
    EXPECT_EQ(translated.reply(u"1", stopped, listing),
              QStringList{"Error Vostrand: polling is off"});
}

TEST(DataServerReplies, allmodbusCarriesTheRepliesThePollingReads)
{
    StationSnapshot s = exampleSnapshot();
    EXPECT_TRUE(s.devices.append(test::device("second", "0A", 2)));
    const struct
    {
        bool sp;
        bool pw;
        qsizetype fields;
    } cases[] = {
        {false, false, 4 + 2}, {true, false, 4 + 4}, {false, true, 4 + 4}, {true, true, 4 + 6}};
    Replies ask;
    for (const auto& c : cases) {
        s.settings.set(core::SettingKey::ReadSetpoint, c.sp);
        s.settings.set(core::SettingKey::ReadPower, c.pw);
        const QString reply = ask("allmodbus", s).front();
        EXPECT_EQ(reply.count(F), c.fields) << c.sp << c.pw;
        EXPECT_TRUE(reply.endsWith(F));
        EXPECT_EQ(reply.contains(s.devices.at(1).PwReply), c.pw);
    }
}

TEST(DataServerReplies, gstatWritesFourHexDigitsPerChannel)
{
    StationSnapshot s = exampleSnapshot();
    EXPECT_TRUE(s.devices.append(test::device("regulator", "07", 2)));
    s.devices.edit(1, [](core::DeviceRecord& d) {
        d.RunState[0] = 0;
        d.RunState[1] = 0x7FFF;
        d.StatusWords[0][0] = -2;
        d.StatusWords[0][1] = 10;
        d.StatusWords[6][0] = -1;
        d.ProgramIcon[1] = 36;
    });
    Replies ask;
    const QStringList fields = ask("gstat", s).front().split(F);
    // Count, then per device: index and nine arrays; the text ends with a field end.
    ASSERT_EQ(fields.size(), 1 + 2 * 10 + 1);
    EXPECT_EQ(fields[0], "2");
    EXPECT_EQ(fields[1], "0");
    EXPECT_EQ(fields[2], "7FFF7FFF7FFF"); // not read
    EXPECT_EQ(fields[11], "1");
    EXPECT_EQ(fields[12], "00007FFF");
    // Negative words are written as 16-bit two's complement, so -2 gives FFFE, and 10 gives 000A.
    EXPECT_EQ(fields[13], "FFFE000A");
    EXPECT_EQ(fields[19], "FFFF7FFF");
    EXPECT_EQ(fields[20], "FFFF0024");
    EXPECT_EQ(fields[21], "");
}

TEST(DataServerReplies, listingServiceZoneAndScale)
{
    StationSnapshot s = exampleSnapshot();
    s.sensors.edit(0, [](core::SensorRecord& r) {
        r.Sluj = 32500;
        r.Mas = 0.01f;
    });
    s.sensors.edit(1, [](core::SensorRecord& r) {
        r.Mas = 10.0f;
        r.Aktiv = false;
        r.Can.reset();
        r.Ind.reset();
    });
    Replies ask;
    ask("ipscan", s);
    EXPECT_EQ(ask("ipscan5", s).front(), "05" + F + "0" + F + "1" + F + "°C" + F + "0" + F +
                                             "32500" + F + "0" + F + "1" + F + "0,010" + F + "1" +
                                             F);
    // Resetting Can and Ind shows -1 in their fields, the second and fifth, and the inactive
    // sensor shows 0 in the eighth field.
    EXPECT_EQ(ask("ipscan7", s).front(), "05" + F + "-1" + F + "1" + F + "°C" + F + "-1" + F + "0" +
                                             F + "0" + F + "0" + F + "10,0" + F + "1" + F);
}

TEST(DataServerReplies, scaleFormats)
{
    const struct
    {
        float mas;
        const char* text;
    } cases[] = {
        {0.1f, "0,1"}, // a single-precision 0.1 lies above 0.1
        {0.01f, "0,010"},
        {0.001f, "0,001"},
        {0.05f, "0,050"},
        {0.0f, "0,000"},
        {1.0f, "1,0"},
        {10.0f, "10,0"},
        {999.0f, "999,0"},
        {-1.5f, "-1,500"},
        {100000.0f, "1E5"},
        // Scales the short forms would change get the decimals that read back exactly.
        {0.25f, "0,25"},
        {12.34f, "12,34"},
        {123.4f, "123,4"},
        {1234.0f, "1234,0"},
        {0.0001f, "0,0001"},
    };
    // The scale 0.1f prints as "0,1", not "0,100". 100000 switches to the exponent form "1E5".
    for (const auto& c : cases)
        EXPECT_EQ(DataServerReplies::scaleText(c.mas, u','), QString::fromUtf8(c.text)) << c.mas;
    EXPECT_EQ(DataServerReplies::scaleText(0.01f, u'.'), "0.010");
}

TEST(DataServerReplies, fixedFormatRoundsToThePrecisionFirst)
{
    const struct
    {
        double value;
        int precision;
        int digits;
        const char* text;
    } cases[] = {
        {0.01, 5, 3, "0,010"}, {0.012345, 5, 3, "0,012"}, {123.45, 3, 1, "123,0"},
        {12.34, 3, 1, "12,3"}, {1234.5, 3, 1, "1,23E3"},  {999.96, 3, 1, "1E3"},
        {-0.01, 3, 1, "0,0"},
    };
    // The value is rounded to `precision` significant digits before it is laid out. 123.45 becomes
    // 123, giving "123,0". 999.96 becomes 1000, which no longer fits and gives "1E3". -0.01 loses
    // its sign as "0,0".
    for (const auto& c : cases)
        EXPECT_EQ(DataServerReplies::fixedText(c.value, c.precision, c.digits, u','),
                  QString::fromUtf8(c.text))
            << c.value;
}

TEST(DataServerReplies, generalFormatIsTheShortest)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {46001.56347, "46001,56347"},
        {0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2,5"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {1.5e20, "1,5E20"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1,23456789012346E15"},
        {46001.0 + 1.0 / 3.0, "46001,3333333333"},
    };
    // With 15 significant digits, 46001 + 1/3 keeps 5 + 10 digits. The 16-digit 1234567890123456
    // falls back to the exponent form.
    for (const auto& c : cases)
        EXPECT_EQ(DataServerReplies::generalText(c.value, 15, u','), QString::fromUtf8(c.text))
            << c.value;
}

TEST(DataServerReplies, emptyStationStillAnswers)
{
    StationSnapshot s;
    s.state = PollingState::Polling;
    s.timerIntervalMs = 3000;
    Replies ask;
    // The empty listing has 3 lines: a zero device count, a second "0", and an empty last line.
    EXPECT_EQ(ask("ipscan", s), QStringList{"3"});
    EXPECT_EQ(ask("ipscan0", s), QStringList{"0"});
    EXPECT_EQ(ask("ipscan1", s), QStringList{"0"});
    EXPECT_EQ(ask("ipscan2", s), QStringList{""});
    EXPECT_EQ(ask("allmodbus", s), QStringList{"1" + F + "3000" + F + "0" + F + "0" + F});
    EXPECT_EQ(ask("gstat", s), QStringList{"0" + F});
    EXPECT_EQ(ask("t05", s), QStringList{""});
}

TEST(DataServerReplies, listingLinesNeedAnIpscanFirstAndKeepTheirState)
{
    Replies ask;
    StationSnapshot s = exampleSnapshot();
    // Before any "ipscan", the listing is empty, so its lines answer nothing.
    EXPECT_TRUE(ask("ipscan5", s).isEmpty());
    ask("ipscan", s);
    s.devices.edit(0, [](core::DeviceRecord& d) { d.Name = "renamed"; });
    // Later lines come from the listing as the last "ipscan" built it.
    EXPECT_EQ(ask("ipscan1", s), QStringList{"ТРМ-05"});
    ask("ipscan", s);
    EXPECT_EQ(ask("ipscan1", s), QStringList{"renamed"});
}

TEST(DataServerReplies, wireBytesAreWindows1251WithCrLf)
{
    DataServerReplies replies(core::RegionalFormat::russian());
    ScanListing listing;
    const StationSnapshot s = exampleSnapshot();
    const QByteArray reply = replies.replyBytes("dt", s, listing);
    EXPECT_TRUE(reply.startsWith("3 \xEF\xE5\xF0")); // "пер" in 1251
    EXPECT_TRUE(reply.endsWith(", s\r\n"));
    // "t1" gives two lines, so the empty first line still gets its own CRLF.
    EXPECT_EQ(replies.replyBytes("t1", s, listing),
              "\r\n" + core::TextCodec::encode(s.lastRecordLine) + "\r\n");
    // An unknown request produces no bytes at all, not even a line end.
    EXPECT_TRUE(replies.replyBytes("nothing", s, listing).isEmpty());
    // A device name in the listing goes out in 1251 as well.
    replies.replyBytes("ipscan", s, listing);
    EXPECT_EQ(replies.replyBytes("ipscan1", s, listing), "\xD2\xD0\xCC-05\r\n");
}

} // namespace
} // namespace vostrand::network
