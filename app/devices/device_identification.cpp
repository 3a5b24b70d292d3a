/*
 * Identifies a device that is not listed yet by running a fixed series of stages that each fill
 * the same IdentificationResult. Link resets the result and selects the serial port; TCP needs no
 * port. ChannelCount reads the Modbus channel count, and its failure ends the series. Model,
 * Configuration and Descriptors act only after that Modbus answer. Maker asks in the maker's
 * protocol only when Modbus is not used. run() walks the stages at once, while makeJob() turns
 * each stage into a job step on the same shared object. The static decoders read no state and can
 * be used alone.
 */
#include "devices/device_identification.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/maker_exchange.h"
#include "comm/maker_protocol.h"
#include "comm/modbus_exchanges.h"
#include "core/device_record.h"
#include "core/text_codec.h"
#include "devices/identification_mode.h"

#include <array>
#include <cmath>

namespace vostrand::devices {

namespace {

using Registers = core::IdentificationRegisters;

constexpr int kMaxChannels = static_cast<int>(core::DeviceRecord::kMaxChannels);
// layoutOf() trusts a configuration word only when both of these bits, 15 and 0, are set.
constexpr quint16 kValidWordBits = 0x8001;

} // namespace

DeviceIdentification::DeviceIdentification(DeviceRequest request, int serviceZone)
    : m_request(std::move(request))
    , m_serviceZone(serviceZone)
{}

const IdentificationResult& DeviceIdentification::run(comm::Bus& bus)
{
    // Stops at the first stage that returns false; the result keeps whatever was gathered up to
    // then.
    for (const Stage stage : kStages) {
        if (!runStage(stage, bus))
            break;
    }
    // A reference to the member, valid only while this object lives.
    return m_result;
}

std::shared_ptr<comm::BusJob>
DeviceIdentification::makeJob(std::shared_ptr<DeviceIdentification> self)
{
    auto job = std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long,
                                              QStringLiteral("device identification"));
    for (const Stage stage : kStages) {
        // Each step holds its own copy of the shared pointer, which keeps the identification alive
        // for as long as the job keeps its steps.
        job->addStep([self, stage](comm::Bus& bus) { return self->runStage(stage, bus); });
    }
    return job;
}

bool DeviceIdentification::runStage(Stage stage, comm::Bus& bus)
{
    // Link is handled before the port check because Link is the stage that selects the port. Every
    // later stage claims the port again, since other bus work may run between job steps.
    if (stage == Stage::Link)
        return openLink(bus);
    if (!serialPortReady(bus))
        return false;
    // Built anew for each stage and alive only while that stage's exchanges run.
    const IdentificationMode mode(bus, m_request.protocol);
    switch (stage) {
    // Unreachable because Link returned above; it is listed so that the switch names every stage.
    case Stage::Link:
        break;
    case Stage::ChannelCount:
        return readChannelCount(bus);
    case Stage::Model:
        readModel(bus);
        break;
    case Stage::Configuration:
        readConfiguration(bus);
        break;
    case Stage::Descriptors:
        readDescriptors(bus);
        break;
    case Stage::Maker:
        askMaker(bus);
        break;
    }
    return true;
}

bool DeviceIdentification::openLink(comm::Bus& bus)
{
    // A rerun starts from an empty result, so nothing is left over from an earlier or aborted
    // pass.
    m_result = IdentificationResult{};
    // The math device and a protocol the link cannot carry end the series with the reset result
    // and no outcome set here.
    if (m_request.isMath() || !DeviceRequest::protocolFits(m_request.link, m_request.protocol))
        return false;
    if (m_request.link == DeviceLink::Tcp)
        return true; // each request connects on its own
    if (!bus.selectPort(m_request.serial)) {
        m_result.outcome = IdentificationOutcome::PortUnavailable;
        m_result.linkError = bus.linkError();
        return false;
    }
    return true;
}

bool DeviceIdentification::serialPortReady(comm::Bus& bus)
{
    // Only a serial link can fail here. On failure the result is reset, so data from earlier
    // stages never sits next to PortUnavailable.
    if (m_request.link != DeviceLink::Serial || bus.usePort(m_request.serial))
        return true;
    m_result = IdentificationResult{};
    m_result.outcome = IdentificationOutcome::PortUnavailable;
    m_result.linkError = bus.linkError();
    return false;
}

bool DeviceIdentification::readChannelCount(comm::Bus& bus)
{
    // In the maker's protocol this stage passes without asking; the Maker stage does the counting.
    if (!usesModbus())
        return true;
    // A missing reply becomes kNoValueRaw, so one comparison covers both no reply and that raw
    // value.
    const quint16 count = readOne(bus, Registers::kChannelCount).value_or(core::kNoValueRaw);
    if (count == core::kNoValueRaw) {
        m_result.linkError = bus.linkError();
        return false; // no Modbus answer: the device does not answer at all
    }
    // Only here does a Modbus device become identified, and modbusAnswered() checks exactly this
    // for the next three stages.
    m_result.outcome = IdentificationOutcome::Identified;
    m_result.channelCount = count;
    return true;
}

void DeviceIdentification::readModel(comm::Bus& bus)
{
    if (!modbusAnswered())
        return;
    const comm::BlockReply block = readMany(bus, Registers::kModel, Registers::kModelCount);
    // A reply that failed its check could only give a garbled name.
    m_result.model = block.good() ? modelText(block.registers()) : QString();
}

void DeviceIdentification::readConfiguration(comm::Bus& bus)
{
    if (!modbusAnswered())
        return;
    // A missing support reply gives false. A missing configuration word is kept as nullopt, and
    // layoutOf() then gives the defaults.
    m_result.descriptorSupport = hasDescriptorSupport(readOne(bus, Registers::kDescriptorSupport));
    m_result.configurationWord = readOne(bus, Registers::kConfigurationWord);
    m_result.layout = layoutOf(m_result.configurationWord);
}

void DeviceIdentification::readDescriptors(comm::Bus& bus)
{
    // A device claiming more channels than a device can have is refused when it is added;
    // asking it for thousands of descriptors first would only block the line.
    if (!modbusAnswered() || !m_result.descriptorSupport || m_result.channelCount > kMaxChannels)
        return;
    // Cleared so that a rerun does not append to earlier entries. Every channel then gets exactly
    // one entry, readable or not, so entry k is channel k.
    m_result.descriptors.clear();
    for (int channel = 0; channel < m_result.channelCount; ++channel) {
        const comm::BlockReply block =
            readMany(bus, core::channelRegister(Registers::kDescriptor, channel), 2);
        m_result.descriptors.push_back(block.good()
                                           ? descriptorOf(channel, block.registers(), m_serviceZone)
                                           : unknownDescriptor(channel));
    }
}

void DeviceIdentification::askMaker(comm::Bus& bus)
{
    // Modbus devices were already counted in the ChannelCount stage.
    if (usesModbus())
        return;
    comm::MakerExchange exchange(bus);
    const comm::MakerReply reply =
        exchange.Exchange(m_request.netAdress(), QChar(comm::MakerProtocol::kCurrentValues),
                          /*overTcp=*/false);
    const auto count = reply.status == core::ExchangeStatus::Good
                           ? makerChannelCount(reply.reply, m_request.address)
                           : std::nullopt;
    // A bad status or a reply that does not start with this device's address leaves the outcome
    // and the channel count as they were.
    if (!count)
        return;
    m_result.outcome = IdentificationOutcome::Identified;
    m_result.channelCount = *count;
}

std::optional<quint16> DeviceIdentification::readOne(comm::Bus& bus, int reg)
{
    comm::ModbusExchanges exchanges(bus, m_unlisted);
    const QString netAdress = m_request.netAdress();
    // TCP reads carry the request's TCP settings and protocol; serial reads go by the net address
    // alone.
    if (m_request.link == DeviceLink::Tcp)
        return exchanges.ReadRegisterTcp(m_request.tcp, m_request.protocol, netAdress, reg).value;
    return exchanges.ReadRegister(netAdress, 0, reg).value;
}

comm::BlockReply DeviceIdentification::readMany(comm::Bus& bus, int firstRegister, int count)
{
    comm::ModbusExchanges exchanges(bus, m_unlisted);
    const QString netAdress = m_request.netAdress();
    if (m_request.link == DeviceLink::Tcp)
        return exchanges.ReadRegistersTcp(m_request.tcp, m_request.protocol, netAdress,
                                          firstRegister, count);
    return exchanges.ReadRegisters(netAdress, firstRegister, count);
}

QString DeviceIdentification::modelText(const std::vector<quint16>& registers)
{
    QByteArray bytes;
    // The last register read is never part of the name.
    for (std::size_t k = 0; k + 1 < registers.size(); ++k) {
        const quint16 value = registers[k];
        if (value == 0)
            break;
        bytes.append(static_cast<char>(value & 0xFF));
        bytes.append(static_cast<char>(value >> 8));
    }
    // A register whose high byte is zero leaves a NUL inside the bytes; truncating there drops it
    // and anything after it.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return core::TextCodec::decode(bytes);
}

RegulatorLayout DeviceIdentification::layoutOf(std::optional<quint16> configurationWord)
{
    // With no word, or with either check bit clear, the layout is default-constructed.
    if (!configurationWord || (*configurationWord & kValidWordBits) != kValidWordBits)
        return {};
    const quint16 word = *configurationWord;
    RegulatorLayout layout;
    // Example: 0xA013 gives Regtype 1, Prcount 80 (bit 1 set), Prtype 0, Sttype 1 and Pidtype 0.
    layout.Regtype = static_cast<qint16>((word & 0x6000) >> 13);
    layout.Prcount = (word & 0x0002) != 0 ? 80 : 20;
    layout.Prtype = static_cast<qint16>((word & 0x000C) >> 2);
    layout.Sttype = static_cast<qint16>((word >> 4) & 1);
    layout.Pidtype = static_cast<qint16>((word >> 6) & 1);
    return layout;
}

bool DeviceIdentification::hasDescriptorSupport(std::optional<quint16> value)
{
    // An empty optional compares unequal to both values, so no reply means no support.
    return value == 0xF000 || value == 0xF001;
}

ChannelDescriptor DeviceIdentification::descriptorOf(int channel,
                                                     const std::vector<quint16>& registers,
                                                     int serviceZone)
{
    // Register 0: a code below the service zone, the unit in its low byte; register 1: the
    // data type in its high byte and the decimals in its low byte.
    const std::optional<quint16> first =
        registers.empty() ? std::nullopt : std::optional<quint16>(registers[0]);
    const std::optional<quint16> second =
        registers.size() < 2 ? std::nullopt : std::optional<quint16>(registers[1]);
    // A first register at or above the zone makes the channel unknown: with zone 1000, the value
    // 1200 gives the unknown descriptor.
    if (first && uint(*first) >= static_cast<uint>(serviceZone))
        return unknownDescriptor(channel);
    ChannelDescriptor descriptor;
    descriptor.can = static_cast<qint16>(channel);
    descriptor.unitCode = first ? (*first & 0xFF) : 0;
    // Register 1 with the value 0x0302 gives type 3 and scale 10^-2 = 0.01. Without register 1,
    // the type is 1 and the scale stays the default.
    descriptor.dataType = second ? static_cast<quint8>(*second >> 8) : quint8(1);
    descriptor.scale =
        second ? std::pow(10.0f, -static_cast<float>(*second & 0xFF)) : ChannelDescriptor{}.scale;
    return descriptor;
}

ChannelDescriptor DeviceIdentification::unknownDescriptor(int channel)
{
    ChannelDescriptor descriptor;
    descriptor.can = static_cast<qint16>(channel);
    return descriptor;
}

std::optional<int> DeviceIdentification::makerChannelCount(QStringView reply, int address)
{
    // Two digits for 1..99 as the request carries them; 100 and up have three.
    const QString prefix = QStringLiteral("%1+").arg(address, 2, 10, QLatin1Char('0'));
    if (!reply.startsWith(prefix))
        return std::nullopt;
    return comm::MakerProtocol::channelCount(reply);
}

} // namespace vostrand::devices
