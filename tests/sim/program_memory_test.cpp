/*
 * Tests the simulated regulator's program memory. The configuration word fixes how many programs,
 * steps per program and step types exist. A register window at P selects a program and a step,
 * then shows that step's fields. Requests go through handlePdu and are judged with exceptionOf.
 * Extra device keys switch on strict type checks, move the window, silence the device after some
 * writes, or clamp a register.
 */
#include "sim/instrument_model.h"
#include "sim/sim_command_line.h"
#include "sim_requests.h"

#include <gtest/gtest.h>

namespace vostrand::sim {
namespace {

using testing::pdu;

// Base of the program window. P selects the program, P+1 the step, and P+2 onward hold the
// selected step's fields.
constexpr quint16 P = 0x0160;

// Builds a model at address 7 with two channels, adding the given keys. If parsing fails the test
// fails, but a model from a default config is still returned so the caller can go on.
InstrumentModel regulator(const QString& keys)
{
    QString error;
    const auto config = SimCommandLine::parseDevice(QStringLiteral("7:2:") + keys, error);
    EXPECT_TRUE(config) << error.toStdString();
    return InstrumentModel(config.value_or(InstrumentConfig{}));
}

// The exception code of a reply, or 0 for a normal one.
int exceptionOf(const QByteArray& reply)
{
    // An exception reply has bit 0x80 set in its function byte and carries its code in the second
    // byte. An empty reply, as a silent device gives, counts as normal here.
    return !reply.isEmpty() && (static_cast<quint8>(reply[0]) & 0x80) ? reply[1] : 0;
}

TEST(ProgramMemory, layoutComesFromTheConfigurationWord)
{
    struct Case
    {
        quint16 word;
        int programs;
        int steps;
        std::vector<int> supported;
    };
    // Each case lists which step types from 0 to 7 the word allows. 0xE013 trades steps for
    // programs: 80 programs of 10 steps instead of 20 of 20.
    for (const Case& c : {Case{0xE001, 20, 20, {1, 2, 3, 5, 6}},          // Sttype 0
                          Case{0xE013, 80, 10, {0, 1, 2, 3}},             // Prtype 0
                          Case{0xE015, 20, 20, {0, 1, 2, 3, 4}},          // Prtype 1
                          Case{0xE019, 20, 20, {0, 1, 2, 3, 4, 5, 6}}}) { // Prtype 2
        const ProgramLayout layout = ProgramLayout::ofConfigurationWord(c.word);
        EXPECT_EQ(layout.programCount, c.programs) << std::hex << c.word;
        EXPECT_EQ(layout.stepsPerProgram(), c.steps);
        std::vector<int> supported;
        for (int ty = 0; ty <= 7; ++ty) {
            if (layout.supports(ty))
                supported.push_back(ty);
        }
        EXPECT_EQ(supported, c.supported) << std::hex << c.word;
    }
}

TEST(ProgramMemory, windowSelectsProgramAndStepAndKeepsChannelCopies)
{
    InstrumentModel model = regulator(QStringLiteral("regtype=3,config=0xE019"));
    ASSERT_TRUE(model.programMemory());
    // Program index 19 is the last of 20, so 20 is refused with exception 2. Step index 20 is
    // refused the same way.
    EXPECT_EQ(exceptionOf(model.handlePdu(pdu(0x06, {P, 19}), 0)), 0);
    EXPECT_EQ(exceptionOf(model.handlePdu(pdu(0x06, {P, 20}), 0)), 2) << "program 21 of 20";
    EXPECT_EQ(exceptionOf(model.handlePdu(pdu(0x06, {P + 1, 20}), 0)), 2) << "step 21 of 20";
    EXPECT_EQ(exceptionOf(model.handlePdu(pdu(0x06, {P + 1, 4}), 0)), 0);
    // These writes fill the fields of program 19, step 4: type 1 at P+2, then 30, 1000 and 2. The
    // write at P+0x400+4 goes to the second channel's copy of the field at P+4.
    for (const auto& [reg, value] : std::vector<std::pair<int, int>>{
             {P + 2, 1}, {P + 3, 30}, {P + 4, 1000}, {P + 5, 2}, {P + 0x400 + 4, 900}})
        EXPECT_EQ(exceptionOf(model.handlePdu(pdu(0x06, {quint16(reg), quint16(value)}), 0)), 0);
    // Reading 15 registers gives a reply of the function byte, the byte count and 30 data bytes.
    // The window shows the selection, then the step's fields, then zeros past P+5.
    const QByteArray reply = model.handlePdu(pdu(0x03, {P, 15}), 0);
    ASSERT_EQ(reply.size(), 2 + 30);
    EXPECT_EQ(testing::words(reply.mid(2)),
              (std::vector<quint16>{19, 4, 1, 30, 1000, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The second channel's copy keeps 900, while the first channel's P+4 reads 1000. The offset
    // argument matches the window offsets used in the writes.
    EXPECT_EQ(model.programMemory()->field(19, 4, 4, 1), 900);
    EXPECT_EQ(model.programMemory()->field(19, 3, 2), 3) << "an untouched step is a stop";
}

TEST(ProgramMemory, faultsRefusedTypesSilenceAfterWritesAndClampedRegisters)
{
    InstrumentModel strict = regulator(QStringLiteral("regtype=3,config=0xE011,program-strict=1"));
    // With program-strict on, config 0xE011 refuses step type 4 with exception 2 but accepts type
    // 1.
    EXPECT_EQ(exceptionOf(strict.handlePdu(pdu(0x06, {P + 2, 4}), 0)), 2);
    EXPECT_EQ(exceptionOf(strict.handlePdu(pdu(0x06, {P + 2, 1}), 0)), 0);

    InstrumentModel faulty = regulator(
        QStringLiteral("regtype=3,program=0x0200,silent-after-writes=2,clamp=0x0204@500"));
    ASSERT_TRUE(faulty.programMemory());
    // The clamp caps register 0x0204 at 500. The write of 800 is answered with the request's own
    // echo, yet reads back as 500.
    EXPECT_EQ(faulty.handlePdu(pdu(0x06, {0x0204, 800}), 0), pdu(0x06, {0x0204, 800}))
        << "the echo is the request's";
    EXPECT_EQ(faulty.readRegister(0x0204, 0), 500);
    // The second write still gets an answer. With silent-after-writes=2, every later request gets
    // an empty reply, reads included.
    EXPECT_FALSE(faulty.handlePdu(pdu(0x06, {0x0201, 1}), 0).isEmpty());
    EXPECT_TRUE(faulty.handlePdu(pdu(0x03, {0x0200, 1}), 0).isEmpty()) << "silent from now on";

    // There is no program memory when program=none is given or when the regulator type is 2.
    EXPECT_FALSE(regulator(QStringLiteral("regtype=3,program=none")).programMemory());
    EXPECT_FALSE(regulator(QStringLiteral("regtype=2")).programMemory());
    QString error;
    // A clamp on a one-channel device with no regulator type is refused when the text is parsed.
    EXPECT_FALSE(SimCommandLine::parseDevice(QStringLiteral("7:1:clamp=0x0164"), error));
}

} // namespace
} // namespace vostrand::sim
