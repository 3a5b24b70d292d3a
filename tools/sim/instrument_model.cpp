/*
 * Answers Modbus request PDUs for one simulated instrument built from an InstrumentConfig.
 * handlePdu dispatches read, single-write and multi-write requests to readRegisters, writeSingle
 * and writeMultiple, which go register by register through readRegister and writeRegister. Each
 * address goes first to the first region that covers it, in the order the constructor added them:
 * clock, archive, program memory and runner, then parameter registers. Addresses no region claims
 * fall to per-channel pages, where page zero holds signals, setpoints, powers and identification.
 * Every other page offset reads and writes a sparse store. Setpoints are kept as raw register
 * words, encoded with each channel's data type and decimals.
 */
#include "instrument_model.h"

#include "archive_memory.h"
#include "device_clock.h"
#include "float16.h"
#include "parameter_registers.h"
#include "program_runner.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <QStringEncoder>

namespace vostrand::sim {

namespace {

constexpr int kFloat16Type = 16;
constexpr int kMaxChannels = InstrumentModel::kBlockSize;

// Reads a big-endian word at byte offset `at`; the caller ensures two bytes are there.
quint16 word(QByteArrayView bytes, qsizetype at)
{
    return static_cast<quint16>((static_cast<quint8>(bytes[at]) << 8) |
                                static_cast<quint8>(bytes[at + 1]));
}

void appendWord(QByteArray& bytes, quint16 value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xFF));
}

// Sets the high bit of the function code, as Modbus exception replies do.
QByteArray exceptionPdu(quint8 function, quint8 code)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(function | 0x80));
    pdu.append(static_cast<char>(code));
    return pdu;
}

QByteArray modelBytes(const QString& model)
{
    QStringEncoder encoder("windows-1251");
    // Falls back to Latin-1 when no windows-1251 encoder is available, and cuts the result to what
    // the model-text registers can hold.
    QByteArray bytes = encoder.isValid() ? QByteArray(encoder.encode(model)) : model.toLatin1();
    return bytes.left(InstrumentModel::kModelTextRegisters * 2);
}

} // namespace

InstrumentModel::InstrumentModel(InstrumentConfig config)
    : m_config(std::move(config))
    , m_modelBytes(modelBytes(m_config.model))
{
    // Setpoints start as each channel's configured value encoded into its register format.
    for (int channel = 0; channel < channelCount(); ++channel)
        m_setpointRaw.push_back(encodeValue(channel, m_config.channels[channel].setpoint));
    addRegion(
        std::make_unique<DeviceClock>(m_config.clockOffsetSeconds, m_config.clockRefusesWrites));
    if (m_config.archive)
        addRegion(std::make_unique<ArchiveMemory>(ArchiveImage(*m_config.archive, m_config),
                                                  m_config.archive->faults));
    const bool programRegulator = regulatorType() == kProgramRegulator;
    // A program window is added when one is configured or when the configuration word names a
    // program regulator. The noProgramWindow flag suppresses both cases.
    if (!m_config.noProgramWindow && (m_config.programWindow || programRegulator)) {
        ProgramLayout layout = ProgramLayout::ofConfigurationWord(m_config.configurationWord);
        layout.refusesUnsupported = m_config.refusesUnsupportedSteps;
        auto programs = std::make_unique<ProgramMemory>(
            m_config.programWindow.value_or(kProgramWindow), channelCount(), layout);
        m_programs = programs.get();
        addRegion(std::move(programs));
        addRegion(std::make_unique<ProgramRunner>(*m_programs, channelCount(),
                                                  m_config.programTimeScale));
    }
    // Last: a window placed over the settings' addresses comes first.
    addRegion(std::make_unique<ParameterRegisters>(channelCount(), m_config.absentRegisters,
                                                   m_config.readOnlyRegisters));
}

std::optional<QString> InstrumentModel::check(const InstrumentConfig& config)
{
    if (config.address < 1 || config.address > 254)
        return QStringLiteral("address %1 is outside 1..254").arg(config.address);
    // A paired signal format uses two signal registers per channel, so it halves the channel
    // limit.
    const int perChannel = config.lumirex == 1 || config.lumirex == 2 ? 2 : 1;
    const int limit = kMaxChannels / perChannel;
    const auto count = static_cast<int>(config.channels.size());
    if (count < 1 || count > limit)
        return QStringLiteral("channel count %1 is outside 1..%2").arg(count).arg(limit);
    for (const ChannelConfig& channel : config.channels) {
        if (channel.decimals < 0 || channel.decimals > 6)
            return QStringLiteral("decimals %1 is outside 0..6").arg(channel.decimals);
        if (channel.unitCode < 0 || channel.unitCode > 255)
            return QStringLiteral("unit code %1 is outside 0..255").arg(channel.unitCode);
        if (channel.dataType < 0 || channel.dataType > 255)
            return QStringLiteral("data type %1 is outside 0..255").arg(channel.dataType);
    }
    return std::nullopt;
}

int InstrumentModel::regulatorType() const
{
    const quint16 wordValue = m_config.configurationWord;
    // Both bits of 0x8001 must be set, or the word gives no regulator type. Example: 0xE001 gives
    // (0x6000 >> 13) = 3.
    if ((wordValue & 0x8001) != 0x8001)
        return -1;
    return (wordValue & 0x6000) >> 13;
}

double InstrumentModel::signalValue(int channel, double seconds) const
{
    return m_config.channels[channel].shape.valueAt(seconds, m_config.seed, channel);
}

double InstrumentModel::setpointValue(int channel) const
{
    return decodeValue(channel, m_setpointRaw[channel]);
}

QByteArray InstrumentModel::handlePdu(QByteArrayView request, double seconds)
{
    // An empty request has no function code, so the exception carries 0x80.
    if (request.isEmpty())
        return exceptionPdu(0, kIllegalFunction);
    // A silent region or the write limit yields an empty reply, so no answer at all is sent.
    if (std::any_of(m_regions.begin(), m_regions.end(),
                    [](const auto& region) { return region->silent(); }))
        return {};
    if (m_config.silentAfterWrites && m_writes >= *m_config.silentAfterWrites)
        return {};
    const auto function = static_cast<quint8>(request[0]);
    const QByteArrayView data = request.sliced(1);
    switch (function) {
    case 0x03:
    case 0x04:
        return readRegisters(function, data, seconds);
    case 0x06:
        // A write is counted before it runs, so refused writes also count toward the silence
        // limit.
        ++m_writes;
        return writeSingle(data, seconds);
    case 0x10:
        ++m_writes;
        return writeMultiple(data, seconds);
    default:
        return exceptionPdu(function, kIllegalFunction);
    }
}

QByteArray InstrumentModel::readRegisters(quint8 function, QByteArrayView data, double seconds)
{
    if (data.size() != 4)
        return exceptionPdu(function, kIllegalValue);
    const quint16 start = word(data, 0);
    const quint16 count = word(data, 2);
    if (count < 1 || count > kMaxReadCount)
        return exceptionPdu(function, kIllegalValue);
    QByteArray reply;
    reply.append(static_cast<char>(function));
    reply.append(static_cast<char>(count * 2));
    for (int index = 0; index < count; ++index) {
        const auto address = static_cast<quint16>(start + index);
        const std::optional<quint16> value = readRegister(address, seconds);
        // One refused address fails the whole read, and readDone is then not called.
        if (!value)
            return exceptionPdu(function, kIllegalAddress);
        appendWord(reply, *value);
    }
    // Only the region holding the start address hears of the read; for the archive window this is
    // what advances the stream.
    if (RegisterRegion* region = regionFor(start))
        region->readDone(start, count);
    return reply;
}

QByteArray InstrumentModel::writeSingle(QByteArrayView data, double seconds)
{
    constexpr quint8 kFunction = 0x06;
    if (data.size() != 4)
        return exceptionPdu(kFunction, kIllegalValue);
    if (!writeRegister(word(data, 0), word(data, 2), seconds))
        return exceptionPdu(kFunction, kIllegalAddress);
    QByteArray reply;
    reply.append(static_cast<char>(kFunction));
    // The reply echoes the request's address and value words, even when a clamp stored a different
    // value.
    reply.append(data.toByteArray());
    return reply;
}

QByteArray InstrumentModel::writeMultiple(QByteArrayView data, double seconds)
{
    constexpr quint8 kFunction = 0x10;
    if (data.size() < 5)
        return exceptionPdu(kFunction, kIllegalValue);
    const quint16 start = word(data, 0);
    const quint16 count = word(data, 2);
    const auto byteCount = static_cast<quint8>(data[4]);
    // Example: three registers need a byte count of 6 and a data length of 5 + 6 = 11 bytes.
    if (count < 1 || count > kMaxWriteCount || byteCount != count * 2 ||
        data.size() != 5 + byteCount)
        return exceptionPdu(kFunction, kIllegalValue);
    // All or nothing: a refused register leaves the others unwritten.
    for (int index = 0; index < count; ++index) {
        const auto address = static_cast<quint16>(start + index);
        if (!regionFor(address) && isReadOnly(address))
            return exceptionPdu(kFunction, kIllegalAddress);
    }
    for (int index = 0; index < count; ++index) {
        const auto address = static_cast<quint16>(start + index);
        if (!writeRegister(address, word(data, 5 + 2 * index), seconds))
            return exceptionPdu(kFunction, kIllegalAddress);
    }
    QByteArray reply;
    reply.append(static_cast<char>(kFunction));
    appendWord(reply, start);
    appendWord(reply, count);
    return reply;
}

std::optional<quint16> InstrumentModel::readRegister(quint16 address, double seconds)
{
    // An address marked absent is refused whatever region holds it.
    if (m_config.absentRegisters.count(address) != 0)
        return std::nullopt;
    if (RegisterRegion* region = regionFor(address))
        return region->read(address, seconds);
    // Addresses split into channel pages; a page at or beyond the channel count is refused.
    const int page = address / kPageSize;
    const auto offset = static_cast<quint16>(address % kPageSize);
    if (page >= channelCount())
        return std::nullopt;
    // Page-zero addresses not among its special registers fall through to the generic per-page
    // cases.
    if (page == 0) {
        if (const std::optional<quint16> value = pageZeroRegister(address, seconds))
            return value;
    }
    if (offset == kSetpointFinal)
        return m_setpointRaw[page];
    if (offset == kDescriptor || offset == kDescriptor + 1)
        return descriptorRegister(page, offset - kDescriptor);
    const auto stored = m_store.find(address);
    // Registers never written read as zero.
    return stored == m_store.end() ? quint16{0} : stored->second;
}

bool InstrumentModel::writeRegister(quint16 address, quint16 value, double seconds)
{
    if (m_config.absentRegisters.count(address) != 0 ||
        m_config.readOnlyRegisters.count(address) != 0)
        return false;
    if (const auto clamp = m_config.clamps.find(address); clamp != m_config.clamps.end())
        value = static_cast<quint16>(std::min(static_cast<qint16>(value), clamp->second));
    // Clamping is applied before the region gets the value, so clamps also affect region
    // registers.
    if (RegisterRegion* region = regionFor(address))
        return region->write(address, value, seconds);
    const int page = address / kPageSize;
    if (page >= channelCount() || isReadOnly(address))
        return false;
    const auto offset = static_cast<quint16>(address % kPageSize);
    // The page-zero setpoint block and each page's final-setpoint register share m_setpointRaw, so
    // a write through either path shows in both.
    if (page == 0 && address >= kSetpoints && address < kSetpoints + channelCount()) {
        m_setpointRaw[address - kSetpoints] = value;
        return true;
    }
    if (offset == kSetpointFinal) {
        m_setpointRaw[page] = value;
        return true;
    }
    m_store[address] = value;
    return true;
}

void InstrumentModel::addRegion(std::unique_ptr<RegisterRegion> region)
{
    m_regions.push_back(std::move(region));
}

RegisterRegion* InstrumentModel::regionFor(quint16 address) const
{
    for (const auto& region : m_regions) {
        if (region->covers(address))
            return region.get();
    }
    return nullptr;
}

bool InstrumentModel::isReadOnly(quint16 address) const
{
    const auto offset = static_cast<quint16>(address % kPageSize);
    // The two descriptor words of every page are read-only.
    if (offset == kDescriptor || offset == kDescriptor + 1)
        return true;
    if (address >= kChannelCount && address <= kDescriptorSupport)
        return true;
    // Every address below the end of the signal block is read-only, as is the power block.
    const bool signalBlock = address < kSignals + kBlockSize;
    const bool powerBlock = address >= kPowers && address < kPowers + kBlockSize;
    return signalBlock || powerBlock;
}

std::optional<quint16> InstrumentModel::pageZeroRegister(quint16 address, double seconds) const
{
    // The address itself is passed to signalRegister as the offset into the signal block.
    if (address < kSignals + kBlockSize)
        return signalRegister(address, seconds);
    const int count = channelCount();
    if (address >= kSetpoints && address < kSetpoints + count)
        return m_setpointRaw[address - kSetpoints];
    if (address >= kPowers && address < kPowers + count) {
        const double power = m_config.channels[address - kPowers].powerPercent;
        // Power is reported with one decimal; for example, 42.37% reads as 424.
        return scaledInteger(power, 1);
    }
    if (address >= kChannelCount && address <= kDescriptorSupport)
        return identificationRegister(address);
    return std::nullopt;
}

quint16 InstrumentModel::signalRegister(quint16 offset, double seconds) const
{
    const bool paired = m_config.lumirex == 1 || m_config.lumirex == 2;
    // In paired formats, channel n uses offsets 2n and 2n+1; an offset past the last channel reads
    // 0.
    const int channel = paired ? offset / 2 : offset;
    if (channel >= channelCount())
        return 0;
    const double value = signalValue(channel, seconds);
    if (!paired)
        return encodeValue(channel, value);
    const bool second = (offset % 2) != 0;
    if (m_config.lumirex == 2) {
        const auto bits = std::bit_cast<quint32>(static_cast<float>(value));
        // For a 32-bit float, the even offset holds the low word and the odd offset the high word.
        return static_cast<quint16>(second ? bits >> 16 : bits & 0xFFFF);
    }
    // Mantissa × scale × 10^exponent, with four significant digits in the mantissa.
    const int decimals = m_config.channels[channel].decimals;
    const double scale = std::pow(10.0, -decimals);
    int exponent = 0;
    if (value != 0.0)
        exponent = static_cast<int>(std::floor(std::log10(std::fabs(value) / scale))) - 3;
    if (second)
        return static_cast<quint16>(static_cast<qint16>(exponent));
    return scaledInteger(value / std::pow(10.0, exponent), decimals);
}

quint16 InstrumentModel::identificationRegister(quint16 address) const
{
    // A configured reported count overrides the real one only in this register.
    if (address == kChannelCount)
        return m_config.reportedChannels.value_or(static_cast<quint16>(channelCount()));
    if (address == kConfigurationWord)
        return m_config.configurationWord;
    if (address == kDescriptorSupport)
        return m_config.descriptorSupport;
    const int index = address - kModelText;
    // Indices past the model text read zero.
    if (index >= kModelTextRegisters)
        return 0;
    // Two characters per register, the first in the low byte.
    const qsizetype at = 2 * static_cast<qsizetype>(index);
    const auto low = at < m_modelBytes.size() ? static_cast<quint8>(m_modelBytes[at]) : 0;
    const auto high = at + 1 < m_modelBytes.size() ? static_cast<quint8>(m_modelBytes[at + 1]) : 0;
    // Example: the text "AB" reads as 0x4241.
    return static_cast<quint16>((high << 8) | low);
}

quint16 InstrumentModel::descriptorRegister(int channel, int index) const
{
    const ChannelConfig& config = m_config.channels[channel];
    if (index == 0)
        return static_cast<quint16>(config.unitCode & 0xFF);
    // The second word packs the data type in the high byte and the decimals in the low byte; for
    // example, type 16 with one decimal gives 0x1001.
    return static_cast<quint16>(((config.dataType & 0xFF) << 8) | (config.decimals & 0xFF));
}

quint16 InstrumentModel::encodeValue(int channel, double value) const
{
    return encodeChannelValue(m_config.channels[channel], value);
}

quint16 InstrumentModel::encodeChannelValue(const ChannelConfig& channel, double value)
{
    if (channel.dataType == kFloat16Type)
        return Float16::encode(value);
    return scaledInteger(value, channel.decimals);
}

quint16 InstrumentModel::scaledInteger(double value, int decimals)
{
    const double raw = std::round(value * std::pow(10.0, decimals));
    // The value is rounded, then saturated to the signed 16-bit range. For example, 4000.0 with
    // one decimal saturates to 32767, and −1.5 gives −15, which is 0xFFF1.
    const double clamped = std::clamp(raw, -32768.0, 32767.0);
    return static_cast<quint16>(static_cast<qint16>(clamped));
}

double InstrumentModel::decodeValue(int channel, quint16 raw) const
{
    const ChannelConfig& config = m_config.channels[channel];
    if (config.dataType == kFloat16Type)
        return Float16::decode(raw);
    // Reverses scaledInteger as a signed word; for example, 0xFFF1 with one decimal gives −1.5.
    return static_cast<qint16>(raw) * std::pow(10.0, -config.decimals);
}

} // namespace vostrand::sim
