/*
 * Tests ServerTick at two levels. The parsers applyAllModbus and applyGstat get hand-built
 * replies, whose fields each end in "^" and TAB, and write into a DeviceTable from
 * devicesWithChannels. run() talks to a FakeLineServer on loopback that answers the "allmodbus"
 * and "gstat" request lines. Every table starts with stale "old" replies, so each check shows
 * whether a reply was overwritten, cleared or left alone. The run tests also check the order of
 * requests, the Activity status texts and the server state that the tick keeps between runs.
 */
#include "core/date_time.h"
#include "core/station.h"
#include "network/server_tick.h"
#include "server_fake_line_server.h"

#include <gtest/gtest.h>
#include <vector>

namespace vostrand::network {
namespace {

using core::DeviceRecord;
using core::DeviceTable;
using testing::FakeLineServer;

// Makes one record per entry, addressed "01", "02", … from the index plus one, zero-padded to two
// decimal digits. The entry is the channel count, which sets how many 4-digit words applyGstat
// takes from each field for that device.
DeviceTable devicesWithChannels(std::vector<qint16> channels)
{
    DeviceTable devices;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        DeviceRecord device;
        device.NetAdress = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        device.Canals = channels[i];
        // Stale replies of an earlier tick.
        device.TReply = device.SpReply = device.PwReply = QStringLiteral("old");
        // A false return from append fails the test here, instead of showing up later as replies
        // on the wrong device.
        EXPECT_TRUE(devices.append(device));
    }
    return devices;
}

// Every value, the last one too, is followed by "^\t". So fields({"1", "3000"}) gives
// "1^\t3000^\t", and an empty value still makes a field of its own.
QString fields(const QStringList& values)
{
    QString text;
    for (const QString& value : values)
        text += value + QStringLiteral("^\t");
    return text;
}

// The T, setpoint and power replies of one device, compared as a whole so that a failure shows all
// three.
struct Replies
{
    QString t, sp, pw;
};

std::vector<Replies> repliesOf(const DeviceTable& devices)
{
    std::vector<Replies> replies;
    for (const DeviceRecord& d : devices.records())
        replies.push_back({d.TReply, d.SpReply, d.PwReply});
    return replies;
}

// EXPECT_EQ on vectors of Replies needs this operator, and PrintTo lets gtest print a failing
// value as readable text.
bool operator==(const Replies& a, const Replies& b)
{
    return a.t == b.t && a.sp == b.sp && a.pw == b.pw;
}

void PrintTo(const Replies& r, std::ostream* os)
{
    *os << "{" << r.t.toStdString() << ", " << r.sp.toStdString() << ", " << r.pw.toStdString()
        << "}";
}

// The groups are found by count: D device replies, then D setpoint replies when there are
// more fields, then D power replies.
TEST(ServerTickAllModbus, repliesGoToTheirDevicesByPosition)
{
    // The state and period fields that open every case. A state of "0" is the "server not polling"
    // case of the next test.
    const QString head = QStringLiteral("1^\t3000^\t");
    const struct
    {
        const char* what;
        QString reply;
        int localDevices;
        std::vector<Replies> expected;
    } cases[] = {
        {"SP polling on, Pw off: 4 + 2 + 2 fields",
         head + fields({"2", "46001,5", "T0", "T1", "S0", "S1"}),
         2,
         {{"T0", "S0", ""}, {"T1", "S1", ""}}},
        {"SP and Pw polling",
         head + fields({"1", "46001,5", "T0", "S0", "P0"}),
         1,
         {{"T0", "S0", "P0"}}},
        {"only T", head + fields({"2", "46001,5", "T0", ""}), 2, {{"T0", "", ""}, {"", "", ""}}},
        {"more devices on the server: the groups keep the server's count",
         head + fields({"3", "46001,5", "T0", "T1", "T2", "S0", "S1", "S2"}),
         2,
         {{"T0", "S0", ""}, {"T1", "S1", ""}}},
        {"fewer devices on the server: the others have no reply",
         head + fields({"1", "46001,5", "T0", "S0"}),
         3,
         {{"T0", "S0", ""}, {"", "", ""}, {"", "", ""}}},
    };
    // A fresh table for every case, so "" in the expectations proves that a stale "old" reply was
    // cleared, not merely left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceTable devices = devicesWithChannels(std::vector<qint16>(c.localDevices, 1));
        const ServerTick::AllModbus taken = ServerTick::applyAllModbus(c.reply, devices);
        EXPECT_TRUE(taken.taken);
        EXPECT_EQ(repliesOf(devices), c.expected);
    }
}

// What carries no device data clears every reply, so that the list shows no stale values.
TEST(ServerTickAllModbus, repliesThatCarryNoDataClearEveryDevice)
{
    // Each case is rejected (taken is false) and still clears every reply. "fewer replies"
    // announces 3 devices but carries only two T fields.
    const struct
    {
        const char* what;
        QString reply;
    } cases[] = {
        {"server not polling", QStringLiteral("0")},
        {"empty", QString()},
        {"device count not a number", fields({"1", "3000", "x", "46001,5", "T0"})},
        {"device count beyond the table", fields({"1", "3000", "256", "46001,5", "T0"})},
        {"fewer replies than devices", fields({"1", "3000", "3", "46001,5", "T0", "T1"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceTable devices = devicesWithChannels({1, 1});
        EXPECT_FALSE(ServerTick::applyAllModbus(c.reply, devices).taken);
        EXPECT_EQ(repliesOf(devices), (std::vector<Replies>{{"", "", ""}, {"", "", ""}}));
    }
}

// A "^" or a TAB inside a reply (noise on a line of the maker's protocol) is part of that
// reply: the devices after it keep their own.
TEST(ServerTickAllModbus, aCaretOrTabInsideAReplyStaysInIt)
{
    // The first reply, "+1^2\t3", holds "^2" and "\t3" but never the pair "^\t". The parser splits
    // only on that pair, so the devices after it keep T1, S0 and S1.
    DeviceTable devices = devicesWithChannels({1, 1});
    ASSERT_TRUE(ServerTick::applyAllModbus(
                    fields({"1", "3000", "2", "46001,5", "+1^2\t3", "T1", "S0", "S1"}), devices)
                    .taken);
    EXPECT_EQ(repliesOf(devices), (std::vector<Replies>{{"+1^2\t3", "S0", ""}, {"T1", "S1", ""}}));
}

TEST(ServerTickAllModbus, theCycleTimeReadsWithEitherSeparatorAndRepliesAreCut)
{
    // The same instant is written once with a comma and once with a dot. Both spellings must
    // convert to this value.
    const QDateTime expected = core::DateTime::toDateTime(46001.56347);
    const QString longReply(200, QLatin1Char('A'));
    for (const char* time : {"46001,56347", "46001.56347"}) {
        DeviceTable devices = devicesWithChannels({1});
        const auto taken = ServerTick::applyAllModbus(
            fields({"1", "3000", "1", QString::fromLatin1(time), longReply}), devices);
        EXPECT_EQ(taken.cycleTime, expected) << time;
        // The 200-character reply is cut to DeviceRecord::kReplyLength.
        EXPECT_EQ(devices.at(0).TReply, longReply.left(DeviceRecord::kReplyLength));
    }
    DeviceTable devices = devicesWithChannels({1});
    // A time field that is not a number leaves cycleTime empty.
    EXPECT_FALSE(
        ServerTick::applyAllModbus(fields({"1", "3000", "1", "gestern", "T0"}), devices).cycleTime);
}

// Nine fields per device, four hex digits per channel, in record order.
TEST(ServerTickGstat, wordsGoToTheMonitoringArraysOfTheirDevice)
{
    // Two devices, with 2 and 1 channels. Word k is "%1FFFE", with k as four hex digits
    // ("0000FFFE", "0001FFFE", …, "0008FFFE"). Word 0 is then replaced by "00007FFF".
    DeviceTable devices = devicesWithChannels({2, 1});
    QStringList words;
    for (int k = 0; k < ServerTick::kMonitoringArrays; ++k)
        words << QStringLiteral("%1FFFE").arg(k, 4, 16, QLatin1Char('0')).toUpper();
    words[0] = QStringLiteral("00007FFF");
    const QString reply = fields(QStringList{"2", "0"} + words + QStringList{"1"} +
                                 QStringList(ServerTick::kMonitoringArrays, "FFFF"));

    ServerTick::applyGstat(reply, devices);

    const DeviceRecord& first = devices.at(0);
    // The words are signed 16-bit. Array 0 is RunState: 0000 gives 0 and 7FFF gives 32767. Arrays
    // 1–7 are StatusWords[0..6]: 0001 gives 1 and FFFE gives -2. Array 8 is ProgramIcon: 0008
    // gives 8.
    EXPECT_EQ(first.RunState[0], 0);
    EXPECT_EQ(first.RunState[1], 0x7FFF);
    EXPECT_EQ(first.StatusWords[0][0], 1);
    EXPECT_EQ(first.StatusWords[0][1], -2);
    EXPECT_EQ(first.StatusWords[6][0], 7);
    EXPECT_EQ(first.ProgramIcon[0], 8);
    EXPECT_EQ(first.ProgramIcon[1], -2);
    // The second device has one channel and every field "FFFF", so its first word is -1.
    EXPECT_EQ(devices.at(1).RunState[0], -1);
    EXPECT_EQ(devices.at(1).ProgramIcon[0], -1);
}

TEST(ServerTickGstat, boundsAndTheFirstUnreadableFieldEndTheReading)
{
    // In each field, channel 0 is "0001" and channel 1 is "0002".
    const QStringList nine(ServerTick::kMonitoringArrays, QStringLiteral("00010002"));
    {
        SCOPED_TRACE("a device index beyond the local table is passed over");
        DeviceTable devices = devicesWithChannels({1});
        // Index 5 has no local device, so its nine fields are passed over and index 0 is still
        // read. The local device has one channel, so RunState[1] keeps its marker.
        ServerTick::applyGstat(fields(QStringList{"2", "5"} + nine + QStringList{"0"} + nine),
                               devices);
        EXPECT_EQ(devices.at(0).RunState[0], 1);
        EXPECT_EQ(devices.at(0).RunState[1], DeviceRecord::kNotRead); // beyond local `Canals`
    }
    {
        SCOPED_TRACE("a field shorter than the local channels ends it; earlier words stay");
        DeviceTable devices = devicesWithChannels({3, 1});
        // Words are read channel by channel: channel 0 in all nine arrays, then channel 1 in all
        // nine. Channel 2 needs digits 9–12, which the 8-digit field lacks. Reading stops there,
        // and device 1 is never reached.
        ServerTick::applyGstat(fields(QStringList{"2", "0"} + nine + QStringList{"1"} + nine),
                               devices);
        EXPECT_EQ(devices.at(0).RunState[1], 2);
        EXPECT_EQ(devices.at(0).ProgramIcon[1], 2);
        EXPECT_EQ(devices.at(0).RunState[2], DeviceRecord::kNotRead);
        EXPECT_EQ(devices.at(1).RunState[0], DeviceRecord::kNotRead);
    }
    {
        SCOPED_TRACE("a word that is no hex number ends it");
        DeviceTable devices = devicesWithChannels({2});
        QStringList bad = nine;
        // The field of array 3 (StatusWords[2]) has a bad channel-1 word. Channel 0 of every array
        // and channel 1 of arrays 0–2 are read before it.
        bad[3] = QStringLiteral("0001zz02");
        ServerTick::applyGstat(fields(QStringList{"1", "0"} + bad), devices);
        EXPECT_EQ(devices.at(0).StatusWords[1][0], 1); // channel 0 of arrays 0..8 came first
        EXPECT_EQ(devices.at(0).StatusWords[1][1], 2);
        EXPECT_EQ(devices.at(0).StatusWords[2][1], DeviceRecord::kNotRead);
        EXPECT_EQ(devices.at(0).RunState[1], 2);
    }
    {
        SCOPED_TRACE("a count that is no number reads nothing");
        DeviceTable devices = devicesWithChannels({2});
        ServerTick::applyGstat(fields(QStringList{"x", "0"} + nine), devices);
        EXPECT_EQ(devices.at(0).RunState[0], DeviceRecord::kNotRead);
    }
}

// Runs real ticks against a fake server on loopback, with one two-channel device and a short reply
// timeout.
class ServerTickRun : public ::testing::Test
{
protected:
    // The sockets need a Qt application object, so one exists before any test of the suite runs.
    static void SetUpTestSuite() { testing::ensureApplication(); }

    void SetUp() override
    {
        m_station.devices() = devicesWithChannels({2});
        m_station.settings().set(core::SettingKey::SourceServerAddress,
                                 QStringLiteral("127.0.0.1"));
        m_station.settings().set(core::SettingKey::ReplyTimeout, 100);
    }

    // The port is set on every call so that one fixture can point at different servers. Only
    // Activity texts are collected, cleared before each run.
    std::optional<QDateTime> tick(quint16 port)
    {
        m_station.settings().set(core::SettingKey::SourceServerPort, QString::number(port));
        m_panels.clear();
        return m_tick.run(m_station, [this](core::StatusKind kind, const QString& text) {
            if (kind == core::StatusKind::Activity)
                m_panels.append(text);
        });
    }

    core::Station m_station{QString()};
    // One ServerTick serves all ticks of a test, so its serverState carries over from one run to
    // the next.
    ServerTick m_tick;
    QStringList m_panels;
};

TEST_F(ServerTickRun, aPollingServerFillsRepliesAndWords)
{
    // The gstat reply gives RunState one field, "00030004", and each later array the field "0".
    FakeLineServer server(
        {{QStringLiteral("allmodbus"), fields({"1", "1000", "1", "46001,5", "T0", "S0"})},
         {QStringLiteral("gstat"),
          fields({"1", "0", "00030004", "0", "0", "0", "0", "0", "0", "0", "0"})}});

    const auto time = tick(server.port());

    EXPECT_EQ(time, core::DateTime::toDateTime(46001.5));
    EXPECT_EQ(server.requests(), (QStringList{"allmodbus", "gstat"}));
    EXPECT_EQ(m_panels, QStringList{QStringLiteral(" Идет прием по TCP/IP")});
    EXPECT_EQ(m_station.devices().at(0).TReply, QStringLiteral("T0"));
    EXPECT_EQ(m_station.devices().at(0).SpReply, QStringLiteral("S0"));
    // The second array's field holds no word: reading ended after the first word.
    EXPECT_EQ(m_station.devices().at(0).RunState[0], 3);
    EXPECT_EQ(m_station.devices().at(0).StatusWords[0][0], DeviceRecord::kNotRead);
    EXPECT_EQ(m_tick.serverState(), QLatin1Char('1'));
}

// A server that is off, and one that cannot be reached, leave no values and no "gstat".
TEST_F(ServerTickRun, aServerThatIsOffOrGoneClearsTheReplies)
{
    {
        FakeLineServer server(FakeLineServer::Replies{
            {QStringLiteral("allmodbus"), fields({"1", "1000", "1", "46001,5", "T0", "S0"})}});
        tick(server.port());
        ASSERT_EQ(m_station.devices().at(0).TReply, QStringLiteral("T0"));
    }
    // A listener opened and closed again, so the connection fails.
    const quint16 gone = FakeLineServer::closedPort();
    EXPECT_FALSE(tick(gone));
    EXPECT_EQ(m_panels, QStringList{QStringLiteral(" Сервер TCP/IP выключен")});
    EXPECT_TRUE(m_station.devices().at(0).TReply.isEmpty());
    EXPECT_TRUE(m_station.devices().at(0).SpReply.isEmpty());
    // Nothing was read from the missing server, so the '1' from the first tick is kept.
    EXPECT_EQ(m_tick.serverState(), QLatin1Char('1')); // the last state read stays

    FakeLineServer off(FakeLineServer::Replies{{QStringLiteral("allmodbus"), QStringLiteral("0")}});
    // Sets TReply to "old" again, because the failed tick left it empty. The next tick has to
    // clear it to pass.
    m_station.devices().edit(0, [](DeviceRecord& d) { d.TReply = QStringLiteral("old"); });
    EXPECT_FALSE(tick(off.port()));
    // A state of "0" stops the tick before "gstat" is asked.
    EXPECT_EQ(off.requests(), QStringList{QStringLiteral("allmodbus")});
    EXPECT_EQ(m_panels, QStringList{QStringLiteral(" Сервер TCP/IP выключен")});
    EXPECT_TRUE(m_station.devices().at(0).TReply.isEmpty());
    EXPECT_EQ(m_tick.serverState(), QLatin1Char('0'));
}

} // namespace
} // namespace vostrand::network
