/*
 * Runs the shell's device and library verbs against a temporary configuration and checks their
 * exit status, their messages and what ends up saved. Each verb is called through run, which gives
 * it text streams over two strings so that output and errors can be compared afterwards. The
 * device fixture starts a simulated instrument served over Modbus TCP on a local port. The saved
 * station is then read back from the configuration's ini file that the verbs wrote. Status 0 means
 * done, 1 a failure at run time, and 2 an argument the verb cannot use.
 */
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/helper_library.h"
#include "core/station.h"
#include "shell/device_verbs.h"
#include "shell/library_verb.h"
#include "shell/program_setup.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"
#include "test_application.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>

namespace vostrand::shell {
namespace {

// Folder holding the test build's binaries, used as the place where the helper library is found.
const QString kBinDir = QStringLiteral(VOSTRAND_TEST_BIN_DIR);

struct VerbRun
{
    int status = -1;
    QString out;
    QString err;
};

// Captures a verb's status and both streams; the flushes make sure everything written is in the
// strings before they are returned.
VerbRun run(const std::function<int(QTextStream& out, QTextStream& err)>& verb)
{
    VerbRun result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = verb(out, err);
    out.flush();
    err.flush();
    return result;
}

// A configuration that finds the helper library in `folder`.
core::ConfigLocation configurationWithLibraryIn(const QTemporaryDir& config, const QString& folder)
{
    // Writes the ini file under the temporary folder so that the configuration's install path is
    // folder. A failure to open is recorded as a test failure, but the location is still returned.
    const core::ConfigLocation location(config.path());
    QFile ini(location.iniFilePath());
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\nInstall%20path=" + folder.toUtf8() + "\n");
    return location;
}

quint16 closedPort()
{
    // The system picks a free loopback port, and nothing listens on it once this returns, which
    // gives the refused-connection case.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return server.serverPort(); // free again once the server is gone
}

// A simulated 2-channel instrument at address 5 on Modbus TCP.
class DeviceVerbsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        sim::InstrumentConfig instrument;
        instrument.address = 5;
        instrument.model = QStringLiteral("TM");
        instrument.channels = {sim::ChannelConfig{}, sim::ChannelConfig{}};
        // addInstrument and start report a failure as a non-empty value, so an empty result means
        // success; start's message is printed when it fails.
        ASSERT_FALSE(m_simulator.addInstrument(instrument));
        sim::EndpointSpec endpoint;
        endpoint.mode = sim::FrameSplitter::Mode::Mbap;
        endpoint.framingName = QStringLiteral("mbtcp");
        const auto failed = m_host.start({endpoint});
        ASSERT_FALSE(failed) << failed->toStdString();
    }

    VerbRun add(const QString& uri)
    {
        return run([&](QTextStream& out, QTextStream& err) {
            return DeviceVerbs::add(uri, m_location, out, err);
        });
    }

    std::unique_ptr<core::Station> saved() const
    {
        QTextStream ignored(stderr);
        return ProgramSetup::loadStation(m_location.iniFilePath(), ignored);
    }

    QTemporaryDir m_config;
    // Declared after m_config so it is built from a temporary folder that already exists; placed
    // above m_config, it would be handed a QTemporaryDir not yet constructed.
    core::ConfigLocation m_location = configurationWithLibraryIn(m_config, kBinDir);
    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
};

TEST_F(DeviceVerbsTest, addIdentifiesOverModbusTcpAndRefusesWhatTheListCannotTake)
{
    // Address 5 on the simulator's port answers. Address 9 on the same port gets no answer, and on
    // the closed port the connection itself fails.
    const QString device =
        QStringLiteral("tcp:127.0.0.1:%1/tcp/5").arg(m_host.endpoints().front().port);
    const quint16 closed = closedPort();
    const QString refused = QStringLiteral("tcp:127.0.0.1:%1/tcp/9").arg(closed);
    const QString silent =
        QStringLiteral("tcp:127.0.0.1:%1/tcp/9").arg(m_host.endpoints().front().port);
    const QString noPort = QStringLiteral("serial:/dev/nonexistent@115200/rtu/1");
    struct Case
    {
        QString uri;
        int status;
        bool onOut;
        QString text;
    };
    // Cases run in order and share one configuration, so the second add of device finds address 5
    // already listed. Only device and the math line are added. Messages are checked as substrings
    // because the system's reason after the colon varies.
    const std::vector<Case> cases{
        {device, 0, true, QStringLiteral(" at 05 with 2 channels\n")},
        {device, 1, false, device + ": not added: a device with address 5 is already in the list"},
        {silent, 1, false, silent + ": the device does not answer"},
        // What failed is said with the system's reason, and nothing is added.
        {refused, 1, false,
         refused + QStringLiteral(": cannot connect to 127.0.0.1:%1: ").arg(closed)},
        {noPort, 1, false, noPort + ": the port /dev/nonexistent will not open: "},
        {QStringLiteral("tcp:999.1.1.1:502/tcp/1"), 2, false,
         QStringLiteral("\"999.1.1.1\" is not a valid IP address")},
        {QStringLiteral("math:((t1.1"), 2, false,
         QStringLiteral("does not parse: Непарная скобка 1")},
        {QStringLiteral("math:1+1"), 0, true, QStringLiteral(" at FF with 1 channels\n")},
        {QStringLiteral("tcp:nowhere"), 2, false, QStringLiteral("--add-device tcp:nowhere: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        const VerbRun added = add(c.uri);
        EXPECT_EQ(added.status, c.status) << added.err.toStdString();
        EXPECT_TRUE((c.onOut ? added.out : added.err).contains(c.text))
            << added.out.toStdString() << added.err.toStdString();
    }
    // Two devices remain: address 05 with its 2 channels, and the math device at FF with 1
    // channel, which makes the 3 sensors.
    const auto station = saved();
    ASSERT_EQ(station->devices().Devcount(), 2);
    EXPECT_EQ(station->devices().at(0).NetAdress, QStringLiteral("05"));
    EXPECT_EQ(station->devices().at(1).NetAdress, QStringLiteral("FF"));
    EXPECT_EQ(station->sensors().SensCount(), 3);
}

TEST_F(DeviceVerbsTest, deleteRemovesTheDeviceWithItsSensors)
{
    // The math device gets address FF, which the deletes below name in decimal as 255.
    ASSERT_EQ(add(QStringLiteral("math:1+1;2*3")).status, 0);
    const auto remove = [this](const QString& address) {
        return run([&](QTextStream& out, QTextStream& err) {
            return DeviceVerbs::remove(address, m_location, out, err);
        });
    };
    EXPECT_EQ(remove(QStringLiteral("255")).out,
              QStringLiteral("deleted 1 device(s); 0 sensors remain\n"));
    // A second delete of the same address finds nothing and fails with status 1; an address that
    // is not a number is an argument error with status 2.
    const VerbRun again = remove(QStringLiteral("255"));
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, QStringLiteral("vostrandnet: no device at address 255\n"));
    EXPECT_EQ(remove(QStringLiteral("abc")).status, 2);
    EXPECT_EQ(saved()->devices().Devcount(), 0);
}

TEST(LibraryVerb, bindsWhereTheConfigurationSaysAndNamesWhatIsMissing)
{
    testing_support::ensureApplication();
    QTemporaryDir empty;
    struct Case
    {
        QString folder;
        int status;
        QString text;
    };
    // The bin folder holds the full library, its partial subfolder lacks the vsb2vsa function, and
    // the empty temporary folder has no library at all. The expected texts come from
    // HelperLibrary's own message builders, so the verb's wording must match them.
    const std::vector<Case> cases{
        {kBinDir, 0, QStringLiteral("helper library: ") + kBinDir},
        {kBinDir + QStringLiteral("/partial"), 1,
         core::HelperLibrary::functionMissing("vsb2vsa", {})},
        {empty.path(), 1, core::HelperLibrary::libraryMissing({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // Each case gets its own configuration folder so that one case's ini file cannot leak into
        // the next.
        QTemporaryDir config;
        const core::ConfigLocation location = configurationWithLibraryIn(config, c.folder);
        const VerbRun checked =
            run([&](QTextStream& out, QTextStream&) { return LibraryVerb::run(location, out); });
        EXPECT_EQ(checked.status, c.status);
        EXPECT_TRUE(checked.out.contains(c.text)) << checked.out.toStdString();
    }
}

} // namespace
} // namespace vostrand::shell
