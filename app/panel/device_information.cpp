/*
 * Builds the device information message. A Bus job, or the in-place readNow(), reads the device
 * clock and the normal and emergency archive-period registers into InformationReads. text() then
 * joins those results with wordings chosen from the device record's type codes. A register read is
 * skipped, leaving its value null, when the map lacks the entry, the device has no Modbus
 * registers, or its link cannot be used.
 */
#include "panel/device_information.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/device_link.h"
#include "comm/modbus_exchanges.h"
#include "core/device_table.h"

namespace vostrand::panel {

namespace {

using core::RegisterMap;

QString hex4(quint16 value)
{
    // Gives four upper-case hex digits, zero-padded: 0x2A becomes "002A".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// Pieces are added only for the codes listed, so any other Prcount, Sttype or Pidtype adds
// nothing. The steps wording is always added.
QString programRegulatorText(const core::DeviceRecord& device, const core::TextTable& texts)
{
    QString text;
    if (device.Prcount == 20)
        text += texts.text(u"PnlInfoPrograms20");
    else if (device.Prcount == 80)
        text += texts.text(u"PnlInfoPrograms80");
    text += texts.text(u"PnlInfoSteps");
    switch (device.Prtype) {
    case 0:
        text += texts.text(u"PnlInfoStepType0");
        break;
    case 1:
        text += texts.text(u"PnlInfoStepType1");
        break;
    // Type 2 takes the type-0 wording and then adds its own.
    case 2:
        text += texts.text(u"PnlInfoStepType0") + texts.text(u"PnlInfoStepType2");
        break;
    default:
        break;
    }
    if (device.Sttype == 0)
        text += texts.text(u"PnlInfoStepSet0");
    else if (device.Sttype == 1)
        text += texts.text(u"PnlInfoStepSet1");
    if (device.Pidtype == 1)
        text += texts.text(u"PnlInfoPid1");
    else if (device.Pidtype == 0)
        text += texts.text(u"PnlInfoPid0");
    return text;
}

QString regulatorText(const core::DeviceRecord& device, const core::TextTable& texts)
{
    switch (device.Regtype) {
    case -1:
        return texts.text(u"PnlInfoRegtypeUnknown");
    case 0:
        return texts.text(u"PnlInfoRegtype0");
    case 1:
        return texts.text(u"PnlInfoRegtype1");
    case 2:
        return texts.text(u"PnlInfoRegtype2");
    // Only the program regulator gets the extra lines about programs, steps and PID; an unlisted
    // code gives an empty text.
    case core::DeviceRecord::kProgramRegulator:
        return texts.text(u"PnlInfoRegtype3") + programRegulatorText(device, texts);
    default:
        return {};
    }
}

// Worded by the code the device record keeps: 0 ASCII, 1 RTU, 2 Modbus TCP, 3 the maker's.
QString protocolText(const core::DeviceRecord& device, const core::TextTable& texts)
{
    const auto protocol = device.protocol();
    // A record with no known protocol adds no line.
    if (!protocol)
        return {};
    switch (*protocol) {
    case core::LinkProtocol::ModbusAscii:
        return texts.text(u"PnlInfoAscii");
    case core::LinkProtocol::ModbusRtu:
        return texts.text(u"PnlInfoRtu");
    case core::LinkProtocol::ModbusTcp:
        return texts.text(u"PnlInfoModbusTcp");
    case core::LinkProtocol::Maker:
        return texts.text(u"PnlInfoMaker");
    }
    return {};
}

QString periodText(const InformationRegister& reg, const core::TextTable& texts)
{
    // A value counts only when it was read and lies within 1..kLongestPeriod. Otherwise the line
    // gives the unreadable wording followed by the register address in hex.
    const bool readable =
        reg.value && *reg.value >= 1 && *reg.value <= DeviceInformation::kLongestPeriod;
    if (!readable)
        return texts.text(u"PnlInfoPeriodUnreadable") + hex4(reg.address) + QStringLiteral("h\r");
    return QString::number(*reg.value) + texts.text(u"PnlInfoPeriodAddress") + hex4(reg.address) +
           QStringLiteral(")\r");
}

} // namespace

InformationRegister DeviceInformation::readRegister(comm::Bus& bus,
                                                    const core::DeviceRecord& device,
                                                    RegisterMap::Entry entry)
{
    InformationRegister reg;
    if (!device.registers.has(entry))
        return reg;
    // The address is stored before any read is tried, so the message can name it even when the
    // read is skipped or fails.
    reg.address = core::channelRegister(device.registers.at(entry), 0);
    if (!hasRegisters(device) || !comm::useLinkOf(bus, device))
        return reg;
    // A table holding only this device backs the exchanges for this single read.
    const core::DeviceTable one = core::DeviceTable::of(device);
    comm::ModbusExchanges exchanges(bus, one);
    reg.value = exchanges.ReadRegister(device.NetAdress, 0, device.registers.at(entry)).value;
    return reg;
}

InformationReads DeviceInformation::readNow(comm::Bus& bus, const core::DeviceRecord& device,
                                            const ComputerClock& now)
{
    InformationReads reads;
    // These reads run in the same order as the job's steps: clock, normal period, then emergency
    // period.
    reads.clock = PanelClockJobs::readNow(bus, device, now);
    reads.normalPeriod = readRegister(bus, device, RegisterMap::MArN0205);
    reads.emergencyPeriod = readRegister(bus, device, RegisterMap::MArA0212);
    return reads;
}

std::shared_ptr<comm::BusJob> DeviceInformation::makeJob(core::DeviceRecord device,
                                                         ComputerClock now, Done done)
{
    // Each read is its own step. Every step lambda holds the same shared InformationReads, so the
    // results outlive makeJob and gather across the steps.
    auto job = std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long,
                                              QStringLiteral("device information"));
    auto reads = std::make_shared<InformationReads>();
    job->addStep([device, now = std::move(now), reads](comm::Bus& bus) {
        reads->clock = PanelClockJobs::readNow(bus, device, now);
        return true;
    });
    job->addStep([device, reads](comm::Bus& bus) {
        reads->normalPeriod = readRegister(bus, device, RegisterMap::MArN0205);
        return true;
    });
    // Only this last step moves device and done in; the earlier steps copy device. done is called
    // only here, after the two earlier steps have filled their fields.
    job->addStep([device = std::move(device), reads, done = std::move(done)](comm::Bus& bus) {
        reads->emergencyPeriod = readRegister(bus, device, RegisterMap::MArA0212);
        if (done)
            done(*reads);
        return true;
    });
    return job;
}

QString DeviceInformation::text(const core::DeviceRecord& device, const InformationReads& reads,
                                const core::TextTable& texts, const core::RegionalFormat& regional)
{
    // Lines are joined with CR, with a blank line after the title.
    QString text = texts.text(u"PnlInfoTitle") + device.Name + QStringLiteral("\r\r");
    text += regulatorText(device, texts);
    if (device.Lumirex == 1)
        text += texts.text(u"PnlInfoLumirex1");
    else if (device.Lumirex == 2)
        text += texts.text(u"PnlInfoLumirex2");
    text += protocolText(device, texts);
    // A TCP device shows host:port, and a serial device shows port/baud rate.
    if (device.YesRJ45)
        text += texts.text(u"PnlInfoTcpLink") + device.IP + QLatin1Char(':') + device.IPPort +
                QStringLiteral("\r");
    else
        text += texts.text(u"PnlInfoSerialLink") + device.Port + QLatin1Char('/') +
                device.BaudRate + QStringLiteral("\r");
    // The clock lines appear only for a valid reading. Negating behind() makes a device 5 s ahead
    // show "+5" and one 5 s behind show "-5".
    if (reads.clock.valid()) {
        // Positive: the device's clock is ahead of the computer's.
        const qint64 ahead = -reads.clock.behind();
        text += texts.text(u"PnlInfoTime") + regional.formatDateTime(*reads.clock.device) +
                QStringLiteral("\r") + texts.text(u"PnlInfoTimeDiffer") +
                (ahead > 0 ? QStringLiteral("+") : QString()) + QString::number(ahead) +
                texts.text(u"PnlInfoTimeSeconds");
    }
    // Each period line shows the value and its register, or the unreadable wording with the
    // address.
    text += texts.text(u"PnlInfoNormalPeriod") + periodText(reads.normalPeriod, texts);
    text += texts.text(u"PnlInfoEmergencyPeriod") + periodText(reads.emergencyPeriod, texts);
    text += texts.text(u"PnlInfoPeriodHint");
    return text;
}

QString DeviceInformation::buttonHint(const core::TextTable& texts)
{
    return texts.text(u"PnlInfoHint");
}

} // namespace vostrand::panel
