#include "comm/bus.h"
#include "comm/raw_exchange.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "comm_fakes.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

namespace vostrand::comm {
namespace {

using core::ExchangeStatus;
using namespace testing;

constexpr auto kTimeout = 200ms;
const QString kRead = QStringLiteral(":010301300001");

// Answers every request on `link` from the registers, the answer PDU changed by `shape`.
Responder shapedResponder(Link link, Registers registers,
                          std::function<QByteArray(QByteArray)> shape = {})
{
    return [=](const QByteArray& received) -> std::optional<FakeReply> {
        const auto pdu = requestPdu(link, received);
        if (!pdu)
            return std::nullopt;
        QByteArray answer = registers.answer(*pdu);
        if (shape)
            answer = shape(answer);
        return FakeReply{answer.isEmpty() ? QByteArray() : framed(link, answer)};
    };
}

class RawExchangeTest : public ::testing::TestWithParam<Link>
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    RawExchangeTest()
        : bus(std::make_unique<SerialTransport>(), std::make_unique<TcpTransport>())
    {
        bus.setTiming({kTimeout, 0ms});
    }

    void attach(Responder responder)
    {
        const Link link = GetParam();
        if (isSerial(link)) {
            pty = std::make_unique<PtyDevice>(std::move(responder));
            ASSERT_TRUE(pty->ok());
            ASSERT_TRUE(bus.selectPort({pty->slavePath(), 115200}));
        } else {
            tcp = std::make_unique<TcpDevice>(std::move(responder));
            route.tcp = TcpEndpoint{QStringLiteral("127.0.0.1"), tcp->port()};
        }
        route.protocol = testing_links::protocolOf(link);
    }

    RawReply exchange(const QString& command)
    {
        bus.setAsciiToTcp(fakeAsciiToTcp);
        RawExchange raw(bus);
        return raw.Exchange(command, route, kTimeout);
    }

    Bus bus;
    RawRoute route;
    std::unique_ptr<PtyDevice> pty;
    std::unique_ptr<TcpDevice> tcp;
};

TEST_P(RawExchangeTest, readAnswerIsNormalisedWhateverTheFraming)
{
    attach(shapedResponder(GetParam(), Registers{{{0x0130, 10}}}));
    const RawReply reply = exchange(kRead);
    EXPECT_EQ(reply.status, ExchangeStatus::Good);
    EXPECT_EQ(reply.reply, QStringLiteral("010302000AF0"));
    EXPECT_TRUE(reply.sent);
}

TEST_P(RawExchangeTest, writeAndExceptionRepliesAreTheirOwn)
{
    attach(shapedResponder(GetParam(), Registers{}, [](QByteArray answer) {
        if (answer.at(1) == 0x03)
            return QByteArray::fromHex("018302");
        return answer;
    }));
    const RawReply written = exchange(QStringLiteral(":01062430FFFB"));
    EXPECT_EQ(written.status, ExchangeStatus::Good);
    EXPECT_EQ(written.reply, QStringLiteral("01062430FFFBAB"));
    const RawReply refused = exchange(kRead);
    EXPECT_EQ(refused.status, ExchangeStatus::Exception);
    EXPECT_EQ(refused.reply, QStringLiteral("0183027A"));
}

TEST_P(RawExchangeTest, badCheckSumIsToldWithTheSumThatCame)
{
    const Link link = GetParam();
    attach([link](const QByteArray& received) -> std::optional<FakeReply> {
        const auto pdu = requestPdu(link, received);
        if (!pdu)
            return std::nullopt;
        QByteArray bytes = framed(link, Registers{}.answer(*pdu));
        if (link == Link::ModbusTcp)
            return FakeReply{bytes}; // Modbus TCP carries no check sum to break
        const qsizetype at = link == Link::SerialAscii || link == Link::TcpAscii ? bytes.size() - 3
                                                                                 : bytes.size() - 1;
        bytes[at] = bytes[at] == '0' ? '1' : static_cast<char>(bytes[at] ^ 0x01);
        return FakeReply{bytes};
    });
    const RawReply reply = exchange(kRead);
    if (link == Link::ModbusTcp) {
        EXPECT_EQ(reply.status, ExchangeStatus::Good);
        return;
    }
    EXPECT_EQ(reply.status, ExchangeStatus::ChecksumError);
    EXPECT_TRUE(reply.reply.startsWith(QStringLiteral("0103020130"))) << reply.reply.toStdString();
    EXPECT_EQ(reply.receivedCheck.size(),
              link == Link::SerialAscii || link == Link::TcpAscii ? 2 : 4);
}

TEST_P(RawExchangeTest, repliesOfAnotherAddressCutOrMissingAreNoReply)
{
    const struct
    {
        const char* name;
        std::function<QByteArray(QByteArray)> shape;
    } cases[] = {
        {"another address",
         [](QByteArray answer) {
             answer[0] = 0x05;
             return answer;
         }},
        {"another function",
         [](QByteArray answer) {
             answer[1] = 0x04;
             return answer;
         }},
        {"byte count beyond the data",
         [](QByteArray answer) {
             return answer.left(4);
         }},
        {"silent",
         [](QByteArray) {
             return QByteArray();
         }},
    };
    for (const auto& c : cases) {
        pty.reset();
        tcp.reset();
        attach(shapedResponder(GetParam(), Registers{}, c.shape));
        QElapsedTimer timer;
        timer.start();
        const RawReply reply = exchange(kRead);
        const bool asciiCut = std::string_view(c.name) == "byte count beyond the data" &&
                              (GetParam() == Link::SerialAscii || GetParam() == Link::TcpAscii ||
                               GetParam() == Link::ModbusTcp);
        // ASCII and Modbus TCP frames end by their own marks: a short read is whole, and the
        // command line calls it not interpretable.
        if (asciiCut)
            EXPECT_TRUE(reply.answered()) << c.name;
        else
            EXPECT_FALSE(reply.answered()) << c.name << ": " << reply.reply.toStdString();
        EXPECT_LT(timer.elapsed(), 3 * kTimeout.count()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, RawExchangeTest,
                         ::testing::Values(Link::SerialAscii, Link::SerialRtu, Link::TcpAscii,
                                           Link::TcpRtu, Link::ModbusTcp),
                         [](const auto& param) { return testing_links::linkName(param.param); });

TEST(RawExchangeCommand, onlyWholeHexCommandsAreFramed)
{
    const struct
    {
        const char* command;
        bool framed;
    } cases[] = {
        {":050301300001", true},
        {":0503", true},
        {"050301300001", false},
        {":05030130000", false},
        {":05O301300001", false},
        {":05", false},
        {"", false},
        {":", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RawExchange::commandBytes(QString::fromLatin1(c.command)).has_value(), c.framed)
            << c.command;
    const QString longest = QLatin1Char(':') + QString(2 * RawExchange::kMaxCommandBytes, u'A');
    EXPECT_TRUE(RawExchange::commandBytes(longest));
    EXPECT_FALSE(RawExchange::commandBytes(longest + QStringLiteral("AA")));
    EXPECT_FALSE(RawExchange::commandBytes(QString(10000, u'0').prepend(u':')));
}

TEST(RawExchangeCommand, unframedCommandSendsNothingAndAFloodStaysBounded)
{
    ensureApplication();
    // A device that pours out bytes that never make a frame.
    PtyDevice flood([](const QByteArray&) -> std::optional<FakeReply> {
        return FakeReply{QByteArray(4000, ':')};
    });
    ASSERT_TRUE(flood.ok());
    Bus bus(std::make_unique<SerialTransport>(), std::make_unique<TcpTransport>());
    bus.setTiming({kTimeout, 0ms});
    ASSERT_TRUE(bus.selectPort({flood.slavePath(), 115200}));
    RawExchange raw(bus);
    EXPECT_FALSE(raw.Exchange(QStringLiteral(":05031"), {}, kTimeout).sent);
    QThread::msleep(50);
    EXPECT_EQ(flood.requestCount(), 0);

    QElapsedTimer timer;
    timer.start();
    const RawReply reply = raw.Exchange(kRead, {}, kTimeout);
    EXPECT_FALSE(reply.answered());
    EXPECT_LT(timer.elapsed(), 3 * kTimeout.count());
}

} // namespace
} // namespace vostrand::comm
