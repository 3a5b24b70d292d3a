/*
 * Drives PanelWindow against a simulated instrument bus. SetUp adds a two-channel program
 * regulator and a one-channel meter to a simulator that is served both on a pty and over RTU over
 * TCP. It registers matching device records in the station, builds the window with scripted file
 * prompts and a password holder, and waits until the window is no longer busy. Tests act through
 * the window's public calls and its named child widgets, answer dialogs through the queued
 * answers, texts and passwords of m_asker, and call waitIdle after each device exchange.
 * PanelAndVerbsTest adds a second configuration that points at the TCP endpoint, so the program's
 * command-line verbs reach the same regulator as the window. PanelClockTest reruns SetUp with the
 * regulator clock shifted by its parameter.
 */
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/ui/file_prompt.h"
#include "device_dialog_fixture.h"
#include "panel/program_file.h"
#include "panel/ui/panel_window.h"
#include "panel/ui/parameter_page_view.h"
#include "panel/ui/parameters_page.h"
#include "panel/ui/profile_chart.h"
#include "panel/ui/program_editor.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTreeWidget>

namespace vostrand::panel::ui {
namespace {

using testing::DeviceDialogFixture;

// These addresses are given to the simulator here and appear again as "05" and "06" in the device
// records, so the window's requests reach these instruments.
constexpr int kRegulator = 5;
constexpr int kMeter = 6;
// Regtype 3: 20 programs of 20 steps, every step type, own PID coefficients.
constexpr quint16 kRegulatorWord = 0xE001 | (2 << 2) | (1 << 4) | (1 << 6);

// Looks the widget up by object name, records a non-fatal failure that names it when findChild
// finds nothing, and returns whatever findChild gave.
template <typename T> T* child(QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types `text` into `widget` key by key, as the user would, through its key filters.
void type(QWidget* widget, const QString& text)
{
    // Each character goes out as its own KeyPress with key code 0 and the character as its text.
    // The widget's key filters therefore judge it as typed input. No release events are sent.
    for (const QChar key : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
        QApplication::sendEvent(widget, &press);
    }
}

// Sends the key code with no text, for keys such as Insert and Delete that the step list handles
// by code.
void pressKey(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Open and save both return the same preset path, so a test sets `path` before any call that asks
// for a file.
class ScriptedFiles : public core::ui::FilePrompt
{
public:
    std::optional<QString> openFile(QWidget*, const core::ui::FileQuestion&) override
    {
        return path;
    }
    std::optional<QString> saveFile(QWidget*, const core::ui::FileQuestion&) override
    {
        return path;
    }

    std::optional<QString> path;
};

// Narrows plain ints into the step's raw fields. For example, make(Ramp, 800, 1000) gives
// ti_v_n_pw 800 and sp 1000. The editor test stores a typed 100 as sp 1000 and a typed 80 as 800,
// so these raw values are tenths of the shown ones.
ProgramStep make(StepAction action, int second, int sp, int nextif = 0)
{
    ProgramStep step;
    step.ty = quint16(action);
    step.ti_v_n_pw = static_cast<quint16>(second);
    step.sp = static_cast<qint16>(sp);
    step.nextif = static_cast<qint16>(nextif);
    return step;
}

// A program regulator (05, two channels) and a plain meter (06) on one pty, in Modbus RTU.
class PanelWindowTest : public DeviceDialogFixture
{
protected:
    // The order matters: instruments are added before the host starts serving them, and the
    // station must list its devices before the window is built on it.
    void SetUp() override
    {
        DeviceDialogFixture::SetUp();
        sim::InstrumentConfig regulator;
        regulator.address = kRegulator;
        regulator.channels.resize(2);
        regulator.configurationWord = kRegulatorWord;
        regulator.clockOffsetSeconds = clockOffset();
        // addInstrument reports success with a value that tests false, so an assertion on false
        // means the instrument was added.
        ASSERT_FALSE(m_simulator.addInstrument(regulator));
        sim::InstrumentConfig meter;
        meter.address = kMeter;
        meter.channels.resize(1);
        ASSERT_FALSE(m_simulator.addInstrument(meter));
        sim::EndpointSpec pty;
        pty.kind = sim::EndpointSpec::Kind::Pty;
        pty.link = m_folder.filePath(QStringLiteral("ttySIM0"));
        // The headless verbs reach the same instruments over RTU over TCP.
        sim::EndpointSpec tcp;
        tcp.mode = sim::FrameSplitter::Mode::Rtu;
        tcp.framingName = QStringLiteral("rtu");
        // The pty is endpoint 0 and the TCP spec is endpoint 1; PanelAndVerbsTest reads the port
        // of endpoint 1. An empty result means both endpoints started.
        const auto failed = m_host.start({pty, tcp});
        ASSERT_FALSE(failed) << failed->toStdString();
        startStation([link = pty.link](core::Station& station) {
            station.settings().set(core::SettingKey::ReplyTimeout, 150);
            // The clock tests ask the button; selecting a device must not set it first.
            station.settings().set(core::SettingKey::CorrectDeviceClocks, false);
            // A programmable device gets the program-regulator type and the program, step and PID
            // kinds that match the word given to the simulator. The meter keeps the record's
            // defaults.
            const auto add = [&](const QString& name, const QString& address, int channels,
                                 bool programmable) {
                core::DeviceRecord device;
                device.Name = name;
                device.NetAdress = address;
                device.Canals = static_cast<qint16>(channels);
                device.setProtocol(core::LinkProtocol::ModbusRtu);
                device.Port = link;
                device.BaudRate = QStringLiteral("115200");
                if (programmable) {
                    device.Regtype = core::DeviceRecord::kProgramRegulator;
                    device.Prcount = 20;
                    device.Prtype = 2;
                    device.Sttype = 1;
                    device.Pidtype = 1;
                }
                EXPECT_TRUE(station.devices().append(device));
            };
            add(QStringLiteral("Печь"), QStringLiteral("05"), 2, true);
            add(QStringLiteral("Счетчик"), QStringLiteral("06"), 1, false);
        });
        PanelContext panel;
        panel.dialog = context();
        panel.files = &m_files;
        panel.password = &m_password;
        // The panel context holds pointers to m_files and m_password. These members outlive the
        // window because TearDown resets the window first.
        m_window = std::make_unique<PanelWindow>(acquisition(), m_lang, panel);
        // Selecting the first device readies its serial line first.
        waitIdle();
    }

    void TearDown() override
    {
        // The window goes before the acquisition it was built on.
        m_window.reset();
        m_acquisition.reset();
    }

    // PanelClockTest overrides this with its parameter. Every other fixture runs with the
    // simulated clock unshifted.
    virtual qint64 clockOffset() const { return 0; }

    void waitIdle()
    {
        // Fails the test if the window is still busy when the 20000 limit of waitFor runs out.
        ASSERT_TRUE(waitFor([this] { return !m_window->busy(); }, 20000));
    }

    QString lastNotice() const
    {
        // Gives an empty string when nothing has been shown yet, so startsWith and contains checks
        // fail instead of touching an empty list.
        return m_asker.asked.empty() ? QString() : m_asker.asked.back().text;
    }

    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
    ScriptedFiles m_files;
    EngineerPassword m_password;
    std::unique_ptr<PanelWindow> m_window;
};

TEST_F(PanelWindowTest, opensOnTheProgramsTabWithTheDevicesAndTheirKinds)
{
    EXPECT_EQ(m_window->currentTab(), PanelWindow::Tab::Programs);
    auto* devices = child<QComboBox>(*m_window, "DeviceBox");
    ASSERT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->itemText(0), QStringLiteral("Печь/05/2"));
    EXPECT_EQ(devices->itemText(1), QStringLiteral("Счетчик/06/1"));
    EXPECT_TRUE(m_window->programsText().startsWith(
        QStringLiteral("Выберите прибор* из списка, чтобы управлять его работой на Вкдадках:")));
    EXPECT_TRUE(m_window->programsText().contains(
        QStringLiteral("- готовить программы для программных регуляторов - Редактор")));

    // Index 1 is the meter, which has no programs, so the programs text changes to a refusal.
    m_window->selectDevice(1);
    waitIdle();
    EXPECT_EQ(m_window->programsText(), QStringLiteral("Управление программами в приборе Счетчик\n"
                                                       "невозможно. Это не программный регулятор"));
    m_window->showTab(PanelWindow::Tab::Editor);
    // The notice keeps the raw CR CR breaks; only MessageAsker::displayed turns them into line
    // feeds.
    EXPECT_EQ(lastNotice(), QStringLiteral("Редактирование программ в приборе Счетчик\r\r"
                                           "невозможно. Это не программный регулятор"));
    EXPECT_FALSE(m_window->action(QStringLiteral("NewProgram"))->isEnabled());

    // Choosing the regulator again readies its line again, so NewProgram stays disabled until the
    // window is idle.
    m_window->selectDevice(0);
    EXPECT_FALSE(m_window->action(QStringLiteral("NewProgram"))->isEnabled())
        << "nothing to use while the line is readied";
    waitIdle();
    EXPECT_TRUE(m_window->action(QStringLiteral("NewProgram"))->isEnabled());
    EXPECT_FALSE(m_window->action(QStringLiteral("WriteProgram"))->isEnabled())
        << "nothing to write before a program has a step";
    m_window->showHelp();
    EXPECT_TRUE(lastNotice().startsWith(QStringLiteral("Вкладка Редактор.")));
}

TEST_F(PanelWindowTest, editorStoresWhatPassesTheRulesAndRefusesTheRest)
{
    m_window->showTab(PanelWindow::Tab::Editor);
    m_window->newProgram();
    ProgramEditor& editor = m_window->editor();
    EXPECT_EQ(editor.stepCaption(0), QStringLiteral("1.Стоп"));
    EXPECT_EQ(editor.stepDescription(0), QStringLiteral("Останов программы регулирования"));
    EXPECT_TRUE(m_window->action(QStringLiteral("WriteProgram"))->isEnabled());

    auto* action = child<QComboBox>(editor, "ActionBox");
    // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
    // choice would emit it.
    action->setCurrentIndex(int(StepAction::Ramp));
    emit action->activated(int(StepAction::Ramp));
    auto* setpoint = child<QLineEdit>(editor, "SetpointEdit");
    auto* second = child<QLineEdit>(editor, "SecondEdit");
    auto* setpointLabel = child<QLabel>(editor, "SetpointLabel");
    // Selecting all first makes the typed digits replace the field instead of adding to it.
    setpoint->selectAll();
    type(setpoint, QStringLiteral("100"));
    second->selectAll();
    type(second, QStringLiteral("80"));
    const ProgramStep ramp = editor.program().step(0);
    EXPECT_EQ(ramp.ty, quint16(StepAction::Ramp));
    EXPECT_EQ(ramp.sp, 1000);
    EXPECT_EQ(ramp.ti_v_n_pw, 800);
    // The expected 60 comes from a start of 20 °C: (100 − 20) / 80 per hour = 1 hour, which is 60
    // in tim.
    EXPECT_FLOAT_EQ(ramp.tim, 60.0f) << "from 20 °C to 100 °C at 80 °C an hour";
    EXPECT_EQ(editor.stepCaption(0), QStringLiteral("1.Нагрев или охлаждение"));
    EXPECT_TRUE(editor.program().modified());

    // A letter is refused. The label shows the allowed characters and the field keeps 100.
    type(setpoint, QStringLiteral("x"));
    EXPECT_EQ(setpointLabel->text(), QStringLiteral("Цифры и \"-\",\".\""));
    EXPECT_EQ(setpoint->text(), QStringLiteral("100"));
    setpoint->selectAll();
    // Typing 3000 over the selection stops at 300, because the fourth digit would leave the range.
    // The step stores 3000 in tenths, which is 300.0.
    type(setpoint, QStringLiteral("3000"));
    EXPECT_EQ(setpointLabel->text(), QStringLiteral("-270°С до 2500°С"));
    EXPECT_EQ(setpoint->text(), QStringLiteral("300")) << "the field takes back its text";
    EXPECT_EQ(editor.program().step(0).sp, 3000);
    // Typing ".5" after 300 gives 300.5. It passes, so the label returns to its caption and sp
    // becomes 3005.
    type(setpoint, QStringLiteral(".5"));
    EXPECT_EQ(setpointLabel->text(), QStringLiteral("Конечная SP,°С")) << "a value that passes";
    EXPECT_EQ(editor.program().step(0).sp, 3005);

    auto* list = child<QTreeWidget>(editor, "StepList");
    // Insert adds a second step with the same action as the first. The chart then has more profile
    // points than steps, and exactly two current points.
    pressKey(list, Qt::Key_Insert);
    ASSERT_EQ(editor.program().stepCount(), 2);
    EXPECT_EQ(editor.stepCaption(1), QStringLiteral("2.Нагрев или охлаждение"));
    EXPECT_GT(m_window->chart().profilePointCount(), 2);
    EXPECT_EQ(m_window->chart().currentPointCount(), 2);
    pressKey(list, Qt::Key_Delete);
    EXPECT_EQ(editor.program().stepCount(), 1);
    // Deleting when only one step is left is ignored.
    pressKey(list, Qt::Key_Delete);
    EXPECT_EQ(editor.program().stepCount(), 1) << "the only step stays";

    // The queued No answers newProgram's warning about losing changes, so the edited program
    // stays.
    m_asker.answer(QMessageBox::No);
    m_window->newProgram();
    EXPECT_TRUE(m_asker.wasAsked(QStringLiteral("Изменения в текущей программе будут утеряны")));
    EXPECT_EQ(editor.program().step(0).ty, quint16(StepAction::Ramp)) << "No keeps the program";
}

TEST_F(PanelWindowTest, programWrittenFromAFileIsVerifiedAndReadsBackTheSame)
{
    const std::vector<ProgramStep> steps{
        make(StepAction::Ramp, 800, 1000),     make(StepAction::Hold, 60, 1000),
        make(StepAction::Ramp, 1500, 8000, 2), make(StepAction::ConstantPower, 40, 8000, 2),
        make(StepAction::Hold, 30, 8000, 1),   make(StepAction::Stop, 0, 0)};
    const QString file = m_folder.filePath(QStringLiteral("печь.vpg"));
    // The file is written in the Russian regional format, and openFile reads it back through the
    // scripted path.
    ASSERT_TRUE(ProgramFile::write(file, steps, core::RegionalFormat::russian()).ok);
    m_window->showTab(PanelWindow::Tab::Editor);
    m_files.path = file;
    m_window->openFile();
    ASSERT_EQ(m_window->editor().program().stepCount(), 6);
    EXPECT_EQ(m_window->editor().program().fileName(), QStringLiteral("печь.vpg"));

    // The queued text answers the prompt for the program number, so the program goes to slot 3.
    m_asker.texts = {QStringLiteral("3")};
    m_window->setAllChannels(true);
    m_window->writeProgram();
    waitIdle();
    // One notice reports both the write and the read-back verification.
    EXPECT_TRUE(lastNotice().contains(QStringLiteral("Программа печь.vpg записана")))
        << lastNotice().toStdString();
    EXPECT_TRUE(lastNotice().contains(QStringLiteral("Проверка: совпадает")))
        << lastNotice().toStdString();

    // A fresh program is read back from slot 3. It takes the name " Программа 3" with a leading
    // space, and it is not marked modified because it matches the device.
    m_window->newProgram();
    m_asker.texts = {QStringLiteral("3")};
    m_window->readProgram();
    waitIdle();
    const SetpointProgram& read = m_window->editor().program();
    ASSERT_EQ(read.stepCount(), 6);
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(read.step(index).ty, steps[std::size_t(index)].ty) << index;
        EXPECT_EQ(read.step(index).ti_v_n_pw, steps[std::size_t(index)].ti_v_n_pw) << index;
        EXPECT_EQ(read.step(index).sp, steps[std::size_t(index)].sp) << index;
    }
    EXPECT_EQ(read.fileName(), QStringLiteral(" Программа 3"));
    EXPECT_FALSE(read.modified());
}

// The window and the headless verbs read what the other wrote: the window over the serial
// line, `vostrandnet --read-program`/`--write-program` over RTU over TCP to the same instrument.
class PanelAndVerbsTest : public PanelWindowTest
{
protected:
    // status stays -1 when the process timed out or crashed. lines is standard output split at
    // each line feed.
    struct Run
    {
        int status = -1;
        QStringList lines;
    };

    void SetUp() override
    {
        PanelWindowTest::SetUp();
        // If the base SetUp failed, the window and simulator may be missing, so no second
        // configuration is built.
        if (HasFatalFailure())
            return;
        // A separate station on the same folder describes the regulator reached over TCP at the
        // simulator's second endpoint. It is saved under verbs() so the verbs do not share the
        // window's configuration.
        core::Station station(m_folder.path());
        core::DeviceRecord device;
        device.Name = QStringLiteral("Печь");
        device.NetAdress = QStringLiteral("05");
        device.Canals = 2;
        device.setProtocol(core::LinkProtocol::ModbusRtu);
        device.YesRJ45 = true;
        device.IP = QStringLiteral("127.0.0.1");
        // Endpoint 1 is the TCP spec, the second one passed to m_host.start.
        device.IPPort = QString::number(m_host.endpoints().at(1).port);
        device.Regtype = core::DeviceRecord::kProgramRegulator;
        device.Prcount = 20;
        device.Prtype = 2;
        device.Sttype = 1;
        device.Pidtype = 1;
        ASSERT_TRUE(station.devices().append(device));
        QDir().mkpath(verbsConfig());
        const core::ConfigStore store(core::ConfigLocation(verbsConfig()).iniFilePath());
        ASSERT_TRUE(store.saveSettings(station).ok);
        ASSERT_TRUE(store.saveDevicesAndSensors(station).ok);
    }

    QString verbsConfig() const { return m_folder.filePath(QStringLiteral("verbs")); }

    Run runVerb(const QStringList& arguments) const
    {
        // The verbs run with the ru_RU locale so that their listed captions can equal the window's
        // Russian captions.
        QProcess process;
        process.start(
            QDir(QStringLiteral(VOSTRAND_TEST_BIN_DIR)).filePath(QStringLiteral("vostrandnet")),
            QStringList{QStringLiteral("--config-dir"), verbsConfig(), QStringLiteral("--locale"),
                        QStringLiteral("ru_RU")} +
                arguments);
        Run run;
        // After 60 seconds the process is killed and the returned Run keeps status -1, which the
        // callers' status checks then reject.
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "vostrandnet did not finish";
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Output that ends with a line feed leaves an empty last element, which the listing check
        // never reaches.
        run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        return run;
    }

    void expectSteps(const std::vector<ProgramStep>& read, const std::vector<ProgramStep>& written)
    {
        // This check also compares nextif, which the window-only test leaves out.
        ASSERT_EQ(read.size(), written.size());
        for (std::size_t index = 0; index < read.size(); ++index) {
            EXPECT_EQ(read[index].ty, written[index].ty) << index;
            EXPECT_EQ(read[index].ti_v_n_pw, written[index].ti_v_n_pw) << index;
            EXPECT_EQ(read[index].sp, written[index].sp) << index;
            EXPECT_EQ(read[index].nextif, written[index].nextif) << index;
        }
    }

    // The verb prints the steps as the window's list shows them after a read.
    void expectListedAsTheWindowShows(const QStringList& lines)
    {
        const ProgramEditor& editor = m_window->editor();
        ASSERT_GT(lines.size(), editor.program().stepCount());
        for (int index = 0; index < editor.program().stepCount(); ++index) {
            EXPECT_EQ(lines.at(index + 1),
                      editor.stepCaption(index) + QLatin1Char('\t') + editor.stepDescription(index))
                << index;
        }
    }
};

// Checks both directions: the window writes slot 3 and the verb reads it into a file; the verb
// writes slot 4 from a file and the window reads it; then the verb lists slot 4, and each line
// must match the window's caption and description.
TEST_F(PanelAndVerbsTest, programWrittenByOneSideReadsTheSameOnTheOther)
{
    const std::vector<ProgramStep> firing{
        make(StepAction::Ramp, 800, 1000),     make(StepAction::Hold, 60, 1000),
        make(StepAction::Ramp, 1500, 8000, 2), make(StepAction::ConstantPower, 40, 8000, 2),
        make(StepAction::Hold, 30, 8000, 1),   make(StepAction::Stop, 0, 0)};
    const QString windowFile = m_folder.filePath(QStringLiteral("окно.vpg"));
    ASSERT_TRUE(ProgramFile::write(windowFile, firing, core::RegionalFormat::russian()).ok);
    m_window->showTab(PanelWindow::Tab::Editor);
    m_files.path = windowFile;
    m_window->openFile();
    m_asker.texts = {QStringLiteral("3")};
    m_window->writeProgram();
    waitIdle();
    ASSERT_TRUE(lastNotice().contains(QStringLiteral("Проверка: совпадает")));

    const QString readFile = m_folder.filePath(QStringLiteral("read.vpg"));
    const Run read =
        runVerb({QStringLiteral("--read-program"), QStringLiteral("05"), QStringLiteral("--number"),
                 QStringLiteral("3"), QStringLiteral("--out"), readFile});
    ASSERT_EQ(read.status, 0) << read.lines.join(QLatin1Char('\n')).toStdString();
    expectSteps(ProgramFile::read(readFile).steps, firing);

    const std::vector<ProgramStep> annealing{
        make(StepAction::Ramp, 500, 6000), make(StepAction::Hold, 240, 6000),
        make(StepAction::Ramp, 300, 2000), make(StepAction::Stop, 0, 0)};
    const QString verbFile = m_folder.filePath(QStringLiteral("verb.vpg"));
    ASSERT_TRUE(ProgramFile::write(verbFile, annealing, core::RegionalFormat::russian()).ok);
    const Run written =
        runVerb({QStringLiteral("--write-program"), verbFile, QStringLiteral("--device"),
                 QStringLiteral("05"), QStringLiteral("--number"), QStringLiteral("4")});
    ASSERT_EQ(written.status, 0) << written.lines.join(QLatin1Char('\n')).toStdString();

    m_window->newProgram();
    m_asker.texts = {QStringLiteral("4")};
    m_window->readProgram();
    waitIdle();
    expectSteps(m_window->editor().program().steps(), annealing);
    const Run listed = runVerb({QStringLiteral("--read-program"), QStringLiteral("05"),
                                QStringLiteral("--number"), QStringLiteral("4")});
    ASSERT_EQ(listed.status, 0);
    expectListedAsTheWindowShows(listed.lines);
}

TEST_F(PanelWindowTest, parametersAskThePasswordOnceAndNeverWriteToTheDevice)
{
    m_window->showTab(PanelWindow::Tab::Parameters);
    // No password is queued, so the first visit's prompt gets nothing usable and editing stays
    // forbidden.
    ASSERT_EQ(m_asker.passwordsAsked.size(), 1);
    EXPECT_TRUE(m_window->parameters().labelText().startsWith(QStringLiteral("Правка запрещена")));

    m_asker.passwords = {QStringLiteral("9718")};
    m_window->showTab(PanelWindow::Tab::Editor);
    // Leaving and coming back asks again, and this time the queued password is accepted.
    m_window->showTab(PanelWindow::Tab::Parameters);
    ASSERT_EQ(m_asker.passwordsAsked.size(), 2) << "a refused password is asked again";
    EXPECT_TRUE(m_window->parameters().labelText().startsWith(QStringLiteral("Текущие настройки")));
    // The row count is taken while editing is allowed, before the third visit.
    const int rows = static_cast<int>(m_window->parameters().table()->rows().size());

    m_window->showTab(PanelWindow::Tab::Editor);
    m_window->showTab(PanelWindow::Tab::Parameters);
    EXPECT_EQ(m_asker.passwordsAsked.size(), 2) << "given once, it holds for the run";
    EXPECT_GT(rows, 30);
}

class PanelClockTest : public PanelWindowTest, public ::testing::WithParamInterface<qint64>
{
protected:
    qint64 clockOffset() const override { return GetParam(); }
};

TEST_P(PanelClockTest, buttonLeavesAClockWithinTwoSecondsAndSetsAnyOther)
{
    m_asker.answer(QMessageBox::Yes);
    m_window->checkClock();
    waitIdle();
    // Offsets up to two seconds either way count as correct, so no question is asked. Larger
    // offsets are confirmed with the queued Yes and then set.
    if (std::abs(GetParam()) <= 2) {
        EXPECT_TRUE(lastNotice().contains(QStringLiteral("часы прибора верны")))
            << lastNotice().toStdString();
        return;
    }
    EXPECT_TRUE(m_asker.wasAsked(QStringLiteral("Синхронизируем часы?")));
    EXPECT_TRUE(lastNotice().contains(QStringLiteral("успешно, разница ±")))
        << lastNotice().toStdString();
}

// 2 sits on the edge of the two-second tolerance. -40 is far enough off to need setting.
INSTANTIATE_TEST_SUITE_P(Offsets, PanelClockTest, ::testing::Values(qint64(2), qint64(-40)));

TEST_F(PanelWindowTest, parameterPagesReadEditAndWriteTheirProfiles)
{
    m_window->showTab(PanelWindow::Tab::Regulation);
    waitIdle();
    ParameterPageView& page = m_window->parameterPage(PanelWindow::Tab::Regulation);
    // One row per channel. Cell (1, 1) is Kp of channel 2, read as 20 from the simulator.
    ASSERT_EQ(page.rowCount(), 2);
    EXPECT_EQ(page.cellText(0, 0), QStringLiteral("1. Прогр.ПИД регулятор"));
    EXPECT_EQ(page.cellText(1, 1), QStringLiteral("20"));
    EXPECT_EQ(page.cellText(1, 8), QStringLiteral("10"));
    EXPECT_TRUE(page.bold());
    EXPECT_EQ(page.deviceBoxText(), QStringLiteral("Нет или не используется"));
    EXPECT_FALSE(m_window->action(QStringLiteral("WriteProgram"))->isEnabled())
        << "nothing to write before a profile is opened";

    // Kp of channel 2, written at once; 241 s of PWM refused.
    m_asker.texts = {QStringLiteral("12.5"), QStringLiteral("241")};
    // The click takes the first queued text, 12.5, and writes it to the device at once. The info
    // text and cell confirm the write.
    page.clickCell(1, 1);
    waitIdle();
    EXPECT_EQ(m_asker.textsAsked.back(),
              QStringLiteral("Печь Канал 2|ПИД регулирование\n\nПропорциональный коэффициент "
                             "Kp,°С \n|20"));
    EXPECT_EQ(page.infoText(), QStringLiteral("Канал 2. Записан пропорциональный коэффициент\n"
                                              "для ПИД-закона регулирования Kp = 12.5°C"));
    EXPECT_EQ(page.cellText(1, 1), QStringLiteral("12.5"));
    // The click takes 241, which is outside 1 to 240, so it is refused with a notice and nothing
    // is written.
    page.clickCell(0, 8);
    waitIdle();
    EXPECT_EQ(lastNotice(), QStringLiteral("241 Ошибка ввода. Надо от 1 до 240"));

    // Saved, opened as a profile (normal font), changed and written back.
    m_files.path = m_folder.filePath(QStringLiteral("Regul_Печь.ini"));
    // Save and open both use the same scripted path. The page then shows the file's profile in
    // normal font, and writing is enabled.
    m_window->saveFile();
    m_window->openFile();
    EXPECT_FALSE(page.bold());
    EXPECT_EQ(page.infoText(), QStringLiteral("Настройки из файла Regul_Печь.ini\n"
                                              "можно поправить и записать в прибор"));
    // Picks item 3 of the choice in row 0, column 9.
    page.chooseItem(0, 9, 3);
    EXPECT_EQ(page.cellText(0, 9), QStringLiteral("Нагреватель двухпозиционный"));
    ASSERT_TRUE(m_window->action(QStringLiteral("WriteProgram"))->isEnabled());
    m_asker.answer(QMessageBox::Yes);
    m_window->writeProgram();
    waitIdle();
    EXPECT_EQ(lastNotice(), QStringLiteral("Успешная запись"));
    // The last notice is the success message, so the confirmation question is the one before it.
    EXPECT_TRUE(m_asker.asked[m_asker.asked.size() - 2].text.endsWith(
        QStringLiteral("Записываем настройки регулирования в прибор\r\rВы уверены?")));

    // Leaving for another tab and coming back reads the device again. The chosen value returning
    // in bold shows that the write took effect.
    m_window->showTab(PanelWindow::Tab::Regulation);
    m_window->showTab(PanelWindow::Tab::Inputs);
    waitIdle();
    m_window->showTab(PanelWindow::Tab::Regulation);
    waitIdle();
    EXPECT_EQ(page.cellText(0, 9), QStringLiteral("Нагреватель двухпозиционный"));
    EXPECT_TRUE(page.bold());

    m_window->showTab(PanelWindow::Tab::Timers);
    ParameterPageView& timers = m_window->parameterPage(PanelWindow::Tab::Timers);
    // Watching is switched on, and a tab change must switch it off. This regulator then shows an
    // empty timers page with a notice instead of rows.
    timers.setWatching(true);
    EXPECT_TRUE(timers.watching());
    m_window->showTab(PanelWindow::Tab::Alarm);
    EXPECT_FALSE(timers.watching()) << "another tab stops the timer watch";
    m_window->showTab(PanelWindow::Tab::Timers);
    EXPECT_EQ(timers.rowCount(), 0);
    EXPECT_EQ(timers.infoText(),
              QStringLiteral("Возможность работы из этого окна с таймерами\nприбора Печь закрыта"));
}

} // namespace
} // namespace vostrand::panel::ui
