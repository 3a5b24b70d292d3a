/*
 * Drives the simulator through real endpoints: a pseudo-terminal line opened as a serial client
 * would open it, a Modbus TCP socket, and the built simulator program run as a child process.
 * SimulatorHost serves a Simulator fixture with instruments at addresses 1 and 2 and a clock fixed
 * at 0. Its start opens the listed endpoints, and its stop closes them and removes the pty link.
 * Serial exchanges go through SerialClient, which writes a request, then reads until a predicate
 * on the collected bytes holds or the wait ends.
 */
#include "sim/server_framing.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"
#include "sim_requests.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace vostrand::sim {
namespace {

using testing::asciiRequest;
using testing::instrument;
using testing::pdu;
using testing::rtuRequest;
using testing::tcpRequest;

// Upper bound in milliseconds on each wait for a connection, a reply or a process.
constexpr int kWaitMs = 3000;

// A serial line as a client opens it: plain POSIX termios, raw.
class SerialClient
{
public:
    // Opens the line read-write without making it the controlling terminal. If that works, the
    // line is set raw so no bytes are translated, and pending input and output are flushed.
    explicit SerialClient(const QString& path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY))
    {
        termios settings{};
        if (m_fd >= 0 && tcgetattr(m_fd, &settings) == 0) {
            cfmakeraw(&settings);
            tcsetattr(m_fd, TCSANOW, &settings);
            tcflush(m_fd, TCIOFLUSH);
        }
    }
    ~SerialClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The client owns its descriptor, and the destructor closes it, so copying is not allowed.
    SerialClient(const SerialClient&) = delete;
    SerialClient& operator=(const SerialClient&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Sends `request` and collects bytes until `complete` holds or `waitMs` passes.
    template <typename Complete>
    QByteArray exchange(const QByteArray& request, Complete complete, int waitMs = kWaitMs)
    {
        // A partial write returns an empty reply at once.
        if (::write(m_fd, request.constData(), static_cast<size_t>(request.size())) !=
            request.size())
            return {};
        QByteArray reply;
        // Polls again with the time left until the deadline. The loop stops when the predicate
        // holds, the deadline passes, poll times out or fails, or read returns 0 or an error.
        // Whatever has arrived is returned.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!complete(reply)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{m_fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                break;
            char chunk[256];
            const ssize_t count = ::read(m_fd, chunk, sizeof chunk);
            if (count <= 0)
                break;
            reply.append(chunk, count);
        }
        return reply;
    }

private:
    int m_fd;
};

// Completion predicate for text replies: the bytes end with the given terminator, such as CR LF.
auto endsWith(const char* end)
{
    return [end](const QByteArray& bytes) {
        return bytes.endsWith(end);
    };
}

// Completion predicate for fixed-length replies: at least count bytes have arrived.
auto hasBytes(qsizetype count)
{
    return [count](const QByteArray& bytes) {
        return bytes.size() >= count;
    };
}

class SimEndpoints : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Creates one application object for the suite unless one already exists. argc and argv
        // are static because the application keeps referring to them.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "vostrand_sim_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
    }

    void SetUp() override
    {
        // Each test gets its own temporary folder for pty links, removed with the fixture.
        ASSERT_TRUE(m_folder.isValid());
        InstrumentConfig first = instrument(1, 2);
        first.channels[0].shape = ValueShape(ValueShape::Kind::Constant, 23.5);
        ASSERT_FALSE(m_simulator.addInstrument(first));
        // Instrument 2 has one channel, and register 0x0130 reads back that count, 1, in the
        // exchanges below.
        ASSERT_FALSE(m_simulator.addInstrument(instrument(2, 1)));
        m_simulator.setClock([] { return 0.0; });
    }

    QTemporaryDir m_folder;
    Simulator m_simulator;
};

TEST_F(SimEndpoints, ptyLineAnswersEveryFramingAndOnlyTheAddressedInstrument)
{
    const QString link = m_folder.filePath(QStringLiteral("ttySIM0"));
    SimulatorHost host(m_simulator);
    EndpointSpec spec;
    spec.kind = EndpointSpec::Kind::Pty;
    spec.link = link;
    // start returns a false value on success. The endpoint description names the link and the pty
    // device it points to.
    ASSERT_FALSE(host.start({spec}));
    ASSERT_EQ(host.endpoints().size(), 1u);
    EXPECT_EQ(host.endpoints()[0].description,
              QStringLiteral("pty:%1 -> %2").arg(link, host.endpoints()[0].devicePath));
    {
        SerialClient line(link);
        ASSERT_TRUE(line.isOpen());
        EXPECT_EQ(line.exchange(":010300000001FB\r\n", endsWith("\r\n")), ":01030200EB0F\r\n");
        // Seven bytes is an RTU reply with one register: address, function, count, two data bytes
        // and two CRC bytes.
        const QByteArray rtu = line.exchange(rtuRequest(2, pdu(3, {0x0130, 1})), hasBytes(7));
        EXPECT_EQ(rtu, rtuRequest(2, QByteArray::fromHex("03020001")));
        EXPECT_EQ(line.exchange("&011\r", endsWith("\r")), ">01+23.5_+0.0\r");
        // Nothing is at address 9, so no byte arrives within 300 ms.
        EXPECT_TRUE(line.exchange(asciiRequest(9, pdu(3, {0, 1})), hasBytes(1), 300).isEmpty());
        // Garbage on the line, then a good request: the line recovers.
        const QByteArray noisy =
            QByteArray("\x01\x10\xFF", 3) + asciiRequest(2, pdu(3, {0x0130, 1}));
        // The three junk bytes before the frame are skipped and the ASCII request still gets its
        // reply.
        EXPECT_EQ(line.exchange(noisy, endsWith("\r\n")),
                  asciiRequest(2, QByteArray::fromHex("03020001")));
    }
    host.stop();
    // stop removes the symlink that start created.
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link goes with the endpoint";
}

TEST_F(SimEndpoints, requestLogSeesEveryRequestAndScatteredInstrumentsShareTheLine)
{
    InstrumentConfig claiming = instrument(200, 1);
    // Instrument 200 claims 70 channels but holds one. It shares the line with instruments 1 and
    // 2.
    claiming.reportedChannels = 70;
    ASSERT_FALSE(m_simulator.addInstrument(claiming));
    QStringList logged;
    // Every request reaching the host is recorded, answered or not, in the text
    // Simulator::describe gives.
    m_simulator.setRequestLog([&logged](Framing framing, QByteArrayView request) {
        logged << Simulator::describe(framing, request);
    });
    SimulatorHost host(m_simulator);
    EndpointSpec spec;
    spec.kind = EndpointSpec::Kind::Pty;
    spec.link = m_folder.filePath(QStringLiteral("ttySIM0"));
    ASSERT_FALSE(host.start({spec}));
    {
        SerialClient line(spec.link);
        ASSERT_TRUE(line.isOpen());
        // Register 0x0130 reads the reported count: 70 is 0x46.
        EXPECT_EQ(line.exchange(rtuRequest(200, pdu(3, {0x0130, 1})), hasBytes(7)),
                  rtuRequest(200, QByteArray::fromHex("03020046")));
        EXPECT_EQ(line.exchange(asciiRequest(2, pdu(3, {0x0130, 1})), endsWith("\r\n")),
                  asciiRequest(2, QByteArray::fromHex("03020001")));
        // Address 7 has no instrument and gets no reply, but its request still appears in the log.
        EXPECT_TRUE(line.exchange(asciiRequest(7, pdu(3, {0, 1})), hasBytes(1), 200).isEmpty());
    }
    host.stop();
    // The callback refers to the local list, so it is removed before the list goes away.
    m_simulator.setRequestLog({});
    // Each entry is the framing name and the frame in upper-case hex. RTU entries end with the
    // CRC, taken here from the request itself.
    EXPECT_EQ(logged,
              (QStringList{QStringLiteral("rtu C80301300001") +
                               QString::fromLatin1(
                                   rtuRequest(200, pdu(3, {0x0130, 1})).right(2).toHex().toUpper()),
                           QStringLiteral("ascii :020301300001C9"),
                           QStringLiteral("ascii :070300000001F5")}));
}

TEST_F(SimEndpoints, modbusTcpAnswersSeveralFramesPerConnectionAndDisconnectsOnDemand)
{
    SimulatorHost host(m_simulator);
    EndpointSpec spec; // tcp:127.0.0.1:0 mbtcp
    ASSERT_FALSE(host.start({spec}));
    // Port 0 lets the system choose; the port actually used is read back from the host's endpoint
    // list.
    const quint16 port = host.endpoints().at(0).port;
    ASSERT_NE(port, 0);

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    // Two requests sent in one write must be split and answered in order, each with its own
    // transaction id and unit.
    socket.write(tcpRequest(1, 1, pdu(3, {0, 1})) + tcpRequest(2, 2, pdu(3, {0x0130, 1})));
    const QByteArray expected = tcpRequest(1, 1, QByteArray::fromHex("030200EB")) +
                                tcpRequest(2, 2, QByteArray::fromHex("03020001"));
    QByteArray replies;
    while (replies.size() < expected.size() && socket.waitForReadyRead(kWaitMs))
        replies += socket.readAll();
    EXPECT_EQ(replies.toHex(), expected.toHex());

    // With a Disconnect fault on unit 1, the next request to it closes the connection and gets no
    // reply.
    m_simulator.addFault(1, {FaultKind::Disconnect});
    socket.write(tcpRequest(3, 1, pdu(3, {0, 1})));
    // The socket may already be closed when its state is checked, so it waits only while still
    // connected.
    if (socket.state() == QAbstractSocket::ConnectedState)
        socket.waitForDisconnected(kWaitMs);
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(socket.readAll().isEmpty());
}

class SimProgram : public SimEndpoints
{
protected:
    // Path of the built simulator program, fixed at compile time by the test build.
    static QString program() { return QStringLiteral(VOSTRAND_TEST_BIN_DIR "/vostrand-sim"); }
};

TEST_F(SimProgram, startsAnswersAndStopsCleanlyOnSigterm)
{
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "build the vostrand-sim target first";
    const QString link = m_folder.filePath(QStringLiteral("ttySIM1"));
    QProcess process;
    // tcp:0 asks for any free port. The device has two constant channels: 12.5 with one decimal
    // and −3 with none.
    process.start(program(), {"--listen", "tcp:0:mbtcp", "--listen", "pty:" + link, "--device",
                              "7:2:model=Тест,shape=constant,base=12.5/-3,decimals=1/0"});
    ASSERT_TRUE(process.waitForStarted(kWaitMs));
    QByteArray output;
    // Output is read until the program prints ready, which comes after its listening lines.
    while (!output.contains("ready\n") && process.waitForReadyRead(kWaitMs))
        output += process.readAllStandardOutput();
    ASSERT_TRUE(output.endsWith("ready\n")) << output.constData();
    // The TCP listening line carries the port that was chosen.
    const QRegularExpression tcpLine(QStringLiteral("listening tcp:127\\.0\\.0\\.1:(\\d+) mbtcp"));
    const QRegularExpressionMatch match = tcpLine.match(QString::fromUtf8(output));
    ASSERT_TRUE(match.hasMatch()) << output.constData();
    EXPECT_TRUE(output.contains("listening pty:" + link.toUtf8() + " -> /dev/"));

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), match.captured(1).toUShort());
    ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    // Function 4 reads two registers from 0 on unit 7, transaction 5. The expected words are 12.5
    // as 125 (0x007D) and −3 as 0xFFFD.
    socket.write(tcpRequest(5, 7, pdu(4, {0, 2})));
    QByteArray reply;
    // Thirteen bytes is the whole TCP reply: a 7-byte header, the function, the count and two
    // words.
    while (reply.size() < 13 && socket.waitForReadyRead(kWaitMs))
        reply += socket.readAll();
    EXPECT_EQ(reply.toHex(), tcpRequest(5, 7, QByteArray::fromHex("0404007DFFFD")).toHex());
    socket.close();
    {
        SerialClient line(link);
        EXPECT_EQ(line.exchange("&071\r", endsWith("\r")), ">07+12.5_-3\r");
    }

    // On SIGTERM the program must exit normally with code 0 and remove its pty link.
    process.terminate(); // SIGTERM
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST_F(SimProgram, badArgumentsExitWithStatusTwo)
{
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "build the vostrand-sim target first";
    // Each argument list is wrong in one way: an unknown transport, a port above 65535, device
    // address 300, an unknown shape, 60 channels, an unknown fault kind, a probability above 1, a
    // non-numeric delay, or an unknown option.
    const QStringList cases[] = {
        {"--listen", "udp:5:mbtcp"},
        {"--listen", "tcp:99999:mbtcp"},
        {"--device", "300:2"},
        {"--device", "1:2:shape=square"},
        {"--device", "1:60"},
        {"--fault", "1:melt"},
        {"--fault", "1:no-reply:1.5"},
        {"--late-ms", "soon"},
        {"--frobnicate"},
    };
    for (const QStringList& arguments : cases) {
        QProcess process;
        process.start(program(), arguments);
        ASSERT_TRUE(process.waitForFinished(kWaitMs));
        // Each must end with exit status 2 and an error on standard error that starts with the
        // program name.
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(process.readAllStandardError().startsWith("vostrand-sim: "))
            << arguments.join(' ').toStdString();
    }
}

} // namespace
} // namespace vostrand::sim
