// A main window over a station polling one simulated 4-channel controller on Modbus TCP,
// with its configuration in a fresh folder.
#pragma once

#include "acquisition/acquisition_thread.h"
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/lang.h"
#include "core/station.h"
#include "scripted_asker.h"
#include "shell/ui/main_window.h"
#include "sim/sim_command_line.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"
#include "storage/database_storage.h"
#include "temp_folder.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

namespace vostrand::testing {

// Runs the event loop until `done` holds or `timeoutMs` passes; whether it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    // done is checked before any waiting, so a condition that already holds returns at once. Each
    // round processes events for up to 20 ms, so a timeout can run over by about that.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs a simulator with one 4-channel instrument behind a Modbus RTU listener on 127.0.0.1. Port 0
// lets the system pick a free port, which port() reads back and station() writes into the device.
class SimulatedController
{
public:
    static constexpr int kChannels = 4;

    SimulatedController()
    {
        QString error;
        const auto config = sim::SimCommandLine::parseDevice(
            QStringLiteral("1:4:model=Vostrand ТК-04,shape=sine,base=100/200/300/400,"
                           "amplitude=1,period=60,sp=100/200/300/400,seed=7"),
            error);
        // A parse failure only records a failure, and the simulator is then left without an
        // instrument.
        EXPECT_TRUE(config) << error.toStdString();
        if (config)
            m_simulator.addInstrument(*config);
        const auto listener =
            sim::SimCommandLine::parseListen(QStringLiteral("tcp:127.0.0.1:0:rtu"), error);
        m_host = std::make_unique<sim::SimulatorHost>(m_simulator);
        const auto started = m_host->start({*listener});
        // start() returns an error text on failure and an empty optional on success.
        EXPECT_FALSE(started) << started.value_or(QString()).toStdString();
    }

    ~SimulatedController() { m_host->stop(); }

    // Reads the port the listener actually got; endpoint 0 is the one listener started.
    quint16 port() const { return m_host->endpoints().at(0).port; }

    // A station that polls the controller every second and writes below `dataFolder`.
    std::unique_ptr<core::Station> station(const QString& dataFolder) const
    {
        // The device name "ТК-04" and the sensor names "Печь 1" to "Печь 4" set here are the data
        // texts the language walk cuts out and the names other tests compare against.
        auto station = std::make_unique<core::Station>(dataFolder);
        core::Settings& settings = station->settings();
        settings.set(core::SettingKey::DataFolder, dataFolder);
        settings.set(core::SettingKey::PollingPeriod, 1);
        core::DeviceRecord device;
        device.Name = QStringLiteral("ТК-04");
        device.NetAdress = QStringLiteral("01");
        device.Canals = kChannels;
        device.Modbus = 1; // RTU over TCP: needs no helper library
        device.YesRJ45 = true;
        device.IP = QStringLiteral("127.0.0.1");
        device.IPPort = QString::number(port());
        EXPECT_TRUE(station->devices().append(device));
        for (int c = 0; c < kChannels; ++c) {
            core::SensorRecord sensor;
            sensor.Name = QStringLiteral("Печь %1").arg(c + 1);
            sensor.Aktiv = true;
            sensor.Adr = QStringLiteral("01");
            // The channel index runs from 0 to kChannels−1, one sensor per channel of the same
            // device address.
            sensor.Can = static_cast<qint16>(c);
            sensor.Ind = 0;
            EXPECT_TRUE(station->sensors().append(sensor));
        }
        return station;
    }

private:
    sim::Simulator m_simulator;
    std::unique_ptr<sim::SimulatorHost> m_host;
};

// The window with its acquisition thread, made from a station or from what a configuration
// folder holds.
struct WindowRig
{
    // With no asker given, the window puts its questions to ownAsker.
    WindowRig() = default;
    // The window puts its questions to `scripted` instead of a rig's own silent asker.
    explicit WindowRig(core::ui::MessageAsker& scripted)
        : asker(&scripted)
    {}

    ScriptedAsker ownAsker;
    // ownAsker is declared first, so it exists when this pointer is set.
    core::ui::MessageAsker* asker = &ownAsker;
    TempFolder folder;
    // Derived from the fresh temp folder when the rig is built; the data folder is "data" below
    // the same folder.
    QString configFile =
        core::ConfigLocation(QString::fromStdString(folder.path().string())).iniFilePath();
    core::Lang lang;
    std::unique_ptr<acquisition::AcquisitionThread> acquisition;
    std::unique_ptr<shell::ui::MainWindow> window;
    // Handed to the window when set before open().
    storage::DatabaseStorage* database = nullptr;
    storage::ui::DatabasePrompts* databasePrompts = nullptr;
    core::LogFile* log = nullptr;
    shell::ui::MainWindowSetup::PathQuestion askDataFile;
    shell::ui::MainWindowSetup::PathQuestion askDataFolder;

    QString dataFolder() const { return QString::fromStdString((folder / "data").string()); }

    // The layout and settings are read from the station before it is moved to the acquisition
    // thread. The thread gets lang.table() as it is at this moment, and the window gets lang by
    // reference, so language folders are loaded before open.
    void open(std::unique_ptr<core::Station> station, bool firstStart = false)
    {
        shell::ui::MainWindowSetup setup;
        setup.asker = asker;
        setup.configFile = configFile;
        setup.programFolder = QString::fromStdString(folder.path().string());
        setup.firstStart = firstStart;
        setup.layout = station->windowLayout();
        setup.settings = station->settings();
        setup.startupDelayMs = 0;
        // The window reads the record lines the acquisition thread writes.
        setup.regional = core::RegionalFormat::russian();
        setup.database = database;
        setup.databasePrompts = databasePrompts;
        setup.log = log;
        setup.askDataFile = askDataFile;
        setup.askDataFolder = askDataFolder;
        acquisition::AcquisitionThread::Setup threadSetup;
        threadSetup.regional = setup.regional;
        threadSetup.station = std::move(station);
        threadSetup.texts = lang.table();
        acquisition = std::make_unique<acquisition::AcquisitionThread>(std::move(threadSetup));
        // The database is attached to the thread before the window that uses it is made.
        if (database)
            database->attach(*acquisition);
        // The window holds the acquisition thread by reference, which is why the destructor resets
        // the window before the thread.
        window = std::make_unique<shell::ui::MainWindow>(*acquisition, lang, std::move(setup));
        window->show();
    }

    // What the configuration folder holds, as the program loads it at start.
    std::unique_ptr<core::Station> loadStation() const
    {
        auto station = std::make_unique<core::Station>(dataFolder());
        const core::ConfigStore store(configFile);
        store.loadSettings(*station);
        store.loadDevicesAndSensors(*station);
        return station;
    }

    // Waits up to waitUntil's default 10 s for the window's startup to finish.
    bool started()
    {
        return waitUntil([this] { return window->startupDone(); });
    }

    // Stopped is returned while no snapshot exists yet.
    acquisition::PollingState state() const
    {
        const auto snapshot = acquisition->lastSnapshot();
        return snapshot ? snapshot->state : acquisition::PollingState::Stopped;
    }

    // Stops polling and waits for the stopped state before closing without saving. The window is
    // then reset before the acquisition thread it refers to.
    ~WindowRig()
    {
        if (window && state() != acquisition::PollingState::Stopped) {
            acquisition->stopPolling();
            waitUntil([this] { return state() == acquisition::PollingState::Stopped; });
        }
        if (window)
            window->closeWithoutSaving();
        window.reset();
        acquisition.reset();
    }
};

} // namespace vostrand::testing
