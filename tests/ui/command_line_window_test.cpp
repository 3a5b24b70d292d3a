/*
 * Drives the command-line window against simulated instrument 5 on a pty. Commands are built from
 * the form or typed in, then run through the station's acquisition. The test checks the answer log
 * and the instrument's register. ScriptedFiles stands in for the file dialogs: it hands out queued
 * answers and records each question, so macros and answers can be saved and opened without a user.
 * SetUp seeds the simulator, the host and the station before it builds the window, and TearDown
 * drops the window before m_acquisition.
 */
#include "device_dialog_fixture.h"
#include "network/ui/command_line_window.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <deque>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace vostrand::network::ui {
namespace {

using testing::DeviceDialogFixture;

// Finds a child widget by object name. If none is found, it records a non-fatal failure carrying
// the name and still returns the null pointer.
template <typename T> T* child(QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Answers the file dialogs from a script and keeps what they were asked.
class ScriptedFiles : public core::ui::FilePrompt
{
public:
    // Open and save share one queue and one record, so a test lists answers in the order the
    // window asks, whatever kind of dialog it is.
    std::optional<QString> openFile(QWidget*, const core::ui::FileQuestion& question) override
    {
        return next(question);
    }
    std::optional<QString> saveFile(QWidget*, const core::ui::FileQuestion& question) override
    {
        return next(question);
    }

    // Answers are used front first. Once the queue is empty, every further question gets nullopt,
    // which the replace step uses as the user giving up.
    std::deque<std::optional<QString>> answers;
    std::vector<core::ui::FileQuestion> asked;

private:
    std::optional<QString> next(const core::ui::FileQuestion& question)
    {
        // The question is recorded before the empty check, so unanswered questions count too, as
        // the macros test's count of three needs.
        asked.push_back(question);
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Device 05 with ten channels on a pty, listed as a Modbus ASCII device.
class CommandLineWindowTest : public DeviceDialogFixture
{
protected:
    void SetUp() override
    {
        DeviceDialogFixture::SetUp();
        sim::InstrumentConfig config;
        config.address = 5;
        config.channels.resize(10);
        // addInstrument and start report trouble through their result, so a false result means
        // success.
        ASSERT_FALSE(m_simulator.addInstrument(config));
        sim::EndpointSpec pty;
        pty.kind = sim::EndpointSpec::Kind::Pty;
        pty.link = m_folder.filePath(QStringLiteral("ttySIM0"));
        const auto failed = m_host.start({pty});
        // gtest builds the streamed message only on failure, so failed is dereferenced only when
        // it holds a reason.
        ASSERT_FALSE(failed) << failed->toStdString();
        startStation([link = pty.link](core::Station& station) {
            station.settings().set(core::SettingKey::ReplyTimeout, 100);
            core::DeviceRecord device;
            device.Name = QStringLiteral("Печь");
            // The record mirrors the instrument: "05" for address 5, Canals 10 for its ten
            // channels, and Port set to the pty's link path.
            device.NetAdress = QStringLiteral("05");
            device.Canals = 10;
            device.Port = link;
            device.BaudRate = QStringLiteral("115200");
            EXPECT_TRUE(station.devices().append(device));
        });
        m_window = std::make_unique<CommandLineWindow>(acquisition(), m_lang, m_asker, context());
        // Hands m_files to the window for its file questions; the save and open calls in the tests
        // rely on this.
        m_window->setFilePrompt(m_files);
    }

    void TearDown() override
    {
        m_window.reset();
        m_acquisition.reset();
    }

    QPlainTextEdit* commands() { return child<QPlainTextEdit>(*m_window, "Memo1"); }
    QPlainTextEdit* answers() { return child<QPlainTextEdit>(*m_window, "Otvety"); }

    // A timeout fails the test here. Because this ASSERT sits in a helper, it only leaves run, and
    // the calling test goes on.
    void run()
    {
        m_window->runCommands();
        ASSERT_TRUE(waitFor([this] { return !m_window->running(); }));
    }

    sim::Simulator m_simulator;
    // Declared after m_simulator, so the host is built on an existing simulator and destroyed
    // before it.
    sim::SimulatorHost m_host{m_simulator};
    ScriptedFiles m_files;
    std::unique_ptr<CommandLineWindow> m_window;
};

TEST_F(CommandLineWindowTest, builtWriteRunsAndTheRegisterHoldsTheValue)
{
    // Shown twice on purpose: the device combo must still hold one entry afterwards.
    m_window->showWindow();
    m_window->showWindow();
    auto* devices = child<QComboBox>(*m_window, "TntComboBox1");
    ASSERT_EQ(devices->count(), 1) << "opening twice does not duplicate the choices";
    EXPECT_EQ(devices->itemText(0), QStringLiteral("5 Печь"));

    child<QRadioButton>(*m_window, "RadioGroup4_1")->setChecked(true); // "писать"
    // Register 0030 with a count of 65, one above the 64 the refusal names; the refusal leaves the
    // command list empty.
    child<QLineEdit>(*m_window, "Edit5")->setText(QStringLiteral("0030"));
    child<QLineEdit>(*m_window, "Edit6")->setText(QStringLiteral("65"));
    m_window->addCommand();
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_EQ(m_asker.asked[0].text, QStringLiteral("Не более чем 64 канала. 1 - 64 (DEC)"));
    EXPECT_TRUE(commands()->toPlainText().isEmpty());

    child<QLineEdit>(*m_window, "Edit6")->setText(QStringLiteral("10"));
    // With a count of 10 and value -5, the write is built: address 05, function 06, register 0030
    // carried as 2430, and -5 as 16-bit FFFB (65536 - 5 = 65531 = 0xFFFB).
    child<QLineEdit>(*m_window, "Edit7")->setText(QStringLiteral("-5"));
    m_window->addCommand();
    EXPECT_EQ(commands()->toPlainText(), QStringLiteral("Запись в 0030h -5\n:05062430FFFB"));
    // A one-register read of the same place is typed by hand, so the run also covers a line the
    // form did not build.
    commands()->appendPlainText(QStringLiteral(":050324300001"));
    child<QCheckBox>(*m_window, "CheckBox13")->setChecked(true);
    run();

    // Each sent line gains two trailing hex digits (A7, A3). The write comes back unchanged, and
    // the read's answer carries FFFB, shown as DEC -5 and HEX FFFB.
    EXPECT_EQ(
        answers()->toPlainText(),
        QStringLiteral("Команда\t:05062430FFFBA7\nОтвет\t:05062430FFFBA7\n"
                       "Команда\t:050324300001A3\nОтвет\t:050302FFFBFC\nDEC\t-5\t\nHEX\tFFFB\t"));
    std::optional<quint16> held;
    // Reads the simulator directly to prove register 0x2430 holds the value, not only that an echo
    // came back.
    m_simulator.withInstrument(
        5, [&](sim::InstrumentModel& model) { held = model.readRegister(0x2430, 0.0); });
    EXPECT_EQ(held, 0xFFFB);

    // deleteLast removes only the hand-typed read and leaves the built command with its caption
    // line.
    m_window->deleteLast();
    EXPECT_EQ(commands()->toPlainText(), QStringLiteral("Запись в 0030h -5\n:05062430FFFB"));
}

TEST_F(CommandLineWindowTest, macrosAreSavedAskedBeforeReplacingAndOpenedAgain)
{
    m_window->showWindow();
    // A caption line, a read and an & line; after the run these give five answer lines.
    commands()->setPlainText(QStringLiteral("Чтение :050301300001\n&051"));
    const QString path = m_folder.filePath(QStringLiteral("Macros 01.vma"));
    m_files.answers = {path};
    m_window->saveCommands();
    ASSERT_TRUE(QFile::exists(path));
    // The dialog is offered the bare name Macros 01, with no folder or .vma, while Label56 shows
    // the saved file's name.
    EXPECT_EQ(m_files.asked.back().fileName.section(u'/', -1), QStringLiteral("Macros 01"));
    EXPECT_EQ(child<QLabel>(*m_window, "Label56")->text(), QStringLiteral("Macros 01.vma"));
    // The macros folder reaches the station's settings asynchronously, so the snapshot is polled
    // until it names the temporary folder.
    ASSERT_TRUE(waitFor([&] {
        return snapshot()->settings.value(core::SettingKey::MacrosFolder).toString() ==
               m_folder.path();
    }));

    // The file is there: "No" asks for another name, then the user gives up.
    m_files.answers = {path};
    m_asker.answer(QMessageBox::No);
    m_window->saveCommands();
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_TRUE(m_asker.asked[0].text.contains(QStringLiteral("Заменим его  ?")));
    // Three file questions in all: the first save, this save's first ask, and the re-ask after No,
    // which the empty script answers with nullopt.
    EXPECT_EQ(m_files.asked.size(), 3u);

    commands()->clear();
    m_files.answers = {path};
    m_window->openCommands();
    // Opening starts in the folder stored in settings and restores the saved text exactly.
    EXPECT_EQ(m_files.asked.back().folder, m_folder.path());
    EXPECT_EQ(commands()->toPlainText(), QStringLiteral("Чтение :050301300001\n&051"));

    run();
    const QStringList lines = answers()->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 5) << answers()->toPlainText().toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("DEC\t10\t"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("05+")));
    EXPECT_TRUE(lines[4].contains(QStringLiteral("0,0"))) << "the regional decimal separator";

    const QString saved = m_folder.filePath(QStringLiteral("Ответ01.txt"));
    m_files.answers = {saved};
    m_window->saveAnswers();
    // The saved answers read back line for line equal to the log, Cyrillic file name included.
    EXPECT_EQ(core::TextCodec::readLines(saved).lines, lines);
}

} // namespace
} // namespace vostrand::network::ui
