/*
 * Checks the simulated instrument's register map by sending Modbus PDUs to
 * InstrumentModel::handlePdu and decoding the replies the way the program would. Identification
 * text, descriptors, setpoints, the clock and plain storage are covered, along with the exception
 * replies for requests a real instrument refuses. Signal values are checked per shape, encoding
 * and noise seed as functions of the simulated time passed to handlePdu. The 16-bit float format
 * is round-tripped on its own.
 */
#include "sim/float16.h"
#include "sim/instrument_model.h"
#include "sim_requests.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>

#include <QStringDecoder>

namespace vostrand::sim {
namespace {

using testing::instrument;
using testing::pdu;
using testing::words;

// Reads registers the way the program does, through function 03.
std::vector<quint16> read(InstrumentModel& model, quint16 start, quint16 count)
{
    // Any reply other than function 03 with exactly count words, such as an exception, yields an
    // empty vector.
    const QByteArray reply = model.handlePdu(pdu(0x03, {start, count}), 0.0);
    if (reply.size() != 2 + 2 * count || reply[0] != 0x03)
        return {};
    return words(QByteArrayView(reply).sliced(2));
}

// The model text as the program decodes it: low byte first, up to the first 0000 register.
QString modelText(const std::vector<quint16>& registers)
{
    QByteArray bytes;
    // At most 14 registers are taken, and a register of 0 ends the text. A trailing NUL in the
    // last register's high byte, which an odd number of bytes leaves, is trimmed afterwards.
    for (std::size_t index = 0; index < 14 && index < registers.size(); ++index) {
        if (registers[index] == 0)
            break;
        bytes.append(static_cast<char>(registers[index] & 0xFF));
        bytes.append(static_cast<char>(registers[index] >> 8));
    }
    bytes = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    // windows-1251 is a single-byte Cyrillic code page, so each byte becomes one character.
    QStringDecoder decoder("windows-1251");
    return decoder(bytes);
}

TEST(InstrumentModel, identificationReadsAsTheProgramDecodesIt)
{
    InstrumentConfig config = instrument(4, 3);
    config.model = QStringLiteral("Lumirex ВИТ-2");
    config.configurationWord = 0xE003;
    config.descriptorSupport = 0xF001;
    InstrumentModel model(config);

    // Register 0x0130 holds the channel count; the 15 registers read from 0x0131 run up to 0x013F.
    EXPECT_EQ(read(model, 0x0130, 1), std::vector<quint16>{3});
    const std::vector<quint16> identification = read(model, 0x0131, 15);
    ASSERT_EQ(identification.size(), 15u);
    EXPECT_EQ(identification[0], 0x754C); // "Lu", low byte first
    EXPECT_EQ(modelText(identification), QStringLiteral("Lumirex ВИТ-2"));
    EXPECT_EQ(identification[12], 0) << "0x013D ends the text before the configuration word";
    EXPECT_EQ(identification[13], 0xE003);
    EXPECT_EQ(identification[14], 0xF001);
    // The regulator type is expected to be 3 with the configuration word 0xE003 set above.
    EXPECT_EQ(model.regulatorType(), 3);
}

TEST(InstrumentModel, longModelNamesAreCutBeforeTheConfigurationWord)
{
    InstrumentConfig config = instrument(4, 1);
    config.model = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    InstrumentModel model(config);
    // Twelve text registers hold 24 characters, so the 30-character name loses its last six.
    EXPECT_EQ(modelText(read(model, 0x0131, 15)), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"));
}

TEST(InstrumentModel, descriptorsEncodeUnitTypeAndDecimalsPerChannel)
{
    InstrumentConfig config = instrument(4, 3);
    config.channels[0].unitCode = 3; // Па, integer, 0.01
    config.channels[0].decimals = 2;
    config.channels[2].unitCode = 8; // мм рт.ст., 16-bit float
    config.channels[2].dataType = 16;
    config.channels[2].decimals = 0;
    InstrumentModel model(config);
    // Each channel's descriptor sits 0x0400 further on, so channel 3's is at 0x017E + 2 × 0x0400 =
    // 0x097E. The first word is the unit code. The second is 0x0102 for integer data with 2
    // decimals and 0x1000 for data type 16 with none.
    EXPECT_EQ(read(model, 0x017E, 2), (std::vector<quint16>{0x0003, 0x0102}));
    EXPECT_EQ(read(model, 0x097E, 2), (std::vector<quint16>{0x0008, 0x1000}));
}

TEST(InstrumentModel, setpointWrittenAtChannelRegisterShowsInTheSetpointBlock)
{
    InstrumentConfig config = instrument(4, 2);
    config.channels[1].setpoint = 350.0;
    InstrumentModel model(config);
    // The setpoint block at 0x0030 holds one register per channel in tenths: 350.0 reads as 3500.
    EXPECT_EQ(read(model, 0x0030, 2), (std::vector<quint16>{0, 3500}));

    const QByteArray write = pdu(0x06, {0x0400 + 0x0173, 0xFFF6}); // channel 2: −1.0
    // A successful 06 write is answered with an exact echo of the request.
    EXPECT_EQ(model.handlePdu(write, 0.0), write);
    EXPECT_EQ(read(model, 0x0030, 2), (std::vector<quint16>{0, 0xFFF6}));
    // The written value also stays readable at channel 2's own register, 0x0400 + 0x0173.
    EXPECT_EQ(read(model, 0x0573, 1), std::vector<quint16>{0xFFF6});
    EXPECT_DOUBLE_EQ(model.setpointValue(1), -1.0);
}

TEST(InstrumentModel, otherRegistersAreAPlainStore)
{
    InstrumentModel model(instrument(4, 2));
    EXPECT_EQ(read(model, 0x05F0, 1), std::vector<quint16>{0}); // no region holds it
    const QByteArray write = QByteArray::fromHex("10015000020400070009");
    // A 10 write is answered with only its start address and register count.
    EXPECT_EQ(model.handlePdu(write, 0.0), pdu(0x10, {0x0150, 2}));
    EXPECT_EQ(read(model, 0x0150, 2), (std::vector<quint16>{7, 9}));
}

TEST(InstrumentModel, clockRunsWithItsOffsetAndIsSetByOneWriteOfSixRegisters)
{
    // Six registers from 0x0140 give years after 2000, month, day, hour, minute and second; any
    // other count gives an invalid time.
    const auto deviceTime = [](const std::vector<quint16>& f) {
        return f.size() == 6 ? QDateTime(QDate(2000 + f[0], f[1], f[2]), QTime(f[3], f[4], f[5]))
                             : QDateTime();
    };
    InstrumentConfig config = instrument(4, 2);
    config.clockOffsetSeconds = -60;
    InstrumentModel model(config);
    // An offset of −60 s puts the device clock a minute behind. One second either way allows for
    // the clock ticking between the two readings.
    const qint64 behind = deviceTime(read(model, 0x0140, 6)).secsTo(QDateTime::currentDateTime());
    EXPECT_GE(behind, 59);
    EXPECT_LE(behind, 61);

    const QByteArray write = QByteArray::fromHex("10014000060C0019000C001F0017003B003B");
    EXPECT_EQ(model.handlePdu(write, 0.0), pdu(0x10, {0x0140, 6}));
    const QDateTime set(QDate(2025, 12, 31), QTime(23, 59, 59));
    // The clock keeps running after it is set, so by the time it is read back it may have moved on
    // by up to a second.
    EXPECT_LE(set.secsTo(deviceTime(read(model, 0x0140, 6))), 1);

    config.clockRefusesWrites = true;
    InstrumentModel refusing(config);
    // 0x90 is function 10 with the exception bit set.
    EXPECT_EQ(static_cast<quint8>(refusing.handlePdu(write, 0.0).at(0)), 0x90);
}

TEST(InstrumentModel, refusesWhatARealInstrumentRefuses)
{
    InstrumentModel model(instrument(4, 2));
    const struct
    {
        const char* what;
        QByteArray request;
        QByteArray reply;
    } cases[] = {
        {"unknown function", pdu(0x2B, {0, 1}), QByteArray::fromHex("AB01")},
        {"count 0", pdu(0x03, {0, 0}), QByteArray::fromHex("8303")},
        {"count 128", pdu(0x04, {0, 128}), QByteArray::fromHex("8403")},
        {"page of channel 3", pdu(0x03, {0x0800, 1}), QByteArray::fromHex("8302")},
        {"block running into it", pdu(0x03, {0x07FF, 2}), QByteArray::fromHex("8302")},
        {"write a signal", pdu(0x06, {0x0001, 5}), QByteArray::fromHex("8602")},
        {"write the channel count", pdu(0x06, {0x0130, 5}), QByteArray::fromHex("8602")},
        {"write a descriptor", pdu(0x06, {0x057E, 5}), QByteArray::fromHex("8602")},
        {"short 06", QByteArray::fromHex("060173"), QByteArray::fromHex("8603")},
        {"10 byte count wrong", QByteArray::fromHex("1002000002030001000200"),
         QByteArray::fromHex("9003")},
        {"10 data longer than its count", QByteArray::fromHex("100200000204000100020000"),
         QByteArray::fromHex("9003")},
        {"10 touching a signal", QByteArray::fromHex("10002F00020400010002"),
         QByteArray::fromHex("9002")},
    };
    // An exception reply is the function with its high bit set, then a code. The code is 01 for an
    // unknown function, 02 for an address the instrument lacks or will not write, and 03 for a
    // malformed request or a count of 0 or 128. Channel 3's page is absent on this 2-channel
    // instrument, and so is a block that starts in channel 2's page and runs into it.
    for (const auto& c : cases)
        EXPECT_EQ(model.handlePdu(c.request, 0.0).toHex(), c.reply.toHex()) << c.what;
    // A refused write must leave no register changed, so the first setpoint register still reads
    // 0.
    EXPECT_EQ(read(model, 0x0030, 1), std::vector<quint16>{0}) << "refused 10 wrote nothing";
}

TEST(InstrumentModel, signalsFollowTheirShapeAndEncoding)
{
    InstrumentConfig config = instrument(4, 4);
    config.channels[0].shape = ValueShape(ValueShape::Kind::Ramp, 100, 50, 10);
    config.channels[1].shape = ValueShape(ValueShape::Kind::Sine, 0, 10, 20);
    config.channels[2].shape = ValueShape(ValueShape::Kind::Constant, 5.0);
    config.channels[2].dataType = 16;
    config.channels[3].shape = ValueShape(ValueShape::Kind::Constant, 40000);
    InstrumentModel model(config);
    // The reply is taken at a simulated time of 15 s.
    const QByteArray reply = model.handlePdu(pdu(0x03, {0, 4}), 15.0);
    const std::vector<quint16> registers = words(QByteArrayView(reply).sliced(2));
    ASSERT_EQ(registers.size(), 4u);
    EXPECT_EQ(registers[0], 1250);   // half way up the ramp: 125.0
    EXPECT_EQ(registers[1], 0xFF9C); // 10 · sin(3π/2) = −10.0 → −100
    EXPECT_DOUBLE_EQ(Float16::decode(registers[2]), 5.0);
    EXPECT_EQ(registers[3], 0x7FFF) << "out of range clamps, and reads as no value";
}

TEST(InstrumentModel, noiseIsAFunctionOfSeedAndTime)
{
    InstrumentConfig config = instrument(4, 1);
    // Every value sampled below must stay within 1.0 of the constant 50.
    config.channels[0].shape = ValueShape(ValueShape::Kind::Constant, 50, 0, 60, 1.0);
    const InstrumentModel first(config);
    const InstrumentModel again(config);
    config.seed = 2;
    const InstrumentModel other(config);
    // The same seed and time give the same value, while a different seed or a time 0.2 s later
    // gives another.
    EXPECT_EQ(first.signalValue(0, 12.34), again.signalValue(0, 12.34));
    EXPECT_NE(first.signalValue(0, 12.34), other.signalValue(0, 12.34));
    EXPECT_NE(first.signalValue(0, 12.34), first.signalValue(0, 12.54));
    for (double t = 0; t < 10; t += 0.37)
        EXPECT_LE(std::fabs(first.signalValue(0, t) - 50), 1.0);
}

TEST(InstrumentModel, lumirexGaugesPutEachChannelInTwoRegisters)
{
    InstrumentConfig mantissa = instrument(4, 1);
    mantissa.lumirex = 1;
    mantissa.channels[0].shape = ValueShape(ValueShape::Kind::Constant, 5.0e-3);
    InstrumentModel kind1(mantissa);
    const std::vector<quint16> pair = read(kind1, 0, 2);
    ASSERT_EQ(pair.size(), 2u);
    // Kind 1 sends a signed mantissa and a signed power of ten, with value = mantissa × 0.1 ×
    // 10^exponent. The mantissa is kept under 32000 in magnitude.
    const double value =
        static_cast<qint16>(pair[0]) * 0.1 * std::pow(10.0, static_cast<qint16>(pair[1]));
    EXPECT_NEAR(value, 5.0e-3, 1e-9);
    EXPECT_LT(std::abs(static_cast<qint16>(pair[0])), 32000);

    InstrumentConfig real = instrument(4, 2);
    real.lumirex = 2;
    real.channels[0].shape = ValueShape(ValueShape::Kind::Constant, 1.5e-4);
    InstrumentModel kind2(real);
    const std::vector<quint16> block = read(kind2, 0, 3); // the program reads channels + 1
    ASSERT_EQ(block.size(), 3u);
    const quint32 bits = (static_cast<quint32>(block[1]) << 16) | block[0]; // low word first
    EXPECT_FLOAT_EQ(std::bit_cast<float>(bits), 1.5e-4f);
}

TEST(Float16, roundTripsThroughTheProgramsRule)
{
    const struct
    {
        quint16 bits;
        double value;
    } decoded[] = {{0x0805, 5.0}, {0x4001, 1.0e-18}, {0x0BFF, 1.0e30}, {0x8805, -5.0}};
    for (const auto& c : decoded)
        EXPECT_DOUBLE_EQ(Float16::decode(c.bits), c.value) << c.bits;
    // Encoding and then decoding must agree within 0.5 % of the value, for both signs, across
    // values from 1e-18 to 7e12.
    for (const double value : {5.0, -5.0, 0.004, 1.5, 123.4, 98765.0, 2.5e-9, 1.0e-18, 7.0e12})
        EXPECT_NEAR(Float16::decode(Float16::encode(value)), value, std::fabs(value) * 5e-3)
            << value;
    EXPECT_EQ(Float16::encode(0.0), 0);
    EXPECT_NE(Float16::encode(1.0e30) & 0x3FF, 0x3FF) << "mantissa 1023 is reserved";
}

} // namespace
} // namespace vostrand::sim
