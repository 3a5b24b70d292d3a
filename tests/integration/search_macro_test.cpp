// The console verbs as real processes against `vostrand-sim` on pseudo-terminals: a device
// search that adds, a second one that refreshes, and a commissioning macro.
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/station.h"
#include "core/text_codec.h"
#include "simulator_process.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using vostrand::core::ConfigLocation;
using vostrand::core::ConfigStore;
using vostrand::core::Station;

// Bounds the start of each process and the short runs: macros and refused arguments.
constexpr int kStartMs = 10000;
// A full search waits 255 × 100 ms (the shortest reply time-out) on RTU at 115200.
constexpr int kSearchMs = 120000;

using vostrand::testing_support::builtProgram;

// Holds what a finished run left: the exit code, and standard output and error decoded as UTF-8.
// exitCode stays -1 when the process did not exit normally.
struct Finished
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Each test gets a fresh temporary root for configurations, data and pseudo-terminal paths. Both
// simulator processes are declared after m_root, so they are destroyed before it.
class SearchAndMacro : public ::testing::Test
{
protected:
    // Runs once, before the suite's first test.
    static void SetUpTestSuite() { vostrand::testing_support::ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // Both programs must exist beside the tests, or every test fails in SetUp before starting
        // anything.
        for (const char* name : {"vostrandnet", "vostrand-sim"})
            ASSERT_TRUE(QFile::exists(builtProgram(name))) << name << " is not built";
    }

    QString path(const QString& name) const { return m_root.filePath(name); }

    // Prints the simulator's start error, if any; ASSERT_FALSE inside this helper returns only
    // from the helper.
    static void startSimulator(vostrand::testing_support::SimulatorProcess& sim,
                               const QStringList& arguments)
    {
        const auto failed = sim.start(arguments);
        ASSERT_FALSE(failed) << failed->toStdString();
    }

    // A configuration with the data folder and the shortest waits the settings allow.
    void writeConfiguration(const QString& folder)
    {
        // Only settings are saved, so the first search starts with no devices. A reply time-out of
        // 100 and a delay of 15 keep a full search inside kSearchMs.
        Station station(m_root.path());
        station.settings().set(vostrand::core::SettingKey::DataFolder,
                               path(QStringLiteral("data")));
        station.settings().set(vostrand::core::SettingKey::ReplyTimeout, 100);
        station.settings().set(vostrand::core::SettingKey::DelayAfterReply, 15);
        // The ini file is written inside the folder, so the folder is made first.
        QDir().mkpath(folder);
        ASSERT_TRUE(ConfigStore(ConfigLocation(folder).iniFilePath()).saveSettings(station).ok);
    }

    // Reads what a process saved into a fresh Station, settings first and then devices and
    // sensors. Returning a pointer lets a test replace its station by loading again.
    std::unique_ptr<Station> load(const QString& folder) const
    {
        auto station = std::make_unique<Station>(m_root.path());
        const ConfigStore store(ConfigLocation(folder).iniFilePath());
        store.loadSettings(*station);
        store.loadDevicesAndSensors(*station);
        return station;
    }

    // Writes devices and sensors only; the settings saved by writeConfiguration stay as they are.
    void save(const QString& folder, const Station& station) const
    {
        const ConfigStore store(ConfigLocation(folder).iniFilePath());
        ASSERT_TRUE(store.saveDevicesAndSensors(station).ok);
    }

    // The configuration folder always precedes the verb; a start that does not happen within
    // kStartMs stops the helper.
    static void start(QProcess& process, const QString& configFolder, const QStringList& verb)
    {
        process.setProgram(builtProgram("vostrandnet"));
        process.setArguments(QStringList{QStringLiteral("--config-dir"), configFolder} + verb);
        process.start();
        ASSERT_TRUE(process.waitForStarted(kStartMs));
    }

    static Finished finish(QProcess& process, int milliseconds)
    {
        // This is EXPECT, not ASSERT, so output is still collected and returned when the time runs
        // out.
        EXPECT_TRUE(process.waitForFinished(milliseconds)) << "the program did not stop";
        Finished done;
        done.out = QString::fromUtf8(process.readAllStandardOutput());
        done.err = QString::fromUtf8(process.readAllStandardError());
        // Qt's exit code means something only after a normal exit, so a crash is reported as -1.
        done.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return done;
    }

    // Starts and waits in one call, for runs that need not overlap others.
    Finished run(const QString& configFolder, const QStringList& verb, int milliseconds)
    {
        QProcess process;
        start(process, configFolder, verb);
        return finish(process, milliseconds);
    }

    QTemporaryDir m_root;
    // Instruments at 1 and 5, and 9 reporting 70 channels.
    vostrand::testing_support::SimulatorProcess m_line;
    // Only the one reporting 70 channels.
    vostrand::testing_support::SimulatorProcess m_quietLine;
};

TEST_F(SearchAndMacro, searchAddsAndRefreshesDevicesAndAMacroCommissionsThem)
{
    const QString lineA = path(QStringLiteral("ttyA"));
    const QString lineB = path(QStringLiteral("ttyB"));
    const QString requests = path(QStringLiteral("requests.log"));
    // The request log keeps the frames the simulator received; the end of the test searches it.
    startSimulator(m_line, {"--device", "1:3:model=ТК-3,unit=3", "--device",
                            "5:10:model=ТК-10,unit=8", "--device", "9:2:reported=70", "--listen",
                            "pty:" + lineA, "--request-log", requests});
    // A second line with only device 9, so a search there finds nothing it will add.
    startSimulator(m_quietLine, {"--device", "9:2:reported=70", "--listen", "pty:" + lineB});
    const QString config = path(QStringLiteral("config"));
    const QString quietConfig = path(QStringLiteral("quiet"));
    writeConfiguration(config);
    writeConfiguration(quietConfig);

    // Both lines at once: the two searches spend their time waiting.
    QProcess search;
    QProcess quietSearch;
    // Both searches start before either is waited on, so their waits overlap rather than add up;
    // the quiet one uses --dry-run.
    start(search, config, {"--search-devices", "serial:" + lineA + "@115200/rtu"});
    start(quietSearch, quietConfig,
          {"--search-devices", "serial:" + lineB + "@115200/rtu", "--dry-run"});
    const Finished quiet = finish(quietSearch, kSearchMs);
    // Expects status 2 with zero devices and sensors, and on standard error the reason device 9
    // was left out.
    EXPECT_EQ(quiet.exitCode, 2) << quiet.err.toStdString();
    EXPECT_TRUE(quiet.out.contains(QStringLiteral("Приборы 0   Датчиков 0")));
    EXPECT_TRUE(quiet.err.contains(QStringLiteral("skipped 9  (09h): it reports 70 channels")))
        << quiet.err.toStdString();
    const Finished first = finish(search, kSearchMs);
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("ТК-3\t1  (01h)\t3\tModbus RTU\tизмеритель")))
        << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("ТК-10\t5  (05h)\t10\tModbus RTU")));
    // Thirteen sensors are the 3 channels of device 1 plus the 10 of device 5; device 9 is absent
    // from the output.
    EXPECT_TRUE(first.out.contains(QStringLiteral("Приборы 2   Датчиков 13")));
    EXPECT_FALSE(first.out.contains(QStringLiteral("(09h)")));

    auto station = load(config);
    ASSERT_EQ(station->devices().Devcount(), 2);
    ASSERT_EQ(station->sensors().SensCount(), 13);
    // The dimension of sensor 0 as the first search set it, before the driver file below exists.
    EXPECT_EQ(station->sensors().at(0).Dimension, QStringLiteral("Па"));
    // The user names a sensor and the archive was downloaded; a driver file appears.
    station->sensors().setName(3, QStringLiteral("Печь верх"));
    // These two time fields and the sensor's new name are saved to the same configuration, and the
    // second search must leave all three as they are.
    station->devices().edit(1, [](vostrand::core::DeviceRecord& device) {
        device.ltim = 45000.5;
        device.stim = 5;
    });
    save(config, *station);
    const QString options = path(QStringLiteral("data/Options"));
    ASSERT_TRUE(QDir().mkpath(options));
    // A driver file for model ТК-3 in the data folder's Options, naming bar as the dimension for
    // section [0].
    const QString driver = QDir(options).filePath(QStringLiteral("Driver_ТК-3.ini"));
    ASSERT_TRUE(vostrand::core::TextCodec::writeLines(driver, {"[0]", "Dimension=bar"}).ok);

    // The same line is searched again. The counts stay 2 and 13 and the edits survive, while
    // sensor 0 takes bar from the driver file and device 0 gets ParamFromDriver 1.
    const Finished second =
        run(config, {"--search-devices", "serial:" + lineA + "@115200/rtu"}, kSearchMs);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains(QStringLiteral("Использованы:"))) << second.out.toStdString();
    station = load(config);
    ASSERT_EQ(station->devices().Devcount(), 2);
    EXPECT_EQ(station->sensors().SensCount(), 13);
    EXPECT_EQ(station->sensors().at(3).Name, QStringLiteral("Печь верх"));
    EXPECT_DOUBLE_EQ(station->devices().at(1).ltim, 45000.5);
    EXPECT_EQ(station->devices().at(1).stim, 5);
    EXPECT_EQ(station->sensors().at(0).Dimension, QStringLiteral("bar"));
    EXPECT_EQ(station->devices().at(0).ParamFromDriver, 1);

    const QString macro = path(QStringLiteral("commissioning.vma"));
    // The first line has text before its frame and the second is text only. The fourth line
    // addresses 0A, a device not in the configuration.
    ASSERT_TRUE(vostrand::core::TextCodec::writeLines(macro, {"Число каналов :050301300001",
                                                              "Запись в 0030h -5", ":05062430FFFB",
                                                              ":0A0301300001", "&051"})
                    .ok);
    const Finished commissioned = run(config, {"--run-macro", macro}, kStartMs);
    // Only the frame to 0A fails, yet that failure sets the exit status.
    EXPECT_EQ(commissioned.exitCode, 1) << "the unknown address";
    const QStringList lines = commissioned.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 8) << commissioned.out.toStdString() << commissioned.err.toStdString();
    // Commands are printed with two more hex characters than the macro gave. The text-only second
    // line prints nothing of its own, the write's reply repeats its command, and the reply to the
    // first command is shown in decimal as 10.
    EXPECT_EQ(lines.mid(0, 6),
              (QStringList{"Команда\t:050301300001C6", "Ответ\t:050302000AEC", "DEC\t10\t",
                           "Команда\t:05062430FFFBA7", "Ответ\t:05062430FFFBA7",
                           "0A прибора с таким адресом нет в списке"}));
    // The line after the failed address comes from the macro's last line, &051; only its prefix
    // 05+ is checked.
    EXPECT_TRUE(lines.at(6).startsWith(QStringLiteral("05+"))) << lines.at(6).toStdString();

    // The register holds what was written, and the line carried it as RTU.
    const QString readBack = path(QStringLiteral("read-back.vma"));
    ASSERT_TRUE(vostrand::core::TextCodec::writeLines(readBack, {":050324300001"}).ok);
    // --hex adds a hex line after the decimal one: -5 and FFFB are the same 16-bit value.
    const Finished read = run(config, {"--run-macro", readBack, "--hex"}, kStartMs);
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_TRUE(read.out.contains(QStringLiteral("DEC\t-5\t\nHEX\tFFFB\t")))
        << read.out.toStdString();
    QFile log(requests);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The write frame appears in the log with the rtu prefix, though the macro gave it in colon
    // form.
    EXPECT_TRUE(log.readAll().contains("rtu 05062430FFFB"));
}

TEST_F(SearchAndMacro, badLinesAndFilesAreRefusedWithAReason)
{
    const QString config = path(QStringLiteral("config"));
    writeConfiguration(config);
    // A baud that is not a number is a usage error with status 2, and the message shows the
    // expected form.
    const Finished malformed =
        run(config, {"--search-devices", "serial:/dev/null@fast/rtu"}, kStartMs);
    EXPECT_EQ(malformed.exitCode, 2);
    EXPECT_TRUE(malformed.err.contains(QStringLiteral("serial:PORT@BAUD/ascii|rtu")));
    // A protocol other than ascii or rtu is also refused with status 2.
    const Finished maker =
        run(config, {"--search-devices", "serial:/dev/null@9600/vostrand"}, kStartMs);
    EXPECT_EQ(maker.exitCode, 2);
    // A well-formed line whose port does not exist fails at run time with status 1, and the
    // message names the port.
    const Finished noPort =
        run(config, {"--search-devices", "serial:" + path("none") + "@9600/ascii"}, kStartMs);
    EXPECT_EQ(noPort.exitCode, 1);
    EXPECT_TRUE(noPort.err.contains(QStringLiteral("Порт ") + path("none") +
                                    QStringLiteral(" не открывается: нет такого порта")))
        << noPort.err.toStdString();
    // A macro file that does not exist is refused with status 2, with its name in the message.
    const Finished missing = run(config, {"--run-macro", path("none.vma")}, kStartMs);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.vma")));
}

} // namespace
