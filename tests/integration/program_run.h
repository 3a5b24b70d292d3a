// What every test that runs the program against the simulator sets up: a temporary root, the
// simulator with its devices on a loopback listener, the program's configuration written
// there, and the program run to its end.
#pragma once

#include "core/config_location.h"
#include "core/config_store.h"
#include "core/station.h"
#include "simulator_process.h"
#include "station_builder.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vostrand::testing_support {

class ProgramRunFixture : public ::testing::Test
{
public:
    static constexpr int kStartMs = 10000;
    static constexpr int kRunMs = 30000;

    // How a program run ended and what it printed.
    struct Run
    {
        int status = -1; // the exit code; −1 when it crashed or never finished
        QString out;
        QString err;
    };

protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* name : {"vostrandnet", "vostrand-sim"})
            ASSERT_TRUE(QFile::exists(builtProgram(name)))
                << builtProgram(name).toStdString() << " is not built: build it with the tests";
    }

    // The simulator with `device` (as `vostrand-sim --device` takes it) listening on loopback
    // in `framing` ("rtu", "mbtcp", ...); its port lands in m_simPort.
    void startSimulator(const QString& device, const QString& framing)
    {
        const auto failed =
            m_sim.start({QStringLiteral("--device"), device, QStringLiteral("--listen"),
                         QStringLiteral("tcp:127.0.0.1:0:") + framing});
        ASSERT_FALSE(failed) << failed->toStdString();
        m_simPort = m_sim.port(framing);
        ASSERT_FALSE(m_simPort.isEmpty());
    }

    QString folder(const QString& name) const { return m_root.filePath(name); }

    // The device on the simulator's listener, to be completed by the test.
    DeviceBuilder simulatedDevice(const QString& netAdress, int channels,
                                  core::LinkProtocol protocol) const
    {
        return DeviceBuilder(netAdress, channels)
            .overTcp(QStringLiteral("127.0.0.1"), m_simPort, protocol);
    }

    // Settings, devices and sensors as the program reads them from `configFolder`.
    static void saveConfiguration(const core::Station& station, const QString& configFolder)
    {
        QDir().mkpath(configFolder);
        const core::ConfigStore store(core::ConfigLocation(configFolder).iniFilePath());
        ASSERT_TRUE(store.saveSettings(station).ok);
        ASSERT_TRUE(store.saveDevicesAndSensors(station).ok);
    }

    // `vostrandnet arguments` run to its end (killed after `runMs`).
    static Run runProgram(const QStringList& arguments, int runMs = kRunMs)
    {
        QProcess process;
        process.setProgram(builtProgram("vostrandnet"));
        process.setArguments(arguments);
        process.start();
        Run run;
        if (!process.waitForStarted(kStartMs) || !process.waitForFinished(runMs)) {
            ADD_FAILURE() << "vostrandnet " << arguments.join(QLatin1Char(' ')).toStdString()
                          << " did not run to its end";
            process.kill();
            process.waitForFinished(kStartMs);
            return run;
        }
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return run;
    }

    // `vostrandnet arguments` started in `process`, for a run the test follows as it goes.
    static void startProgram(QProcess& process, const QStringList& arguments)
    {
        process.setProgram(builtProgram("vostrandnet"));
        process.setArguments(arguments);
        process.start();
        ASSERT_TRUE(process.waitForStarted(kStartMs));
    }

    QTemporaryDir m_root;
    SimulatorProcess m_sim;
    QString m_simPort;
};

} // namespace vostrand::testing_support
