// The program polls simulated instruments as real processes over loopback: `vostrandnet
// --headless` against `vostrand-sim`, then its data table file and names file are read back.
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/station.h"
#include "core/text_codec.h"
#include "simulator_process.h"
#include "test_application.h"

#include <csignal>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

using vostrand::core::ConfigLocation;
using vostrand::core::ConfigStore;
using vostrand::core::DeviceRecord;
using vostrand::core::SensorRecord;
using vostrand::core::Station;

// kStartMs bounds a program start. kRunMs bounds a whole run and each wait for output in the
// SIGTERM test.
constexpr int kStartMs = 10000;
constexpr int kRunMs = 30000;

using vostrand::testing_support::ensureApplication;

using vostrand::testing_support::builtProgram;

// Decodes the whole file as windows-1251 and splits it on CRLF. SkipEmptyParts drops the piece
// after the final CRLF, so "a\r\nb\r\n" gives ["a", "b"]. A file that cannot be opened gives an
// empty list, which fails the callers' size checks.
QStringList readLines1251(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder("windows-1251");
    const QString text = decoder(file.readAll());
    // Every line, including the last one, must end in CRLF.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << path.toStdString();
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Returns the first file ending in `suffix` anywhere under `folder`, or an empty string if there
// is none. The order of the iteration is not fixed, so callers rely on there being only one such
// file.
QString findFile(const QString& folder, const QString& suffix)
{
    QDirIterator files(folder, {QLatin1Char('*') + suffix}, QDir::Files,
                       QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
}

// SetUp checks that both programs exist and starts the simulator. The configuration is left to
// each test, so the "nothing configured" test can leave it out.
class HeadlessRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // A missing binary fails with its path instead of a failed process start later on.
        for (const char* name : {"vostrandnet", "vostrand-sim"})
            ASSERT_TRUE(QFile::exists(builtProgram(name)))
                << builtProgram(name).toStdString() << " is not built: build it with the tests";
        startSimulator();
    }

    // Device 1: two channels with constant readings 20.5 and 21.0, setpoints 25 and 30, power
    // 50 %, on RTU over TCP.
    void startSimulator()
    {
        const auto failed =
            m_sim.start({QStringLiteral("--device"),
                         QStringLiteral("1:2:shape=constant,base=20.5/21,sp=25/30,pw=50"),
                         QStringLiteral("--listen"), QStringLiteral("tcp:127.0.0.1:0:rtu")});
        ASSERT_FALSE(failed) << failed->toStdString();
        // The port the simulator bound on loopback. The device record needs it.
        m_port = m_sim.port(QStringLiteral("rtu"));
        ASSERT_FALSE(m_port.isEmpty());
    }

    QString dataFolder() const { return m_root.filePath(QStringLiteral("data")); }
    QString configFolder() const { return m_root.filePath(QStringLiteral("config")); }

    // Power is read here (ReadPower true), so each channel's 50 % power shows in the data file and
    // the console.
    void writeConfiguration()
    {
        Station station(m_root.path());
        station.settings().set(vostrand::core::SettingKey::DataFolder, dataFolder());
        station.settings().set(vostrand::core::SettingKey::PollingPeriod, 1);
        station.settings().set(vostrand::core::SettingKey::ReadPower, true);
        station.settings().set(vostrand::core::SettingKey::DataSource, 0);
        DeviceRecord device;
        device.Name = QStringLiteral("Печь");
        // Device 1, so the data file marks its channels "^1.1" and "^1.2" and the names file "1.1"
        // and "1.2".
        device.NetAdress = QStringLiteral("01");
        device.Canals = 2;
        device.Modbus = 1;
        device.YesRJ45 = true;
        device.IP = QStringLiteral("127.0.0.1");
        device.IPPort = m_port;
        EXPECT_TRUE(station.devices().append(device));
        for (qint16 can = 0; can < 2; ++can) {
            SensorRecord sensor;
            sensor.Name = QStringLiteral("Зона %1").arg(can + 1);
            sensor.Aktiv = true;
            sensor.Adr = device.NetAdress;
            sensor.Can = can;
            sensor.Ind = 0;
            // The unit ends each line of the names file and each channel row of the console
            // output.
            sensor.Dimension = QStringLiteral("°C");
            station.sensors().append(sensor);
        }
        QDir().mkpath(configFolder());
        const ConfigStore store(ConfigLocation(configFolder()).iniFilePath());
        ASSERT_TRUE(store.saveSettings(station).ok);
        ASSERT_TRUE(store.saveDevicesAndSensors(station).ok);
    }

    void startProgram(const QStringList& extra)
    {
        m_program.setProgram(builtProgram("vostrandnet"));
        // With the ru_RU locale, numbers are printed with a decimal comma, as in "20,5".
        m_program.setArguments(QStringList{QStringLiteral("--headless"),
                                           QStringLiteral("--config-dir"), configFolder(),
                                           QStringLiteral("--locale"), QStringLiteral("ru_RU")} +
                               extra);
        m_program.start();
        ASSERT_TRUE(m_program.waitForStarted(kStartMs));
    }

    // Returns the exit code, or −1 when the program crashed. EXPECT rather than ASSERT lets the
    // output still be read after a timeout, so the caller's message can show it.
    int finish()
    {
        EXPECT_TRUE(m_program.waitForFinished(kRunMs)) << "the program did not stop";
        m_output = QString::fromUtf8(m_program.readAllStandardOutput());
        m_errors = QString::fromUtf8(m_program.readAllStandardError());
        return m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -1;
    }

    // Every line of the data file carries both channels with all three values.
    void expectRecords(int count)
    {
        const QString dataFile = findFile(dataFolder(), QStringLiteral(".vst"));
        ASSERT_FALSE(dataFile.isEmpty()) << m_output.toStdString() << m_errors.toStdString();
        const QStringList lines = readLines1251(dataFile);
        // The data file has one line per pass, so `count` is the number of passes.
        ASSERT_EQ(lines.size(), count) << lines.join('\n').toStdString();
        const QRegularExpression date(QStringLiteral(R"(^\d\d\.\d\d\.\d{4}$)"));
        // The hour may have one digit, the minutes and seconds always two.
        const QRegularExpression time(QStringLiteral(R"(^\d{1,2}:\d\d:\d\d$)"));
        for (int i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].toStdString());
            ASSERT_TRUE(lines[i].endsWith(QLatin1Char(' ')));
            // Each line has eleven tokens: line number, date, time, then marker, reading, setpoint
            // and power for each of the two channels.
            const QStringList tokens = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ASSERT_EQ(tokens.size(), 11);
            // Lines are numbered from 1 in file order.
            EXPECT_EQ(tokens[0], QString::number(i + 1));
            EXPECT_TRUE(date.match(tokens[1]).hasMatch());
            EXPECT_TRUE(time.match(tokens[2]).hasMatch());
            EXPECT_EQ(tokens.mid(3), QStringList({"^1.1", "20,5", "25,0", "50,0", "^1.2", "21,0",
                                                  "30,0", "50,0"}));
        }
        const QString namesFile = findFile(dataFolder(), QStringLiteral(".nm"));
        // The names file shares the data file's base name and differs only in its suffix.
        ASSERT_EQ(QFileInfo(namesFile).completeBaseName(), QFileInfo(dataFile).completeBaseName());
        // One line per sensor, written as address.channel/name/unit.
        EXPECT_EQ(readLines1251(namesFile),
                  QStringList({QStringLiteral("1.1/Зона 1/°C"), QStringLiteral("1.2/Зона 2/°C")}));
    }

    QTemporaryDir m_root;
    vostrand::testing_support::SimulatorProcess m_sim;
    QProcess m_program;
    QString m_port;
    QString m_output;
    QString m_errors;
};

TEST_F(HeadlessRun, pollsTheGivenPassesAndLeavesTheDataAndNamesFiles)
{
    writeConfiguration();
    startProgram({QStringLiteral("--passes"), QStringLiteral("3")});
    ASSERT_EQ(finish(), 0) << m_errors.toStdString();
    // MultilineOption anchors `^` at every line start, so only lines that begin with "pass N " are
    // counted.
    EXPECT_EQ(m_output.count(QRegularExpression(QStringLiteral("^pass \\d+ "),
                                                QRegularExpression::MultilineOption)),
              3);
    // The console row of channel 2: address, name, reading, setpoint, power, unit and an "ok"
    // state.
    EXPECT_TRUE(m_output.contains(
        QRegularExpression(QStringLiteral(R"(1\.2\s+Зона 2\s+21,0\s+30,0\s+50,0\s+°C\s+ok)"))))
        << m_output.toStdString();
    expectRecords(3);
}

TEST_F(HeadlessRun, stopsOnSigtermWithALastWrite)
{
    writeConfiguration();
    startProgram({});
    QByteArray printed;
    // Each wait allows kRunMs for more output. Two passes must be printed before the signal, so
    // something exists to be written.
    while (!printed.contains("pass 2 ")) {
        ASSERT_TRUE(m_program.waitForReadyRead(kRunMs)) << printed.toStdString();
        printed += m_program.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
    ASSERT_EQ(finish(), 0) << m_errors.toStdString();
    // finish read only the output that came after the loop. Putting the earlier part in front lets
    // the count see every printed pass.
    m_output.prepend(QString::fromUtf8(printed));
    const int passes = static_cast<int>(m_output.count(
        QRegularExpression(QStringLiteral("^pass \\d+ "), QRegularExpression::MultilineOption)));
    EXPECT_GE(passes, 2);
    // The disk write period is a minute: only the stop can have written these lines.
    expectRecords(passes);
}

TEST_F(HeadlessRun, withNothingConfiguredSaysSoAndExitsWithTwo)
{
    // The config folder exists but holds no configuration, which the program must report with exit
    // code 2.
    QDir().mkpath(configFolder());
    startProgram({QStringLiteral("--passes"), QStringLiteral("1")});
    EXPECT_EQ(finish(), 2);
    EXPECT_TRUE(m_errors.contains(QStringLiteral("nothing configured"))) << m_errors.toStdString();
}

// A data folder that cannot be had, for root too: a path under a plain file.
TEST_F(HeadlessRun, aLastWriteThatFailsSaysWhatIsLostAndFailsTheRun)
{
    writeConfiguration();
    // An empty plain file at "plain" makes "plain/data" a folder that cannot be created.
    QFile plain(m_root.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString blocked = m_root.filePath(QStringLiteral("plain/data"));
    startProgram(
        {QStringLiteral("--passes"), QStringLiteral("3"), QStringLiteral("--data-dir"), blocked});
    // Three passes recorded but not written must end the run with code 3. The message names the
    // number of lines lost and the folder.
    EXPECT_EQ(finish(), 3) << m_errors.toStdString();
    EXPECT_TRUE(
        m_errors.contains(QStringLiteral("3 recorded lines could not be written: ") + blocked))
        << m_errors.toStdString();
    // No "data file:" line may be printed when nothing was written.
    EXPECT_FALSE(m_output.contains(QStringLiteral("data file:"))) << m_output.toStdString();
}

// The demo keeps its files in the folders given, and never takes over a configuration that is
// not its own.
TEST_F(HeadlessRun, demoKeepsItsFilesInTheFoldersGiven)
{
    const QString data = m_root.filePath(QStringLiteral("demo data"));
    const QString config = m_root.filePath(QStringLiteral("demo config"));
    const QStringList demo{QStringLiteral("--demo"),
                           QStringLiteral("--headless"),
                           QStringLiteral("--quiet"),
                           QStringLiteral("--passes"),
                           QStringLiteral("2"),
                           QStringLiteral("--data-dir"),
                           data,
                           QStringLiteral("--config-dir"),
                           config};
    m_program.setProgram(builtProgram("vostrandnet"));
    m_program.setArguments(demo);
    m_program.start();
    ASSERT_EQ(finish(), 0) << m_errors.toStdString();
    // The demo must have written a data file into the data folder given.
    EXPECT_FALSE(findFile(data, QStringLiteral(".vst")).isEmpty()) << m_output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(ConfigLocation(config).iniFilePath()));

    // Again into the same folders: the demo's own configuration is simply renewed.
    m_program.start();
    ASSERT_EQ(finish(), 0) << m_errors.toStdString();

    // Goes into the fixture's "config" folder, apart from "demo config".
    writeConfiguration(); // a configuration of the user's own
    // The first seven arguments run up to the data folder and drop `--config-dir` with the demo's
    // folder, which is replaced by the user's.
    m_program.setArguments(demo.mid(0, 7) +
                           QStringList{QStringLiteral("--config-dir"), configFolder()});
    m_program.start();
    // The demo must refuse a configuration it did not write, with code 1 and a message saying so.
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(m_errors.contains(QStringLiteral("not the demo's"))) << m_errors.toStdString();
}

// The file question of a per-start file period, answered on the command line.
TEST_F(HeadlessRun, recordsIntoTheDataFileGiven)
{
    writeConfiguration();
    // The file sits in a subfolder named "trials" and has a Cyrillic name with a space, given as a
    // full path.
    const QString chosen = m_root.filePath(QStringLiteral("trials/Опыт 1.vst"));
    startProgram({QStringLiteral("--passes"), QStringLiteral("2"), QStringLiteral("--quiet"),
                  QStringLiteral("--set"), QStringLiteral("ComboBox4.ItemIndex=3"),
                  QStringLiteral("--data-file"), chosen});
    ASSERT_EQ(finish(), 0) << m_errors.toStdString();
    // The program must print the path it recorded into, and that file must hold one line per pass.
    EXPECT_TRUE(m_output.contains(QStringLiteral("data file: ") + chosen))
        << m_output.toStdString();
    EXPECT_EQ(readLines1251(chosen).size(), 2);
}

} // namespace
