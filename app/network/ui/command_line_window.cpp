/*
 * Hosts a non-modal window where command lines are built or typed into a list, run together as one
 * bus job, and their answers collected. addCommand turns the builder fields and the chosen device
 * into lines through CommandBuilder. runCommands hands those lines, the snapshot's device table
 * and display options to a CommandRun; a JobRunner runs it while its answered signal appends to
 * the answer list. The device chooser and the macros folder come from the acquisition thread's
 * last snapshot, read again by showWindow. Saving or opening a macro posts the folder back into
 * the station settings and the configuration file. File dialogs go through m_prompt, which points
 * at the window's own FilePrompt unless setFilePrompt replaced it.
 */
#include "network/ui/command_line_window.h"

#include "acquisition/acquisition_thread.h"
#include "core/command_queue.h"
#include "core/config_store.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/text_codec.h"
#include "core/ui/message_asker.h"
#include "network/command_builder.h"
#include "network/command_run.h"
#include "network/macro_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vostrand::network::ui {

namespace {

// Name offered in the save dialog while no macro has been opened or saved yet.
const QString kDefaultMacro = QStringLiteral("Macros 01");

// With autoDefault off, pressing Enter in an edit field does not press one of these buttons.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* made = new QPushButton(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setAutoDefault(false);
    return made;
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* made = new QLineEdit(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setToolTip(hint);
    // Room for a register's four digits or a signed 16-bit value.
    made->setMinimumWidth(made->fontMetrics().horizontalAdvance(QStringLiteral("-000000")) + 12);
    return made;
}

// A single trailing newline does not become an empty last command. Example: "A\nB\n" gives two
// lines and empty text gives none, while "A\n\nB" keeps its empty middle line.
QStringList linesOf(const QPlainTextEdit& memo)
{
    QStringList lines = memo.toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

CommandLineWindow::CommandLineWindow(acquisition::AcquisitionThread& acquisition,
                                     const core::Lang& lang, core::ui::MessageAsker& asker,
                                     acquisition::ui::DialogContext context, QWidget* parent)
    : QDialog(parent)
    , m_acquisition(acquisition)
    , m_lang(lang)
    , m_asker(asker)
    , m_context(std::move(context))
    , m_runner(new acquisition::ui::JobRunner(acquisition, this))
{
    // Registered so the outcome type can be carried through queued signal connections.
    qRegisterMetaType<comm::BusJob::Outcome>();
    setObjectName(QStringLiteral("TForm10"));
    setWindowTitle(m_lang.text(u"TForm10.Caption"));
    setModal(false);
    buildControls();
    // Called once after building so the labels and the value field match the initial Read choice.
    modeChanged();
}

CommandLineWindow::~CommandLineWindow() = default;

QString CommandLineWindow::text(QStringView name) const
{
    return m_lang.text(name);
}

void CommandLineWindow::buildControls()
{
    auto* deviceGroup = new QGroupBox(m_lang.text(u"TForm10.DeviceGroup"), this);
    m_device = new QComboBox(deviceGroup);
    m_device->setObjectName(QStringLiteral("TntComboBox1"));
    auto* modeGroup = new QGroupBox(m_lang.text(u"TForm10.ModeGroup"), deviceGroup);
    modeGroup->setObjectName(QStringLiteral("RadioGroup4"));
    m_read = new QRadioButton(m_lang.text(u"TForm10.Read"), modeGroup);
    m_write = new QRadioButton(m_lang.text(u"TForm10.Write"), modeGroup);
    m_read->setObjectName(QStringLiteral("RadioGroup4_0"));
    m_write->setObjectName(QStringLiteral("RadioGroup4_1"));
    m_read->setChecked(true);
    auto* modes = new QHBoxLayout(modeGroup);
    modes->addWidget(m_read);
    modes->addWidget(m_write);
    // Only m_write is connected: in the exclusive pair, choosing either button toggles m_write, so
    // this one connection covers both changes.
    connect(m_write, &QRadioButton::toggled, this, &CommandLineWindow::modeChanged);

    m_register = edit(this, "Edit5", QStringLiteral("0000"), m_lang.text(u"TForm10.Edit5.Hint"));
    m_countOrChannel = edit(this, "Edit6", QStringLiteral("1"), m_lang.text(u"TForm10.Edit6.Hint"));
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("Label51"));
    m_valueLabel = new QLabel(m_lang.text(u"TForm10.ValueLabel"), this);
    m_value = edit(this, "Edit7", QStringLiteral("25"), QString());
    auto* add = button(this, "AddCommandButton", m_lang.text(u"TForm10.AddCommandButton"));
    connect(add, &QPushButton::clicked, this, &CommandLineWindow::addCommand);

    auto* builder = new QGridLayout(deviceGroup);
    builder->addWidget(m_device, 0, 0, 1, 3);
    builder->addWidget(modeGroup, 1, 0, 1, 3);
    builder->addWidget(new QLabel(m_lang.text(u"TForm10.AddressLabel"), this), 2, 0);
    builder->addWidget(m_register, 2, 1);
    builder->addWidget(m_countOrChannel, 3, 1);
    builder->addWidget(m_countLabel, 3, 2);
    builder->addWidget(m_valueLabel, 4, 0);
    builder->addWidget(m_value, 4, 1);
    builder->addWidget(add, 5, 0, 1, 3);

    m_commands = new QPlainTextEdit(this);
    m_commands->setObjectName(QStringLiteral("Memo1"));
    // A hint, never a line of the list: it cannot be run or saved by mistake.
    m_commands->setPlaceholderText(m_lang.text(u"TForm10.Commands.Placeholder"));
    m_commands->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The filter lets F9 inside the command list run commands (see eventFilter).
    m_commands->installEventFilter(this);
    m_answers = new QPlainTextEdit(this);
    m_answers->setObjectName(QStringLiteral("Otvety"));
    m_answers->setReadOnly(true);
    m_answers->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_answers->setPlaceholderText(m_lang.text(u"TForm10.Answers.Placeholder"));
    m_clearAnswers = new QCheckBox(m_lang.text(u"TForm10.ClearAnswers"), this);
    m_clearAnswers->setObjectName(QStringLiteral("CheckBox1"));
    m_clearAnswers->setToolTip(m_lang.text(u"TForm10.ClearAnswers.Hint"));
    m_clearAnswers->setChecked(true);
    m_hex = new QCheckBox(m_lang.text(u"TForm10.Hex"), this);
    m_hex->setObjectName(QStringLiteral("CheckBox13"));
    m_hex->setToolTip(m_lang.text(u"TForm10.Hex.Hint"));
    m_macroName = new QLabel(this);
    m_macroName->setObjectName(QStringLiteral("Label56"));

    m_runButton = button(this, "RunButton", m_lang.text(u"TForm10.RunButton"));
    connect(m_runButton, &QPushButton::clicked, this, &CommandLineWindow::runCommands);
    auto* deleteLastButton =
        button(this, "DeleteLastButton", m_lang.text(u"TForm10.DeleteLastButton"));
    connect(deleteLastButton, &QPushButton::clicked, this, &CommandLineWindow::deleteLast);
    auto* save = button(this, "SaveCommandsButton", m_lang.text(u"TForm10.SaveCommandsButton"));
    connect(save, &QPushButton::clicked, this, &CommandLineWindow::saveCommands);
    auto* open = button(this, "OpenCommandsButton", m_lang.text(u"TForm10.OpenCommandsButton"));
    connect(open, &QPushButton::clicked, this, &CommandLineWindow::openCommands);
    auto* saveReplies =
        button(this, "SaveAnswersButton", m_lang.text(u"TForm10.SaveAnswersButton"));
    connect(saveReplies, &QPushButton::clicked, this, &CommandLineWindow::saveAnswers);
    auto* close = button(this, "CloseButton", m_lang.text(u"CloseButton"));
    // Close only hides, so both lists and any running job survive until the window is shown again.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    auto* help = button(this, "HelpButton", QStringLiteral("?"));
    connect(help, &QPushButton::clicked, this, [this] {
        m_asker.inform(this, QStringLiteral("VostrandNet"), m_lang.text(u"TForm10.Help"));
    });

    auto* buttons = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_runButton, deleteLastButton, save,
                                                           open, saveReplies, help, close})
        buttons->addWidget(widget);
    auto* options = new QHBoxLayout;
    options->addWidget(m_clearAnswers);
    options->addWidget(m_hex);
    options->addStretch(1);
    options->addWidget(m_macroName);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(deviceGroup);
    left->addWidget(m_commands, 1);
    lists->addLayout(left, 1);
    lists->addWidget(m_answers, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(options);
    layout->addLayout(buttons);
    resize(900, 560);
}

// In write mode the second edit is a channel number 1..64 and the value field is shown. In read
// mode it is a register count and the value field is hidden.
void CommandLineWindow::modeChanged()
{
    const bool write = m_write->isChecked();
    m_countLabel->setText(write ? m_lang.text(u"TForm10.WriteChannel") + QStringLiteral(" 1..64")
                                : m_lang.text(u"TForm10.ReadCount"));
    m_countOrChannel->setToolTip(write ? QString() : m_lang.text(u"TForm10.Edit6.Hint"));
    m_valueLabel->setVisible(write);
    m_value->setVisible(write);
}

// Items show the address in decimal but carry the hex text as data. Example: NetAdress "1A" shows
// "26 Pump" and stores "1A". Without a snapshot the chooser stays empty and the macros folder
// keeps its value.
void CommandLineWindow::fillDevices()
{
    m_device->clear();
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    if (!snapshot)
        return;
    const core::DeviceTable& devices = snapshot->devices;
    for (int i = 0; i < devices.Devcount(); ++i) {
        const core::DeviceRecord& device = devices.at(i);
        m_device->addItem(QString::number(device.NetAdress.toInt(nullptr, 16)) + QLatin1Char(' ') +
                              device.Name,
                          device.NetAdress);
    }
    // Each showing takes the folder from the snapshot's settings, which rememberMacrosFolder also
    // writes.
    m_macrosFolder = snapshot->settings.value(core::SettingKey::MacrosFolder).toString();
}

void CommandLineWindow::showWindow()
{
    fillDevices();
    show();
    raise();
    activateWindow();
}

// F9 in the command list runs, or stops, the commands and is consumed. Every other event goes on
// to QDialog.
bool CommandLineWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_commands && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F9) {
        runCommands();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The chosen address is looked up again in the current snapshot. With no selection, no snapshot,
// or a device that has left the table, nothing is added. The device's protocol shapes the built
// lines, and one choice can add several lines.
void CommandLineWindow::addCommand()
{
    const int index = m_device->currentIndex();
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    const QString netAdress = m_device->currentData().toString();
    const auto listed = snapshot ? snapshot->devices.FindDeviceByAddress(netAdress) : std::nullopt;
    if (index < 0 || !listed)
        return;
    const CommandFields fields{m_write->isChecked(), m_register->text(), m_countOrChannel->text(),
                               m_value->text()};
    const BuiltCommand built = CommandBuilder::build(
        fields, netAdress, snapshot->devices.at(*listed).protocol(), m_lang.table());
    // A refusal is shown as a warning and no line is appended.
    if (built.refusal) {
        m_asker.inform(this, QStringLiteral("VostrandNet"), *built.refusal, QMessageBox::Warning);
        return;
    }
    for (const QString& line : built.lines)
        m_commands->appendPlainText(line);
}

// Drops the last line as linesOf counts them. The rewritten text has no trailing newline.
void CommandLineWindow::deleteLast()
{
    QStringList lines = linesOf(*m_commands);
    if (lines.isEmpty())
        return;
    lines.removeLast();
    m_commands->setPlainText(lines.join(QLatin1Char('\n')));
}

// While a run is busy, this call only asks the runner to stop; the lines can be run again by a
// later call.
void CommandLineWindow::runCommands()
{
    if (m_runner->busy()) {
        m_runner->stop();
        return;
    }
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    if (m_clearAnswers->isChecked())
        m_answers->clear();
    CommandRunSetup setup;
    setup.lines = linesOf(*m_commands);
    // Without a snapshot the run gets a default device table.
    if (snapshot)
        setup.devices = snapshot->devices;
    setup.hex = m_hex->isChecked();
    setup.decimalSeparator = m_context.regional.decimalSeparator();
    setup.texts = m_lang.table();
    // m_run and the job both hold the CommandRun, so it outlives this method for as long as the
    // job runs.
    m_run = std::make_shared<CommandRun>(std::move(setup));
    // Each batch of answer lines is appended as it arrives, not at the end of the run.
    core::relay(m_run.get(), &CommandRun::answered, this, [this](const QStringList& lines) {
        m_answers->appendPlainText(lines.join(QLatin1Char('\n')));
    });
    setRunning(true);
    // runDone is called whatever the outcome, so a stopped or failed run also restores the button
    // and the editing state.
    m_runner->start(CommandRun::makeJob(m_run), [this](comm::BusJob::Outcome) { runDone(); });
}

void CommandLineWindow::runDone()
{
    // Releases the window's hold on the finished run before runFinished is emitted to listeners.
    m_run.reset();
    setRunning(false);
    emit runFinished();
}

// The run button doubles as the abort button. The command list is read-only while running, so the
// lines being run cannot be edited.
void CommandLineWindow::setRunning(bool running)
{
    m_runButton->setText(running ? m_lang.text(u"TOKRightDlg1.Abort")
                                 : m_lang.text(u"TForm10.RunButton"));
    m_commands->setReadOnly(running);
}

std::optional<QString> CommandLineWindow::askSavePath(const core::ui::FileQuestion& question,
                                                      const QString& head, const QString& tail)
{
    // The confirmation text joins head, the path and tail with "\n\r" breaks. A blank line comes
    // before tail.
    return core::ui::askSaveFile(
        *m_prompt, m_asker, this, question, text(u"Warning"), [&](const QString& path) {
            return head + QStringLiteral("\n\r") + path + QStringLiteral("\n\r\n\r") + tail;
        });
}

// The dialog starts in the macros folder with the current macro name or the default. The name
// label and the folder change only after a successful write.
void CommandLineWindow::saveCommands()
{
    const QString name = m_macroName->text().isEmpty() ? kDefaultMacro : m_macroName->text();
    const core::ui::FileQuestion question{text(u"Save_macros"), m_macrosFolder,
                                          QDir(m_macrosFolder).filePath(name),
                                          QStringLiteral("Macros (*.vma)"), MacroFile::kSuffix};
    const auto path = askSavePath(question, text(u"Fil_yes") + QLatin1Char(' '),
                                  text(u"Remove") + QLatin1Char(' '));
    if (!path)
        return;
    const core::FileResult written = MacroFile::write(*path, linesOf(*m_commands));
    if (!written.ok) {
        m_asker.inform(this, text(u"Warning"),
                       QDir::toNativeSeparators(*path) + QStringLiteral(": ") + written.error,
                       QMessageBox::Warning);
        return;
    }
    m_macroName->setText(QFileInfo(*path).fileName());
    rememberMacrosFolder(QFileInfo(*path).absolutePath());
}

void CommandLineWindow::openCommands()
{
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    // The dialog starts in the macros folder if one is known, otherwise in the data folder,
    // otherwise in an empty folder.
    const QString folder = !m_macrosFolder.isEmpty() ? m_macrosFolder
                           : snapshot                ? snapshot->settings.dataFolder()
                                                     : QString();
    const core::ui::FileQuestion question{text(u"Mac_file"), folder, QString(),
                                          text(u"Macros") + QStringLiteral(" (*.vma)"),
                                          MacroFile::kSuffix};
    const auto path = m_prompt->openFile(this, question);
    if (!path)
        return;
    const MacroRead macro = MacroFile::read(*path, m_lang.table());
    if (!macro.result.ok) {
        m_asker.inform(this, text(u"Warning"),
                       QDir::toNativeSeparators(*path) + QStringLiteral(": ") + macro.result.error,
                       QMessageBox::Warning);
        return;
    }
    // The file's lines replace the whole command list rather than being appended.
    m_commands->setPlainText(macro.lines.join(QLatin1Char('\n')));
    m_macroName->setText(QFileInfo(*path).fileName());
    rememberMacrosFolder(QFileInfo(*path).absolutePath());
}

// Starts in the data folder with a suggested file name, offering text or xls filters; an
// unspecified suffix becomes "txt".
void CommandLineWindow::saveAnswers()
{
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    const QString folder = snapshot ? snapshot->settings.dataFolder() : QString();
    const core::ui::FileQuestion question{
        text(u"Save_mess"), folder, QDir(folder).filePath(text(u"Mess") + QStringLiteral("01")),
        text(u"Text") + QStringLiteral(" (*.txt);;") + text(u"Excel") + QStringLiteral(" (*.xls)"),
        QStringLiteral("txt")};
    const auto path = askSavePath(question, text(u"Fil_yes"), text(u"Fil_Resave"));
    if (!path)
        return;
    // Text whatever the extension chosen, as the answers are.
    const core::FileResult written = core::TextCodec::writeLines(*path, linesOf(*m_answers));
    if (!written.ok)
        m_asker.inform(this, text(u"Warning"),
                       QDir::toNativeSeparators(*path) + QStringLiteral(": ") + written.error,
                       QMessageBox::Warning);
}

// The folder is kept locally at once and posted to the acquisition side. There it goes into the
// settings and, when a configuration file is known, the settings are saved to it. The posted
// lambda holds its own copies because it runs later.
void CommandLineWindow::rememberMacrosFolder(const QString& folder)
{
    m_macrosFolder = folder;
    const QString configFile = m_context.configFile;
    m_acquisition.post([folder, configFile](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::MacrosFolder, folder);
        if (!configFile.isEmpty())
            core::ConfigStore(configFile).saveSettings(station);
    });
}

} // namespace vostrand::network::ui
