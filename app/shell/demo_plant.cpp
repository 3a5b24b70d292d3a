/*
 * Builds the demo plant: simulated instruments served by this process and a station configuration
 * that polls them. start() registers each instrument from its simulator device string, opens three
 * local TCP listeners and a pseudo-terminal, and records the ports the system picked. It then
 * creates the folders, writes the marker file and saves the configuration. makeStation() fills the
 * devices and sensors from the same instrument table and the recorded ports, so station() matches
 * the saved configuration only after start() has succeeded. The order of kDevices fixes each
 * device's address, its slot in the port table and the listener it uses.
 */
#include "shell/demo_plant.h"

#include "core/config_location.h"
#include "core/config_store.h"
#include "core/units.h"
#include "sim/sim_command_line.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <array>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vostrand::shell {

namespace {

constexpr int kVacuumUnit = 8;

// One simulated instrument: its simulator device string, the name and channel count written to the
// device table, its link protocol and the value copied into the DeviceRecord field of the same
// name.
struct DemoDevice
{
    const char* simulated; // the instrument as `vostrand-sim --device` takes it
    const char* name;
    int channels;
    core::LinkProtocol protocol;
    qint16 lumirex;
};

// Array position d gives device address d + 1, so these are addresses 1 to 4, and the same
// position selects the port in makeStation(). The third entry is the one served over the
// pseudo-terminal.
const std::array<DemoDevice, 4> kDevices{{
    {"1:8:model=Vostrand ТК-08,shape=sine,base=120/250/380/450/520/600/700/850,amplitude=5,"
     "period=120,noise=0.3,sp=125/250/375/450/525/600/700/850,pw=35/40/45/50/55/60/65/70,"
     "seed=1",
     "ТК-08", 8, core::LinkProtocol::ModbusTcp, 0},
    {"2:4:model=Vostrand ПР-04,regtype=3,config=0xE059,shape=ramp,base=20,amplitude=880,"
     "period=600,sp=900/650/400/300,pw=75/50/25/10,seed=2,time-scale=60",
     "ПР-04", 4, core::LinkProtocol::ModbusRtu, 0},
    {"3:2:model=Vostrand ТП-02,shape=sine,base=300/400,amplitude=3,period=60,sp=300/400,seed=3",
     "ТП-02", 2, core::LinkProtocol::Maker, 0},
    {"4:1:model=Lumirex ВИТ-2,lumirex=2,unit=8,decimals=0,shape=sine,base=0.005,"
     "amplitude=0.002,period=300,noise=0.0001,seed=4",
     "ВИТ-2", 1, core::LinkProtocol::ModbusAscii, 2},
}};

// Sensor names of the math device, one per channel.
const std::array<const char*, 2> kFormulas{{"(t1.1+t1.2)/2", "t1.8-t2.1"}};

QString hexAddress(int address)
{
    // Two uppercase hex digits: address 4 gives "04", and 255 gives "FF".
    return QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper();
}

// An active sensor on the device at table index deviceIndex, with the address in hex and the unit
// text of unit 0. Callers change the unit where needed.
core::SensorRecord sensorOf(const QString& name, int address, int channel, int deviceIndex)
{
    core::SensorRecord sensor;
    sensor.Name = name;
    sensor.Aktiv = true;
    sensor.Adr = hexAddress(address);
    sensor.Can = static_cast<qint16>(channel);
    sensor.Ind = static_cast<qint16>(deviceIndex);
    sensor.Dimension = core::Units::text(0);
    return sensor;
}

} // namespace

DemoPlant::DemoPlant(Folders folders)
    : m_folders(std::move(folders))
    , m_simulator(std::make_unique<sim::Simulator>())
{
    // Kept when the demo's files live there; otherwise it only holds the terminal's link.
    m_root.setAutoRemove(m_folders.data && m_folders.config);
}

DemoPlant::~DemoPlant()
{
    // m_host exists only once start() got as far as creating it.
    if (m_host)
        m_host->stop();
}

QString DemoPlant::dataFolder() const
{
    return m_folders.data ? QDir(*m_folders.data).absolutePath()
                          : m_root.filePath(QStringLiteral("data"));
}

QString DemoPlant::configFolder() const
{
    return m_folders.config ? QDir(*m_folders.config).absolutePath()
                            : m_root.filePath(QStringLiteral("config"));
}

// A configuration folder of the user's own is never overwritten by the demo's.
std::optional<QString> DemoPlant::configurationRefusal() const
{
    const QDir folder(configFolder());
    const QString iniFile = core::ConfigLocation(folder.path()).iniFilePath();
    // Refuses only when an ini file exists and no marker file sits beside it. An empty folder, or
    // one the demo marked earlier, is accepted.
    if (!QFileInfo::exists(iniFile) || folder.exists(QLatin1String(kMarkerFile)))
        return std::nullopt;
    return QDir::toNativeSeparators(iniFile) +
           QStringLiteral(" holds a configuration that is not the demo's; give the demo an "
                          "empty folder");
}

std::optional<QString> DemoPlant::start()
{
    // Checked even when both folders are given, since the pseudo-terminal link lies in the
    // temporary folder.
    if (!m_root.isValid())
        return QStringLiteral("cannot create a temporary folder: ") + m_root.errorString();
    if (const auto refusal = configurationRefusal())
        return refusal;
    for (const DemoDevice& device : kDevices) {
        QString error;
        const auto config =
            sim::SimCommandLine::parseDevice(QString::fromUtf8(device.simulated), error);
        if (!config)
            return error;
        // Any instrument the simulator refuses stops start() with the simulator's reason.
        if (const auto refused = m_simulator->addInstrument(*config))
            return *refused;
    }
    std::vector<sim::EndpointSpec> listeners;
    const QString link = m_root.filePath(QStringLiteral("ttyDEMO"));
    // Port 0 lets the system pick a free port. The order of these four listeners is the order in
    // which endpoints() is read below.
    for (const QString& text :
         {QStringLiteral("tcp:127.0.0.1:0:mbtcp"), QStringLiteral("tcp:127.0.0.1:0:rtu"),
          QStringLiteral("tcp:127.0.0.1:0:ascii"), QStringLiteral("pty:") + link}) {
        QString error;
        const auto listener = sim::SimCommandLine::parseListen(text, error);
        if (!listener)
            return error;
        listeners.push_back(*listener);
    }
    m_host = std::make_unique<sim::SimulatorHost>(*m_simulator);
    if (const auto error = m_host->start(listeners))
        return *error;
    // Indices 0 to 3 follow the listener order above. The pty falls back to the link path when the
    // host reports no device path.
    const auto& open = m_host->endpoints();
    m_modbusTcpPort = open.at(0).port;
    m_rtuPort = open.at(1).port;
    m_asciiPort = open.at(2).port;
    m_ptyDevice = open.at(3).devicePath.isEmpty() ? link : open.at(3).devicePath;

    for (const QString& folder : {dataFolder(), configFolder()}) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(folder);
    }
    // The marker is written before the configuration, so a later run accepts this folder as the
    // demo's.
    if (QFile marker(QDir(configFolder()).filePath(QLatin1String(kMarkerFile)));
        !marker.open(QIODevice::WriteOnly))
        return marker.fileName() + QStringLiteral(": ") + marker.errorString();
    // The configuration is built from the ports just opened, so it must come after
    // m_host->start().
    const auto configured = makeStation();
    const core::ConfigStore store(core::ConfigLocation(configFolder()).iniFilePath());
    const core::FileResult devices = store.saveDevicesAndSensors(*configured);
    if (!devices.ok)
        return devices.fileName + QStringLiteral(": ") + devices.error;
    const core::FileResult settings = store.saveSettings(*configured);
    if (!settings.ok)
        return settings.fileName + QStringLiteral(": ") + settings.error;
    return std::nullopt;
}

QStringList DemoPlant::endpoints() const
{
    QStringList lines;
    if (m_host) {
        for (const sim::EndpointInfo& endpoint : m_host->endpoints())
            lines.append(endpoint.description);
    }
    return lines;
}

std::unique_ptr<core::Station> DemoPlant::station() const
{
    return makeStation();
}

std::unique_ptr<core::Station> DemoPlant::makeStation() const
{
    auto station = std::make_unique<core::Station>(m_root.path());
    core::Settings& settings = station->settings();
    settings.set(core::SettingKey::DataFolder, dataFolder());
    settings.set(core::SettingKey::DataSource, 0);
    settings.set(core::SettingKey::PollingPeriod, kPollingPeriodS);
    settings.set(core::SettingKey::ReadPower, true);
    settings.set(core::SettingKey::WriteDataFiles, true);
    // The regulator's programs run a minute a second; the main window shows their status.
    settings.set(core::SettingKey::ReadProgramState, true);

    // Indexed like kDevices: the third device uses the pseudo-terminal, so its slot holds 0 and is
    // never read.
    const std::array<quint16, 4> ports{m_modbusTcpPort, m_rtuPort, 0, m_asciiPort};
    for (std::size_t d = 0; d < kDevices.size(); ++d) {
        const DemoDevice& demo = kDevices[d];
        const int address = static_cast<int>(d) + 1;
        core::DeviceRecord device;
        device.Name = QString::fromUtf8(demo.name);
        device.NetAdress = hexAddress(address);
        device.Canals = static_cast<qint16>(demo.channels);
        device.setProtocol(demo.protocol);
        device.Lumirex = demo.lumirex;
        // Only address 2, the second kDevices entry, becomes a program regulator.
        device.Regtype = address == kRegulatorAddress ? core::DeviceRecord::kProgramRegulator : 0;
        if (address == kRegulatorAddress) {
            // As its configuration word says: 20 programs, every step type, own PID.
            device.Prcount = 20;
            device.Prtype = 2;
            device.Sttype = 1;
            device.Pidtype = 1;
            // Its alarm and timer settings are simulated too: the panel's tabs are open.
            device.alarm_in = 1;
            device.timer_in = 1;
        }
        if (demo.protocol == core::LinkProtocol::Maker) {
            device.Port = m_ptyDevice;
            device.BaudRate = QStringLiteral("9600");
        } else {
            device.YesRJ45 = true;
            device.IP = QStringLiteral("127.0.0.1");
            device.IPPort = QString::number(ports[d]);
        }
        if (!station->devices().append(device))
            break; // the plant is a handful of devices: never full
        for (int c = 0; c < demo.channels; ++c) {
            // Channel numbers are 1-based in the name: channel c = 2 of "ТК-08" gives "ТК-08 к3".
            core::SensorRecord sensor =
                sensorOf(QStringLiteral("%1 к%2").arg(device.Name).arg(c + 1), address, c,
                         static_cast<int>(d));
            // The sensors at address 4 get the kVacuumUnit text instead of the default.
            if (address == kGaugeAddress)
                sensor.Dimension = core::Units::text(kVacuumUnit);
            if (!station->sensors().append(sensor))
                return station; // the plant's few sensors always fit
        }
    }
    core::DeviceRecord math;
    math.Name = QStringLiteral("Расчет");
    math.NetAdress = core::kMathNetAdress.toString();
    math.Canals = static_cast<qint16>(kFormulas.size());
    math.YesRJ45 = true;
    if (!station->devices().append(math))
        return station;
    // The math device was just appended, so its index is the last one.
    const int mathIndex = station->devices().Devcount() - 1;
    for (std::size_t f = 0; f < kFormulas.size(); ++f) {
        // Math sensors use address 255 ("FF"), channel f and the formula as their name.
        if (!station->sensors().append(
                sensorOf(QString::fromUtf8(kFormulas[f]), 255, static_cast<int>(f), mathIndex)))
            break; // the plant's few sensors always fit
    }
    return station;
}

} // namespace vostrand::shell
