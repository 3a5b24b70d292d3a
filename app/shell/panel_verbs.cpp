/*
 * Runs the control panel's clock synchronisation and device information reads from the command
 * line. run parses the ADDRESS of whichever option is set, loads the station from the configured
 * INI file and finds the device by its network address. It then opens a bus over that station and
 * hands it to syncClock or deviceInfo, which print through the panel's own texts. Errors go to
 * err, results go to out, and the return value is an exit status.
 */
#include "shell/panel_verbs.h"

#include "comm/bus.h"
#include "core/lang.h"
#include "core/station.h"
#include "devices/device_table_edits.h"
#include "devices/device_uri.h"
#include "panel/device_information.h"
#include "panel/panel_clock.h"
#include "shell/exit_status.h"
#include "shell/program_setup.h"
#include "shell/verb_bus.h"

namespace vostrand::shell {

namespace {

// A text of the tables on one console line: its line breaks dropped, its blanks kept.
QString oneLine(QString text)
{
    // Strips both \r and \n so every kind of line break vanishes. Leading and trailing blanks
    // stay, because they separate the joined texts.
    return text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

int syncClock(comm::Bus& bus, const core::DeviceRecord& device, const core::TextTable& texts,
              const core::RegionalFormat& regional, QTextStream& out, QTextStream& err)
{
    const panel::ClockTexts clockTexts(texts, regional);
    // One job reads the device clock and may set it. Without a valid reading there is no time to
    // report, so the verb fails before printing anything to out.
    const panel::ClockSyncResult result =
        panel::PanelClockJobs::synchroniseNow(bus, device, panel::systemClock());
    if (!result.reading.valid()) {
        err << device.Name << ": " << texts.text(u"PnlClockReadError") << Qt::endl;
        return ExitStatus::kFailed;
    }
    out << device.Name << ": " << oneLine(texts.text(u"PnlClockDeviceTime"))
        << clockTexts.timeText(*result.reading.device) << ", "
        << oneLine(texts.text(u"PnlClockComputerTime"))
        << clockTexts.timeText(result.reading.computer) << ", "
        << oneLine(texts.text(u"PnlClockDiffer")) << result.reading.behind()
        << oneLine(texts.text(u"PnlClockDifferSeconds")) << Qt::endl;
    // A set time is reported only when the job wrote one. The closing line is printed either way,
    // trimmed of the blanks oneLine keeps.
    if (result.set)
        out << oneLine(clockTexts.afterSet(*result.set)) << Qt::endl;
    out << oneLine(clockTexts.afterSync(result)).trimmed() << Qt::endl;
    // Success means the clock ended up synchronised, not merely that the device answered.
    return result.synchronised() ? ExitStatus::kOk : ExitStatus::kFailed;
}

int deviceInfo(comm::Bus& bus, const core::DeviceRecord& device, const core::TextTable& texts,
               const core::RegionalFormat& regional, QTextStream& out)
{
    const panel::InformationReads reads =
        panel::DeviceInformation::readNow(bus, device, panel::systemClock());
    out << core::withLineFeeds(panel::DeviceInformation::text(device, reads, texts, regional))
        << Qt::endl;
    // Any one valid read (the clock or either archive period) counts as an answer. Only a device
    // silent on all three fails.
    const bool answered =
        reads.clock.valid() || reads.normalPeriod.value || reads.emergencyPeriod.value;
    return answered ? ExitStatus::kOk : ExitStatus::kFailed;
}

} // namespace

PanelVerbs::PanelVerbs()
    : m_syncClock(QStringLiteral("sync-clock"),
                  QStringLiteral("Read the clock of the device at ADDRESS and set it to the "
                                 "computer's time when it is more than 1 s off."),
                  QStringLiteral("ADDRESS"))
    , m_deviceInfo(QStringLiteral("device-info"),
                   QStringLiteral("Print what the control panel's \"Info\" says about the "
                                  "device at ADDRESS (its clock and archive periods read)."),
                   QStringLiteral("ADDRESS"))
{}

void PanelVerbs::addOptions(QCommandLineParser& parser) const
{
    parser.addOptions({m_syncClock, m_deviceInfo});
}

bool PanelVerbs::isRequested(const QCommandLineParser& parser) const
{
    return parser.isSet(m_syncClock) || parser.isSet(m_deviceInfo);
}

int PanelVerbs::run(const QCommandLineParser& parser, const core::ConfigLocation& location,
                    const core::RegionalFormat& regional, QTextStream& out, QTextStream& err) const
{
    const bool sync = parser.isSet(m_syncClock);
    QString error;
    const auto address =
        devices::DeviceUri::parseAddress(parser.value(sync ? m_syncClock : m_deviceInfo), &error);
    if (!address) {
        // A malformed address is a usage error (kUsage), distinct from a device that cannot be
        // found or reached (kFailed).
        err << "vostrandnet: " << (sync ? "--sync-clock" : "--device-info") << " ADDRESS: " << error
            << Qt::endl;
        return ExitStatus::kUsage;
    }
    auto station = ProgramSetup::loadStation(location.iniFilePath(), err);
    // Devices are matched by address in the station's table, so the address must already be
    // configured there.
    const auto index = devices::DeviceTableEdits::findByAddress(station->devices(), *address);
    if (!index) {
        err << "vostrandnet: no device at address " << *address << Qt::endl;
        return ExitStatus::kFailed;
    }
    const core::DeviceRecord& device = station->devices().at(*index);
    // This check comes before the bus is opened, so a device without clock registers fails without
    // any exchange. Device info has no such precondition.
    if (!panel::hasRegisters(device) && sync) {
        err << device.Name << ": the device has no clock registers to set" << Qt::endl;
        return ExitStatus::kFailed;
    }

    // The bus is built only after every check passes. It lives until the verb returns, so the bus
    // reference stays valid through the job.
    VerbBus verbBus(*station, location.iniFilePath());
    comm::Bus& bus = verbBus.bus();
    const core::Lang lang;
    if (sync)
        return syncClock(bus, device, lang.table(), regional, out, err);
    return deviceInfo(bus, device, lang.table(), regional, out);
}

} // namespace vostrand::shell
