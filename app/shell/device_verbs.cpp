/*
 * Adds or deletes one device in the saved configuration from the command line. add() parses the
 * URI, loads the station, opens a bus through VerbBus and lets DeviceAddition identify and append
 * the device. remove() parses a decimal address, finds the device and deletes it with its sensors.
 * Both save devices and sensors only after a successful change. They return ExitStatus codes:
 * kUsage for a malformed argument, kFailed for a refusal or a failed save, and the result of
 * saveDevices otherwise.
 */
#include "shell/device_verbs.h"

#include "comm/bus.h"
#include "core/config_store.h"
#include "devices/device_addition.h"
#include "devices/device_table_edits.h"
#include "devices/device_uri.h"
#include "shell/exit_status.h"
#include "shell/program_setup.h"
#include "shell/verb_bus.h"

namespace vostrand::shell {

namespace {

using devices::AddRefusal;

// Writes the device and sensor tables together. On failure the file name and error go to err and
// kFailed is returned.
int saveDevices(const core::ConfigLocation& location, const core::Station& station,
                QTextStream& err)
{
    const auto saved = core::ConfigStore(location.iniFilePath()).saveDevicesAndSensors(station);
    if (saved.ok)
        return ExitStatus::kOk;
    err << "vostrandnet: " << saved.fileName << ": " << saved.error << Qt::endl;
    return ExitStatus::kFailed;
}

QString refusalText(AddRefusal refusal, const devices::DeviceRequest& request)
{
    // AddRefusal::None and any unlisted value give the generic "refused".
    switch (refusal) {
    case AddRefusal::Capacity:
        return QStringLiteral("the device and sensor tables are full (255 devices, 778 sensors)");
    case AddRefusal::DuplicateAddress:
        return QStringLiteral("a device with address %1 is already in the list")
            .arg(request.address);
    case AddRefusal::TooManyChannels:
        return QStringLiteral("a device has at most 64 channels");
    case AddRefusal::NotIdentified:
        return QStringLiteral("the device was not identified");
    case AddRefusal::None:
        break;
    }
    return QStringLiteral("refused");
}

// What kept the device from being identified: the port or the connection with the system's
// reason, or the device's silence.
QString notIdentifiedText(const devices::DeviceRequest& request,
                          const devices::IdentificationResult& identification)
{
    // reason begins with ": " so it can be appended directly, and it stays empty when the link
    // gave no error.
    const QString reason = identification.linkError.isEmpty()
                               ? QString()
                               : QStringLiteral(": ") + identification.linkError;
    // Order matters: a port that would not open is reported first, and any other link error is
    // read as a failed TCP connection. For example, host "plc" and port 502 with error "Connection
    // refused" give "cannot connect to plc:502: Connection refused". With no link error, the
    // device stayed silent.
    if (identification.outcome == devices::IdentificationOutcome::PortUnavailable)
        return QStringLiteral("the port %1 will not open%2").arg(request.serial.portName, reason);
    if (!identification.linkError.isEmpty())
        return QStringLiteral("cannot connect to %1:%2%3")
            .arg(request.tcp.host)
            .arg(request.tcp.port)
            .arg(reason);
    return QStringLiteral("the device does not answer");
}

} // namespace

int DeviceVerbs::add(const QString& uri, const core::ConfigLocation& location, QTextStream& out,
                     QTextStream& err)
{
    const devices::DeviceUriResult parsed = devices::DeviceUri::parse(uri);
    if (!parsed.ok()) {
        err << "vostrandnet: --add-device " << uri << ": " << parsed.error << Qt::endl;
        return ExitStatus::kUsage;
    }
    const QString iniFilePath = location.iniFilePath();
    auto station = ProgramSetup::loadStation(iniFilePath, err);
    VerbBus verbBus(*station, iniFilePath);
    comm::Bus& bus = verbBus.bus();
    // A device the list cannot take is refused before anything is asked of it.
    const devices::DeviceAdditionResult result =
        devices::DeviceAddition::run(*station, bus, *parsed.request, core::TextTable{});
    // NotIdentified is checked before the general failure, so the message can name the port, the
    // connection or the silence instead of refusalText's generic line.
    if (result.added.refusal == AddRefusal::NotIdentified) {
        err << "vostrandnet: " << uri << ": "
            << notIdentifiedText(*parsed.request, result.identification) << Qt::endl;
        return ExitStatus::kFailed;
    }
    if (!result.ok()) {
        err << "vostrandnet: " << uri
            << ": not added: " << refusalText(result.added.refusal, *parsed.request) << Qt::endl;
        return ExitStatus::kFailed;
    }
    const core::DeviceRecord& device = station->devices().at(*result.added.deviceIndex);
    // The line is printed before saving, so a failed save still leaves it on out while the status
    // is kFailed.
    out << "added " << device.Name << " at " << device.NetAdress << " with " << device.Canals
        << " channels" << Qt::endl;
    return saveDevices(location, *station, err);
}

int DeviceVerbs::remove(const QString& address, const core::ConfigLocation& location,
                        QTextStream& out, QTextStream& err)
{
    QString error;
    const auto parsed = devices::DeviceUri::parseAddress(address, &error);
    if (!parsed) {
        err << "vostrandnet: --delete-device " << address << ": " << error << Qt::endl;
        return ExitStatus::kUsage;
    }
    auto station = ProgramSetup::loadStation(location.iniFilePath(), err);
    const auto index = devices::DeviceTableEdits::findByAddress(station->devices(), *parsed);
    // Nothing is changed or saved when no device has that address.
    if (!index) {
        err << "vostrandnet: no device at address " << *parsed << Qt::endl;
        return ExitStatus::kFailed;
    }
    // Only the one found index is passed; the printed counts come from the result.
    const devices::DeleteResult removed =
        devices::DeviceTableEdits::deleteDevices(*station, {*index}, core::TextTable{});
    out << "deleted " << removed.removedDevices << " device(s); " << removed.sensorCount
        << " sensors remain" << Qt::endl;
    return saveDevices(location, *station, err);
}

} // namespace vostrand::shell
