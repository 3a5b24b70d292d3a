/*
 * Runs the Modbus exchanges and the maker-protocol exchange end to end against fake devices on a
 * pseudo-terminal or a local TCP server. Each test builds a Bus with real serial and TCP
 * transports, a device table and a ModbusExchanges over both. The fixture records pauses and
 * status texts instead of sleeping or showing them. attach lists device "01" and starts the fake
 * device that answers it, so it must run before any exchange. Parameterised suites run the block
 * read across every link framing and fault. The other tests cover late replies, TCP connections, a
 * missing conversion, single-register and clock exchanges, identification mode and port failures.
 */
#include "comm/bus.h"
#include "comm/maker_exchange.h"
#include "comm/modbus_exchanges.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "comm_fakes.h"
#include "core/device_table.h"
#include "station_builder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace vostrand::comm {
namespace {

using core::ExchangeStatus;
using namespace testing;

// Reply timeout handed to the bus as the first timing value; the serial block read waits three
// times this, 900 ms, which the prompt-reply tests measure against.
constexpr auto kTimeout = 300ms;

using core::LinkProtocol;
using testing_links::protocolOf;
using testing_support::DeviceBuilder;

// Builds a device record for the serial link; the port it talks over is the one selected on the
// bus in attach.
core::DeviceRecord serialDevice(const QString& address, LinkProtocol protocol)
{
    return DeviceBuilder(address, 8).speaking(protocol);
}

// Builds a device record reached over TCP at the loopback address, so the fake TcpDevice listening
// on `port` answers it.
core::DeviceRecord tcpDevice(const QString& address, LinkProtocol protocol, quint16 port)
{
    return DeviceBuilder(address, 8).overTcp(QStringLiteral("127.0.0.1"), port, protocol);
}

// A Bus on the test thread with real transports; pauses are recorded, not slept.
class ExchangesTest : public ::testing::Test
{
protected:
    // ensureApplication runs once before any test of the suite, ahead of every Bus and socket the
    // fixtures create.
    static void SetUpTestSuite() { ensureApplication(); }

    // Members are built in declaration order, so devices exists before bus, and both before
    // exchanges, which is built from them.
    ExchangesTest()
        : bus(std::make_unique<SerialTransport>(), std::make_unique<TcpTransport>())
        , exchanges(bus, devices)
    {
        // The fake conversion builds the Modbus TCP frame from the ASCII one; the
        // missing-conversion test replaces it with an empty one.
        bus.setAsciiToTcp(fakeAsciiToTcp);
        // Timeout 300 ms and delay 50 ms; single-register exchanges pause half the delay (25 ms)
        // afterwards, and TCP block reads pause the whole delay, as the pause checks below expect.
        bus.setTiming({kTimeout, 50ms});
        // Pauses only land in `pauses`, so tests run at full speed and can check their lengths; a
        // test that wants no pause checks that the vector stays empty.
        bus.setPauser([this](std::chrono::milliseconds pause) { pauses.push_back(pause); });
        QObject::connect(&bus, &Bus::statusText,
                         [this](core::StatusKind kind, const QString& text) {
                             // Kept in arrival order so tests can look at back() for the latest
                             // message.
                             statusTexts.push_back({kind, text});
                         });
    }

    // Lists one device "01" on `link`, served by `responder`.
    void attach(Link link, Responder responder, qint32 baud = 115200)
    {
        // An ASSERT inside this void helper only returns from attach; the test body goes on, so a
        // failed port open also shows up as later failures.
        if (isSerial(link)) {
            // The pty's slave path is the serial port the bus opens; the responder sees what the
            // bus writes to it.
            pty = std::make_unique<PtyDevice>(std::move(responder));
            ASSERT_TRUE(pty->ok());
            // The baud rate defaults to 115200 unless a test passes another.
            ASSERT_TRUE(bus.selectPort({pty->slavePath(), baud}));
            EXPECT_TRUE(devices.append(serialDevice(QStringLiteral("01"), protocolOf(link))));
        } else {
            // TCP needs no port selection: the device record carries the fake server's port.
            tcp = std::make_unique<TcpDevice>(std::move(responder));
            EXPECT_TRUE(
                devices.append(tcpDevice(QStringLiteral("01"), protocolOf(link), tcp->port())));
        }
    }

    // Listed devices; exchanges address them by their index in this table, 0 being the first
    // appended.
    core::DeviceTable devices;
    Bus bus;
    ModbusExchanges exchanges;
    // Owns the fake serial device and keeps the port served for the whole test.
    std::unique_ptr<PtyDevice> pty;
    // Owns the fake TCP device; tests read its port and connection count.
    std::unique_ptr<TcpDevice> tcp;
    // Every pause the bus asked for, in order.
    std::vector<std::chrono::milliseconds> pauses;
    // Every statusText signal as (kind, text), in emission order.
    std::vector<std::pair<core::StatusKind, QString>> statusTexts;
};

// One row of the block-read table: the link framing, the fault the fake device injects, and the
// status the read must end with.
struct StatusCase
{
    Link link;
    Fault fault;
    ExchangeStatus expected;
};

class BlockStatusTest : public ExchangesTest, public ::testing::WithParamInterface<StatusCase>
{};

TEST_P(BlockStatusTest, blockReadEndsWithTheStatusOfTheReply)
{
    const StatusCase c = GetParam();
    // Two registers are set so the check below can tell a stored value from an address; 0xFFF6
    // also shows that a value with its top bit set comes through unchanged.
    attach(c.link, deviceResponder(c.link, Registers{{{0x0000, 235}, {0x0003, 0xFFF6}}}, c.fault));

    // The first argument is the device's index in the table, then 8 registers from address 0x0000.
    const BlockReply block = exchanges.ReadRegisterBlock(0, 8, 0x0000);

    EXPECT_EQ(block.status, c.expected);
    if (c.expected == ExchangeStatus::Good) {
        // Whatever the framing, the reply text is normalised to address 01, function 03 and byte
        // count 0x10, that is 16 bytes for 8 registers.
        EXPECT_EQ(block.reply.left(6), QStringLiteral("010310"));
        // Every framing hands over the same eight values (an unset register holds its address).
        EXPECT_EQ(block.registers(), (std::vector<quint16>{235, 1, 2, 0xFFF6, 4, 5, 6, 7}));
    }
    if (c.expected == ExchangeStatus::Exception) {
        // An exception reply shows function 0x83, the read function 0x03 with its top bit set,
        // then exception code 02; it carries no register values.
        EXPECT_EQ(block.reply.left(6), QStringLiteral("018302"));
        EXPECT_TRUE(block.registers().empty());
    }
}

// Each link framing is paired with the faults it can show; a partial reply ends as NoReply on
// every link, and Modbus TCP has no check sum case because its frames carry none.
INSTANTIATE_TEST_SUITE_P(
    EveryFraming, BlockStatusTest,
    ::testing::Values(
        StatusCase{Link::SerialAscii, Fault::None, ExchangeStatus::Good},
        StatusCase{Link::SerialAscii, Fault::Silent, ExchangeStatus::NoReply},
        StatusCase{Link::SerialAscii, Fault::BadChecksum, ExchangeStatus::ChecksumError},
        StatusCase{Link::SerialAscii, Fault::Exception, ExchangeStatus::Exception},
        StatusCase{Link::SerialAscii, Fault::Partial, ExchangeStatus::NoReply},
        StatusCase{Link::SerialRtu, Fault::None, ExchangeStatus::Good},
        StatusCase{Link::SerialRtu, Fault::Silent, ExchangeStatus::NoReply},
        StatusCase{Link::SerialRtu, Fault::BadChecksum, ExchangeStatus::ChecksumError},
        StatusCase{Link::SerialRtu, Fault::Exception, ExchangeStatus::Exception},
        StatusCase{Link::SerialRtu, Fault::Partial, ExchangeStatus::NoReply},
        StatusCase{Link::TcpAscii, Fault::None, ExchangeStatus::Good},
        StatusCase{Link::TcpAscii, Fault::Silent, ExchangeStatus::NoReply},
        StatusCase{Link::TcpAscii, Fault::BadChecksum, ExchangeStatus::ChecksumError},
        StatusCase{Link::TcpAscii, Fault::Exception, ExchangeStatus::Exception},
        StatusCase{Link::TcpAscii, Fault::Partial, ExchangeStatus::NoReply},
        StatusCase{Link::TcpRtu, Fault::None, ExchangeStatus::Good},
        StatusCase{Link::TcpRtu, Fault::BadChecksum, ExchangeStatus::ChecksumError},
        StatusCase{Link::TcpRtu, Fault::Exception, ExchangeStatus::Exception},
        StatusCase{Link::TcpRtu, Fault::Partial, ExchangeStatus::NoReply},
        StatusCase{Link::ModbusTcp, Fault::None, ExchangeStatus::Good},
        StatusCase{Link::ModbusTcp, Fault::Silent, ExchangeStatus::NoReply},
        StatusCase{Link::ModbusTcp, Fault::Exception, ExchangeStatus::Exception},
        StatusCase{Link::ModbusTcp, Fault::Partial, ExchangeStatus::NoReply}));

// Runs on every link framing.
class PromptReplyTest : public ExchangesTest, public ::testing::WithParamInterface<Link>
{};

// The serial block wait is 3 × 300 ms; a prompt reply must end it at once.
TEST_P(PromptReplyTest, waitEndsAsSoonAsTheReplyIsWhole)
{
    // Registers{} leaves every register at its own address; only the status and the timing matter
    // here.
    attach(GetParam(), deviceResponder(GetParam(), Registers{}, Fault::None));
    QElapsedTimer elapsed;
    elapsed.start();

    const BlockReply block = exchanges.ReadRegisterBlock(0, 8, 0x0000);

    EXPECT_EQ(block.status, ExchangeStatus::Good);
    // 150 ms is far below the 900 ms serial wait and the 300 ms timeout, so passing means the read
    // stopped on a whole reply rather than at its deadline.
    EXPECT_LT(elapsed.elapsed(), 150);
    EXPECT_TRUE(pauses.empty()); // the polling pass pauses, not the block read
}

TEST_P(PromptReplyTest, exceptionReplyEndsTheWaitToo)
{
    // An exception reply is shorter than a data reply; the wait must recognise it as whole too.
    attach(GetParam(), deviceResponder(GetParam(), Registers{}, Fault::Exception));
    QElapsedTimer elapsed;
    elapsed.start();

    EXPECT_EQ(exchanges.ReadRegisterBlock(0, 8, 0x0000).status, ExchangeStatus::Exception);
    EXPECT_LT(elapsed.elapsed(), 150);
}

INSTANTIATE_TEST_SUITE_P(EveryFraming, PromptReplyTest,
                         ::testing::Values(Link::SerialAscii, Link::SerialRtu, Link::TcpAscii,
                                           Link::TcpRtu, Link::ModbusTcp));

TEST_F(ExchangesTest, lateReplyIsNotTakenForNextRequest)
{
    // The first request is answered after its wait ended; the device then falls silent.
    std::atomic<int> served{0};
    // The responder returns nullopt until asciiRequestPdu finds a whole request in the bytes
    // received so far.
    attach(Link::SerialAscii, [&](const QByteArray& received) -> std::optional<FakeReply> {
        const auto pdu = asciiRequestPdu(received);
        if (!pdu)
            return std::nullopt;
        // Only the first request is answered; every later one gets an empty FakeReply, which is
        // the device falling silent.
        if (served++ > 0)
            return FakeReply{};
        // Answers after 400 ms, past the whole wait of 3 × 100 ms set below.
        return FakeReply{asciiLine(Registers{}.answer(*pdu)), 400ms};
    });
    // Timeout 100 ms, so the serial block wait ends at 300 ms; delay 0 ms.
    bus.setTiming({100ms, 0ms});

    EXPECT_EQ(exchanges.ReadRegisterBlock(0, 8, 0x0000).status, ExchangeStatus::NoReply);
    std::this_thread::sleep_for(200ms); // the late reply is in before the next request leaves
    // The stale reply already sits in the receive buffer; taking it would make this read Good, so
    // NoReply shows it was passed over.
    EXPECT_EQ(exchanges.ReadRegisterBlock(0, 8, 0x0000).status, ExchangeStatus::NoReply);
}

TEST_F(ExchangesTest, lateReplyArrivingDuringTheNextWaitIsPassedOver)
{
    // Device 01 answers late, into the wait of the request to 02, which stays unanswered.
    attach(Link::SerialAscii, [](const QByteArray& received) -> std::optional<FakeReply> {
        const auto pdu = asciiRequestPdu(received);
        if (!pdu)
            return std::nullopt;
        // The first PDU byte is the unit address: requests to any device other than 01 go
        // unanswered.
        if (pdu->at(0) != 0x01)
            return FakeReply{};
        // 350 ms lands about 50 ms into the next request's 300 ms wait.
        return FakeReply{asciiLine(Registers{}.answer(*pdu)), 350ms};
    });
    // Device "02" is appended second, so index 1 in the second read addresses it.
    EXPECT_TRUE(devices.append(serialDevice(QStringLiteral("02"), LinkProtocol::ModbusAscii)));
    bus.setTiming({100ms, 0ms});

    EXPECT_EQ(exchanges.ReadRegisterBlock(0, 8, 0x0000).status, ExchangeStatus::NoReply);
    // Good here would mean the late reply from 01 was taken as the answer from 02.
    EXPECT_EQ(exchanges.ReadRegisterBlock(1, 8, 0x0000).status, ExchangeStatus::NoReply);
}

TEST_F(ExchangesTest, tcpConnectFailureIsNoReplyWithinTheTimeout)
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port; leaving the scope closes the
        // server, so nothing listens on that port afterwards.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        closedPort = server.serverPort();
    }
    EXPECT_TRUE(
        devices.append(tcpDevice(QStringLiteral("01"), LinkProtocol::ModbusTcp, closedPort)));
    QElapsedTimer elapsed;
    elapsed.start();

    EXPECT_EQ(exchanges.ReadRegisterBlock(0, 8, 0x0000).status, ExchangeStatus::NoReply);
    // A refused connect must end the exchange well within a second rather than run into a longer
    // deadline.
    EXPECT_LT(elapsed.elapsed(), 1000);
}

TEST_F(ExchangesTest, everyTcpExchangeHasAConnectionOfItsOwn)
{
    attach(Link::ModbusTcp, deviceResponder(Link::ModbusTcp, Registers{}, Fault::None));

    exchanges.ReadRegisterBlock(0, 2, 0x0000);
    exchanges.ReadRegisterBlock(0, 2, 0x0030);

    // Each read opened its own connection to the fake server, so two reads count two connections.
    EXPECT_EQ(tcp->connectionCount(), 2);
}

TEST_F(ExchangesTest, missingConversionIsReportedAndNoReply)
{
    // An empty converter stands for the conversion export being unavailable.
    bus.setAsciiToTcp({});
    // Built after the converter is cleared, on the same bus and table as the fixture's exchanges.
    ModbusExchanges withoutLibrary(bus, devices);
    std::vector<QString> failures;
    QObject::connect(&bus, &Bus::repeatingFailure,
                     [&](const QString& text) { failures.push_back(text); });
    // No fake server is attached; the read fails for the missing conversion.
    EXPECT_TRUE(devices.append(tcpDevice(QStringLiteral("01"), LinkProtocol::ModbusTcp, 502)));

    // Every exchange reports it; the window decides how often it is shown.
    EXPECT_EQ(withoutLibrary.ReadRegisterBlock(0, 8, 0x0000).status, ExchangeStatus::NoReply);
    EXPECT_EQ(withoutLibrary.ReadRegisterBlock(0, 8, 0x0030).status, ExchangeStatus::NoReply);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("convert_MODBUS_ASCII_to_TCP")));
    // The same text each time, so a receiver can recognise it as repeating.
    EXPECT_EQ(failures[1], failures[0]);
}

TEST_F(ExchangesTest, singleRegisterReadsAndWrites)
{
    attach(Link::SerialRtu,
           deviceResponder(Link::SerialRtu, Registers{{{0x0573, 1234}}}, Fault::None));

    // With 1 as the second argument and address 0x0173, the expected 1234 is held only at 0x0573,
    // while an unset register would return its own address, so the request reaches 0x0400 above
    // the given address.
    const RegisterReply read = exchanges.ReadRegister(QStringLiteral("01"), 1, 0x0173);
    EXPECT_EQ(read.status, ExchangeStatus::Good);
    EXPECT_EQ(read.value, 1234);

    const WriteReply write = exchanges.WriteRegister(QStringLiteral("01"), 1, 0x0173, 777);
    EXPECT_EQ(write.status, ExchangeStatus::Good);
    EXPECT_TRUE(write.written);
    // The write's echo carries back the value written.
    EXPECT_EQ(write.echoed, 777);

    // Half the delay after each.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{25ms, 25ms}));
}

TEST_F(ExchangesTest, failedReadsGiveNoValueAndTheirStatus)
{
    attach(Link::SerialAscii, deviceResponder(Link::SerialAscii, Registers{}, Fault::BadChecksum));

    const RegisterReply read = exchanges.ReadRegister(QStringLiteral("01"), 0, 0x0173);
    EXPECT_EQ(read.status, ExchangeStatus::ChecksumError);
    // A failed read yields kNoValueRaw from valueOrNoValue instead of a number.
    EXPECT_EQ(read.valueOrNoValue(), core::kNoValueRaw);
}

TEST_F(ExchangesTest, writeExceptionSetsTheFlag)
{
    attach(Link::SerialAscii, deviceResponder(Link::SerialAscii, Registers{}, Fault::Exception));

    const WriteReply write = exchanges.WriteRegister(QStringLiteral("01"), 0, 0x0173, 5);

    EXPECT_EQ(write.status, ExchangeStatus::Exception);
    // An exception sets the flag, leaves written false and gives no echoed value.
    EXPECT_TRUE(write.exception);
    EXPECT_FALSE(write.written);
    EXPECT_EQ(write.echoedOrNoValue(), core::kNoValueRaw);
}

TEST_F(ExchangesTest, clockIsReadAndWrittenAsSixRegisters)
{
    // Six consecutive registers from 0x0100 hold year, month, day, hour, minute and second; the
    // expected QDateTime counts the year register from 2000.
    attach(Link::SerialAscii, deviceResponder(Link::SerialAscii,
                                              Registers{{{0x0100, 24},
                                                         {0x0101, 3},
                                                         {0x0102, 15},
                                                         {0x0103, 13},
                                                         {0x0104, 45},
                                                         {0x0105, 30}}},
                                              Fault::None));

    const DateTimeReply clock = exchanges.ReadDateTime(QStringLiteral("01"), 0x0100);
    EXPECT_EQ(clock.status, ExchangeStatus::Good);
    EXPECT_EQ(clock.dateTime, QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));

    // Writes the time just read back to the same six registers.
    EXPECT_TRUE(exchanges.WriteSixRegisters(QStringLiteral("01"), 0x0100, *clock.dateTime).written);
}

TEST_F(ExchangesTest, refusedClockWriteShowsNoTime)
{
    attach(Link::SerialAscii, deviceResponder(Link::SerialAscii, Registers{}, Fault::Exception));
    // The text table maps the key no_time to a known string, so the status line can be compared
    // with it.
    bus.setTexts(core::TextTable({{QStringLiteral("no_time"), QStringLiteral("no time")}}));

    const ClockWriteReply write =
        exchanges.WriteSixRegisters(QStringLiteral("01"), 0x0100, QDateTime::currentDateTime());

    EXPECT_FALSE(write.written);
    EXPECT_EQ(write.status, ExchangeStatus::Exception);
    ASSERT_FALSE(statusTexts.empty());
    // The refused clock write puts the no_time text on the status line.
    EXPECT_EQ(statusTexts.back().second, QStringLiteral("no time"));
}

TEST_F(ExchangesTest, unlistedDeviceGoesOutOnlyInIdentificationMode)
{
    // The pty is opened but no device is listed, so "05" is unknown to the table.
    pty = std::make_unique<PtyDevice>(
        deviceResponder(Link::SerialRtu, Registers{{{0x0130, 4}}}, Fault::None));
    ASSERT_TRUE(bus.selectPort({pty->slavePath(), 115200}));

    EXPECT_EQ(exchanges.ReadRegister(QStringLiteral("05"), 0, 0x0130).status,
              ExchangeStatus::NoReply);
    // Outside identification mode nothing is written to the port at all.
    EXPECT_EQ(pty->requestCount(), 0);

    // With an identification protocol set, unlisted addresses go out in that framing.
    bus.setIdentificationProtocol(core::LinkProtocol::ModbusRtu);
    const RegisterReply count = exchanges.ReadRegister(QStringLiteral("05"), 0, 0x0130);
    EXPECT_EQ(count.status, ExchangeStatus::Good);
    // 0x0130 holds 4 in the fake device and is answered in RTU.
    EXPECT_EQ(count.value, 4);
}

TEST_F(ExchangesTest, tcpIdentificationVariantsTakeTheLinkFromTheCaller)
{
    // No device is listed; the endpoint and the protocol come from the call.
    tcp = std::make_unique<TcpDevice>(
        deviceResponder(Link::TcpAscii, Registers{{{0x0130, 6}}}, Fault::None));
    const TcpEndpoint endpoint{QStringLiteral("127.0.0.1"), tcp->port()};

    const RegisterReply count = exchanges.ReadRegisterTcp(endpoint, LinkProtocol::ModbusAscii,
                                                          QStringLiteral("07"), 0x0130);
    EXPECT_EQ(count.value, 6);
    const BlockReply model = exchanges.ReadRegistersTcp(endpoint, LinkProtocol::ModbusAscii,
                                                        QStringLiteral("07"), 0x0131, 15);
    EXPECT_EQ(model.status, ExchangeStatus::Good);
    // One pause after each exchange: half the 50 ms delay after the single read, the whole delay
    // after the block read.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{25ms, 50ms}));
}

TEST_F(ExchangesTest, closedPortThatWillNotOpenSendsNoPollingRead)
{
    EXPECT_TRUE(devices.append(serialDevice(QStringLiteral("01"), LinkProtocol::ModbusAscii)));
    // No such device path, so the port stays closed.
    EXPECT_FALSE(bus.selectPort({QStringLiteral("/nonexistent/tty"), 9600}));

    EXPECT_EQ(exchanges.ReadRegisterBlock(0, 8, 0x0000).status, ExchangeStatus::NoReply);
    ASSERT_FALSE(statusTexts.empty());
    // The message is the Err_Port2 text followed by the port path.
    EXPECT_EQ(statusTexts.back(),
              std::make_pair(core::StatusKind::LinkMessage,
                             bus.texts().text(u"Err_Port2") + QStringLiteral(" /nonexistent/tty")));
}

TEST_F(ExchangesTest, makerProtocolExchange)
{
    pty = std::make_unique<PtyDevice>([](const QByteArray& received) -> std::optional<FakeReply> {
        // Waits for the carriage return that ends a request.
        if (!received.endsWith('\r'))
            return std::nullopt;
        // Any request other than the exact one for address 0C gets an empty reply.
        if (received != "&121\r")
            return FakeReply{};
        // Replies start with '>' and end with a carriage return.
        return FakeReply{QByteArray(">12+23.5_-1.2\r")};
    });
    ASSERT_TRUE(bus.selectPort({pty->slavePath(), 9600}));
    MakerExchange maker(bus);

    // Address "0C" goes out as decimal 12, followed by the command character '1', giving "&121\r";
    // the reply comes back without its '>' and carriage return.
    const MakerReply reply = maker.Exchange(QStringLiteral("0C"), QLatin1Char('1'), false);
    EXPECT_EQ(reply.status, ExchangeStatus::Good);
    EXPECT_EQ(reply.reply, QStringLiteral("12+23.5_-1.2"));

    // Any other address builds a different request, which the responder leaves unanswered.
    const MakerReply silent = maker.Exchange(QStringLiteral("05"), QLatin1Char('1'), false);
    EXPECT_EQ(silent.status, ExchangeStatus::NoReply);
    EXPECT_TRUE(silent.reply.isEmpty());
}

TEST_F(ExchangesTest, makerProtocolRefusesTcp)
{
    MakerExchange maker(bus);

    // The third argument true asks for TCP, which this exchange refuses without sending.
    EXPECT_EQ(maker.Exchange(QStringLiteral("05"), QLatin1Char('1'), true).status,
              ExchangeStatus::NoReply);
    ASSERT_FALSE(statusTexts.empty());
    // The refusal is reported as an Activity message.
    EXPECT_EQ(statusTexts.back().first, core::StatusKind::Activity);
    EXPECT_EQ(statusTexts.back().second,
              QStringLiteral("Протокол Vostrand через TCP/IP не работает"));
}

} // namespace
} // namespace vostrand::comm
