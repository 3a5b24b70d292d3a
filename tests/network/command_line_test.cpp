/*
 * Tests the network side of the command line. CommandBuilder turns form fields into a comment line
 * and a command, or into a refusal text. CommandAnswers turns one command and its RawReply into
 * the lines shown to the user. MacroFile stores and loads such command lists. CommandRun is driven
 * step by step on a Bus until its job reports no further step. It sends each line to the device
 * listed under the line's address, over that device's own link, and collects the answers. The run
 * tests talk to real simulated instruments on a pseudo-terminal and on an RTU-over-TCP listener.
 */
#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "core/helper_library.h"
#include "network/command_answers.h"
#include "network/command_builder.h"
#include "network/command_run.h"
#include "network/macro_file.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"
#include "station_builder.h"
#include "temp_folder.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace vostrand::network {
namespace {

using namespace std::chrono_literals;
using comm::RawReply;
using core::ExchangeStatus;

// The expected refusal texts are looked up in the same table the builder gets, so the cases hold
// whatever the table's wording is.
const core::TextTable kTexts;

TEST(CommandBuilder, composesCommentAndCommandOrRefuses)
{
    const struct
    {
        const char* name;
        CommandFields fields;
        qint16 protocol;
        QStringList lines;
        QString refusal;
    } cases[] = {
        {"read", {false, "0130", "1", "25"}, 0, {"Чтение с 0130h 1", ":050301300001"}, {}},
        {"write channel 10",
         {true, "30", "10", "-5"},
         1,
         {"Запись в 0030h -5", ":05062430FFFB"},
         {}},
        {"maker read", {false, "0", "1", "25"}, 3, {"&051"}, {}},
        {"channel 65", {true, "0030", "65", "1"}, 0, {}, kTexts.text(u"CmdChannels")},
        {"channel 0", {true, "0030", "0", "1"}, 0, {}, kTexts.text(u"CmdChannels")},
        {"register not hex", {false, "01G0", "1", "25"}, 0, {}, kTexts.text(u"Err2")},
        {"count not a number", {false, "0130", "x", "25"}, 0, {}, kTexts.text(u"Err2")},
        {"value beyond 16 bits", {true, "0030", "1", "70000"}, 0, {}, kTexts.text(u"Err2")},
    };
    // Every case is built for device "05". The write case shows how a channel reaches the
    // register: channel 10 adds 9 × 0x0400 to 0x30, giving 0x2430, and -5 goes out as its 16-bit
    // two's complement FFFB. Channels 0 and 65 are refused, so the accepted range includes 1
    // through 64.
    for (const auto& c : cases) {
        const BuiltCommand built = CommandBuilder::build(c.fields, QStringLiteral("05"),
                                                         core::linkProtocolOf(c.protocol), kTexts);
        EXPECT_EQ(built.lines, c.lines) << c.name;
        // Accepted cases have no refusal, and value_or turns that into the empty text the case
        // expects.
        EXPECT_EQ(built.refusal.value_or(QString()), c.refusal) << c.name;
    }
}

// The default RawReply{} is not made here; the "no reply" case passes it directly.
RawReply reply(ExchangeStatus status, const char* text, const char* check = "")
{
    return {status, QString::fromLatin1(text), QString::fromLatin1(check), true};
}

// The "Команда" line shows the command with its LRC appended. For ":050301300002",
// 05+03+01+30+00+02 = 0x3B, and its two's complement is C5. Register values are shown signed, so
// FFFF prints as -1.
TEST(CommandAnswers, linesForEveryOutcome)
{
    const CommandAnswers answers(kTexts);
    const QString read = QStringLiteral(":050301300002");
    const struct
    {
        const char* name;
        QString command;
        RawReply reply;
        bool hex;
        QStringList lines;
    } cases[] = {
        {"read with hex",
         read,
         reply(ExchangeStatus::Good, "050304FFFF0001F5"),
         true,
         {"Команда\t:050301300002C5", "Ответ\t:050304FFFF0001F5", "DEC\t-1\t1\t",
          "HEX\tFFFF\t0001\t"}},
        {"write shows the whole reply",
         QStringLiteral(":05062430FFFB"),
         reply(ExchangeStatus::Good, "05062430FFFBA7"),
         false,
         {"Команда\t:05062430FFFBA7", "Ответ\t:05062430FFFBA7"}},
        {"longer reply than asked is cut",
         QStringLiteral(":050301300001"),
         reply(ExchangeStatus::Good, "050304FFFF0001F5"),
         false,
         {"Команда\t:050301300001C6", "Ответ\t:050304FFFFF6", "DEC\t-1\t1\t"}},
        {"exception",
         read,
         reply(ExchangeStatus::Exception, "05830276"),
         false,
         {"Команда\t:050301300002C5", "Ответ\t:05830276"}},
        {"bad check sum",
         read,
         reply(ExchangeStatus::ChecksumError, "050302000AEE", "EE"),
         false,
         {"050302000AEE - Неверная контр. сумма: EE"}},
        {"no reply", read, RawReply{}, false, {"Нет ответа на команду :050301300002"}},
        {"byte count beyond the data",
         read,
         reply(ExchangeStatus::Good, "05030400012F"),
         false,
         {"M_Bus-ответ не интерпретируется 05030400012F"}},
        {"too short",
         read,
         reply(ExchangeStatus::Good, "0503"),
         false,
         {"M_Bus-ответ не интерпретируется 0503"}},
    };
    // In "longer reply than asked is cut", one register was asked for, so only FFFF is kept. The
    // check is recomputed: 05+03+04+FF+FF has the low byte 0A, which gives F6. The byte count 04
    // stays as received.
    for (const auto& c : cases)
        EXPECT_EQ(answers.forReply(c.command, c.reply, c.hex), c.lines) << c.name;

    EXPECT_EQ(answers.unknownAddress(u":0A0301300001"),
              QStringLiteral("0A прибора с таким адресом нет в списке"));
    // The command is 20001 characters long. The bound leaves 40 characters over kMaxShownCommand
    // for the fixed text around the shortened command.
    const QString huge = QLatin1Char(':') + QString(20000, u'0');
    EXPECT_LT(answers.noReply(huge).size(), CommandAnswers::kMaxShownCommand + 40);
    // The second line holds the '_'-separated values, tab-separated, with the decimal point
    // replaced by the given comma.
    EXPECT_EQ(CommandAnswers::makerLines(QStringLiteral("05+23.5_-1,2_+100"), QLatin1Char(',')),
              (QStringList{"05+23.5_-1,2_+100", "   23,5\t-1,2\t 100"}));
}

TEST(MacroFile, readsWhatItWroteAndRefusesWhatIsNoMacro)
{
    testing::TempFolder folder;
    // The space in the file name is part of what must survive a write and a read.
    const QString path = QString::fromStdString((folder / "Macros 01.vma").string());
    const QStringList lines{"Чтение с 0130h 1", ":050301300001", "&051"};
    ASSERT_TRUE(MacroFile::write(path, lines).ok);
    EXPECT_EQ(MacroFile::read(path).lines, lines);

    // Hand-edited in UTF-8, and binary garbage: both read, neither crashes.
    const auto utf8 = folder / "utf8.vma";
    testing::writeFileBytes(utf8, "Запись\n:05062430FFFB\n");
    EXPECT_EQ(MacroFile::read(QString::fromStdString(utf8.string())).lines,
              (QStringList{"Запись", ":05062430FFFB"}));
    // Since 37 and 256 share no factor, i * 37 % 256 runs through every byte value in each stretch
    // of 256 bytes, NUL included.
    std::string garbage(4096, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 37 % 256);
    const auto binary = folder / "binary.vma";
    testing::writeFileBytes(binary, garbage);
    EXPECT_TRUE(MacroFile::read(QString::fromStdString(binary.string())).result.ok);

    const auto big = folder / "big.vma";
    // One byte over kMaxBytes is refused, and so is a file that does not exist.
    testing::writeFileBytes(big, std::string(MacroFile::kMaxBytes + 1, 'x'));
    EXPECT_FALSE(MacroFile::read(QString::fromStdString(big.string())).result.ok);
    EXPECT_FALSE(MacroFile::read(QString::fromStdString((folder / "none.vma").string())).result.ok);
}

// Device 05 (ASCII) and 01 (RTU) on one simulated line, device 07 over RTU-over-TCP.
class CommandRunTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    // Three instruments are set up, with addresses 5, 1 and 7 and with 10, 2 and 1 channels.
    // addInstrument yields a value only on failure. The clock is fixed at 0.0 so that the read
    // values are known in advance.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        for (const auto& [address, channels] : {std::pair{5, 10}, {1, 2}, {7, 1}}) {
            sim::InstrumentConfig config;
            config.address = address;
            config.channels.resize(static_cast<std::size_t>(channels));
            config.model = QStringLiteral("ТК");
            ASSERT_FALSE(m_simulator.addInstrument(config));
        }
        m_simulator.setClock([] { return 0.0; });
        sim::EndpointSpec pty;
        pty.kind = sim::EndpointSpec::Kind::Pty;
        pty.link = m_folder.filePath(QStringLiteral("ttySIM0"));
        sim::EndpointSpec rtuOverTcp;
        rtuOverTcp.mode = sim::FrameSplitter::Mode::Rtu;
        rtuOverTcp.framingName = QStringLiteral("rtu");
        // The RTU listener is the second endpoint given here; SetUp later takes its port from
        // endpoints().back().
        const auto failed = m_host.start({pty, rtuOverTcp});
        ASSERT_FALSE(failed) << failed->toStdString();
        m_bus.setTiming({150ms, 0ms});

        // Devices 05 and 01 share the one pseudo-terminal but use different protocols, so the same
        // command text has to be converted for 01.
        EXPECT_TRUE(m_devices.append(serialDevice("05", core::LinkProtocol::ModbusAscii)));
        EXPECT_TRUE(m_devices.append(serialDevice("01", core::LinkProtocol::ModbusRtu)));
        EXPECT_TRUE(m_devices.append(testing_support::DeviceBuilder(QStringLiteral("07"), 0)
                                         .overTcp(QStringLiteral("127.0.0.1"),
                                                  m_host.endpoints().back().port,
                                                  core::LinkProtocol::ModbusRtu)));
    }

    core::DeviceRecord serialDevice(const char* address, core::LinkProtocol protocol) const
    {
        return testing_support::DeviceBuilder(QString::fromLatin1(address), 0)
            .onSerial(m_folder.filePath(QStringLiteral("ttySIM0")), 115200, protocol);
    }

    // The job runs synchronously on this thread until runNextStep returns false. The shared
    // CommandRun is returned so that its answers can be read afterwards.
    std::shared_ptr<CommandRun> run(const QStringList& lines, bool hex = false)
    {
        CommandRunSetup setup;
        setup.lines = lines;
        setup.devices = m_devices;
        setup.hex = hex;
        auto made = std::make_shared<CommandRun>(setup);
        const auto job = CommandRun::makeJob(made);
        while (job->runNextStep(m_bus)) {
        }
        return made;
    }

    QTemporaryDir m_folder;
    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
    core::DeviceTable m_devices;
    comm::Bus m_bus{std::make_unique<comm::SerialTransport>(),
                    std::make_unique<comm::TcpTransport>()};
};

TEST_F(CommandRunTest, commandsGoOverEachDevicesOwnLinkAndTheMakerReadComesLast)
{
    const auto done =
        run({"Чтение с 0130h 1 :050301300001", ":05062430FFFB", ":050324300001", ":010301300001",
             ":070301300001", ":0A0301300001", "просто текст", "&051", "&011"});
    const QStringList answers = done->answers();
    // The 17 lines are 8 for device 05 (the write has no DEC line), 3 for 01, 3 for 07, 1 for the
    // unknown 0A, and 2 for the maker read. The plain text line adds nothing.
    ASSERT_EQ(answers.size(), 17) << answers.join(u'\n').toStdString();
    // The read of 0x2430 gives back FFFB, which is -5, the value just written. Register 0130 reads
    // 10, 2 and 1 for devices 05, 01 and 07, matching the channel counts set in SetUp.
    EXPECT_EQ(answers.mid(0, 8),
              (QStringList{"Команда\t:050301300001C6", "Ответ\t:050302000AEC", "DEC\t10\t",
                           "Команда\t:05062430FFFBA7", "Ответ\t:05062430FFFBA7",
                           "Команда\t:050324300001A3", "Ответ\t:050302FFFBFC", "DEC\t-5\t"}));
    EXPECT_EQ(answers.mid(8, 3),
              (QStringList{"Команда\t:010301300001CA", "Ответ\t:0103020002F8", "DEC\t2\t"}))
        << "RTU device: the same text, converted";
    EXPECT_EQ(answers.mid(11, 3),
              (QStringList{"Команда\t:070301300001C4", "Ответ\t:0703020001F3", "DEC\t1\t"}))
        << "RTU over TCP";
    EXPECT_EQ(answers.at(14), QStringLiteral("0A прибора с таким адресом нет в списке"));
    // Only the last "&" line is sent: device 01 answers with its two channels.
    EXPECT_TRUE(answers.at(15).startsWith(QStringLiteral("01+"))) << answers.at(15).toStdString();
    // One tab separates the two values of device 01's two channels.
    EXPECT_EQ(answers.at(16).count(u'\t'), 1);
    EXPECT_FALSE(done->allAnswered()) << "the unknown address";
}

TEST_F(CommandRunTest, badInputGivesItsLineWithoutHangingOrSending)
{
    // Each of the 100000 comment lines yields exactly one answer, so the five bad inputs are found
    // at indexes 100000 to 100004.
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral("комментарий %1 :0A03").arg(i);
    lines << QStringLiteral(":0503013") << QStringLiteral(":05") << QStringLiteral(":Z50301300001")
          << (QStringLiteral(":05") + QString(12000, u'0')) << QStringLiteral("&ZZ1");
    QElapsedTimer timer;
    timer.start();
    const auto done = run(lines);
    EXPECT_LT(timer.elapsed(), 10000);
    const QStringList answers = done->answers();
    ASSERT_EQ(answers.size(), 100005);
    EXPECT_EQ(answers.at(100000), QStringLiteral("Нет ответа на команду :0503013"));
    EXPECT_EQ(answers.at(100001), QStringLiteral("Нет ответа на команду :05"));
    // "Z5" is not a hex address, so it is reported as an unknown address rather than with a
    // no-reply line.
    EXPECT_EQ(answers.at(100002), QStringLiteral("Z5 прибора с таким адресом нет в списке"));
    // The 12000-zero command is shortened, and the shortening ends with an ellipsis.
    EXPECT_TRUE(answers.at(100003).endsWith(QStringLiteral("…")));
    EXPECT_EQ(answers.at(100004), QStringLiteral("Нет ответа на команду &ZZ1"));
}

} // namespace
} // namespace vostrand::network
