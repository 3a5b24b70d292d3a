/*
 * Runs the control panel dialog: a tool bar, seven tabs, the profile chart below them in a
 * splitter, and a status line. Every device job from the window or its pages goes through
 * runJob(), a FIFO queue run one job at a time on the JobRunner; each job's finishing callback
 * runs before the next job starts. The device chosen in the combo box sets the editor's types,
 * switches the serial line, may set the device clock, and sets up the current tab again.
 * updateCommands() works out every command's enabled state and hint again after each change of
 * tab, device, busy state, watch or editor program.
 */
#include "panel/ui/panel_window.h"

#include "acquisition/ui/job_runner.h"
#include "comm/bus_job.h"
#include "comm/device_link.h"
#include "core/lang.h"
#include "core/link_protocol.h"
#include "core/ui/file_prompt.h"
#include "core/ui/icons.h"
#include "core/ui/message_asker.h"
#include "devices/device_parameter_file.h"
#include "panel/device_information.h"
#include "panel/program_file.h"
#include "panel/program_read.h"
#include "panel/program_write.h"
#include "panel/ui/panel_files.h"
#include "panel/ui/parameter_page_view.h"
#include "panel/ui/parameters_page.h"
#include "panel/ui/profile_chart.h"
#include "panel/ui/program_editor.h"
#include "panel/ui/programs_page.h"

#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace vostrand::panel::ui {

namespace {

using core::ui::Icons;

// Text-table keys for one tab.
struct TabTexts
{
    const char16_t* caption;
    const char16_t* introduction; // the programs tab's line for this tab
    const char16_t* help;
};

// In the order of the tabs.
constexpr std::array<TabTexts, 7> kTabs = {{
    {u"PnlTabEditor", u"PnlIntroEditor", u"PnlHelpEditor"},
    {u"PnlTabPrograms", u"PnlIntroPrograms", u"PnlHelpPrograms"},
    {u"PnlTabInputs", u"PnlIntroInputs", u"PnlHelpInputs"},
    {u"PnlTabRegulation", u"PnlIntroRegulation", u"PnlHelpRegulation"},
    {u"PnlTabAlarm", u"PnlIntroAlarm", u"PnlHelpAlarm"},
    {u"PnlTabTimers", u"PnlIntroTimers", u"PnlHelpTimers"},
    {u"PnlTabParameters", u"PnlIntroParameters", u"PnlHelpParameters"},
}};

// Looks up the texts by the tab's numeric value; the Tab values and the kTabs order must match.
const TabTexts& textsOf(PanelWindow::Tab tab)
{
    return kTabs.at(static_cast<std::size_t>(tab));
}

// Only the program-regulator type counts as programmable: only then are the editor and the
// programs tab available.
bool isProgrammable(const core::DeviceRecord& device)
{
    return device.Regtype == core::DeviceRecord::kProgramRegulator;
}

} // namespace

PanelWindow::PanelWindow(acquisition::AcquisitionThread& acquisition, const core::Lang& lang,
                         PanelContext context, QWidget* parent)
    : QDialog(parent)
    , m_acquisition(acquisition)
    , m_lang(lang)
    , m_context(std::move(context))
    , m_programTexts(lang.table(), m_context.dialog.regional)
    , m_plan(lang.table())
    , m_clockTexts(lang.table(), m_context.dialog.regional)
{
    setObjectName(QStringLiteral("PanelWindow"));
    setWindowTitle(text(u"PnlCaption"));
    setWindowIcon(Icons::controlPanel());
    m_runner = new acquisition::ui::JobRunner(acquisition, this);
    connect(m_runner, &acquisition::ui::JobRunner::busyChanged, this, [this](bool busy) {
        if (busy)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
        updateCommands();
    });
    // Devices and sensors are copied once from the last snapshot; a window opened before any
    // snapshot has no devices.
    if (const acquisition::SnapshotPtr snapshot = acquisition.lastSnapshot()) {
        m_devices = snapshot->devices;
        m_sensors = snapshot->sensors;
    }
    // The controls must exist before fillDevices() selects a device. Clearing m_opening afterwards
    // makes only the first enterPrograms() show the introduction.
    buildControls();
    fillDevices();
    m_opening = false;
    resize(1100, 780);
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                      const core::Lang& lang, const PanelContext& context)
{
    // Modal: the window lives on the stack until exec() returns.
    PanelWindow window(acquisition, lang, context, parent);
    window.exec();
}

void PanelWindow::buildControls()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PanelToolBar"));
    bar->setIconSize(QSize(22, 22));
    buildToolBar(bar);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PanelTabs"));
    // Tabs are added in kTabs order, so a tab's index equals its Tab value; makeTab() and
    // tabChanged() rely on this.
    for (int index = 0; index < static_cast<int>(kTabs.size()); ++index)
        m_tabs->addTab(makeTab(static_cast<Tab>(index)),
                       text(kTabs.at(std::size_t(index)).caption));
    // This is set before currentChanged is connected, so opening on Programs does not go through
    // tabChanged().
    m_tabs->setCurrentIndex(static_cast<int>(Tab::Programs));
    connect(m_tabs, &QTabWidget::currentChanged, this, &PanelWindow::tabChanged);

    // The chart stays hidden until the editor or a running program shows it.
    m_chart = new ProfileChart(text(u"PnlAxis"), this);
    m_chart->setMinimumHeight(200);
    m_chart->hide();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_tabs);
    split->addWidget(m_chart);
    // The tabs get three fifths of the height and the chart two fifths.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    // Tall enough for one line, so an empty status line keeps its height.
    m_status->setMinimumHeight(m_status->fontMetrics().height() + 6);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    layout->addWidget(m_status);
}

void PanelWindow::buildToolBar(QToolBar* bar)
{
    // Each action gets its object name for action(), and the same text as label and tooltip.
    const auto add = [&](const char* name, const QIcon& icon, QStringView hint,
                         void (PanelWindow::*slot)()) {
        QAction* made = bar->addAction(icon, text(hint));
        made->setObjectName(QString::fromLatin1(name));
        made->setToolTip(text(hint));
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    m_new = add("NewProgram", Icons::newFile(), u"PnlNewHint", &PanelWindow::newProgram);
    m_open = add("OpenFile", Icons::openFile(), u"PnlOpenHint", &PanelWindow::openFile);
    m_save = add("SaveFile", Icons::save(), u"PnlSaveHint", &PanelWindow::saveFile);
    bar->addSeparator();
    m_deviceBox = new QComboBox(bar);
    m_deviceBox->setObjectName(QStringLiteral("DeviceBox"));
    m_deviceBox->setToolTip(text(u"PnlDeviceHint"));
    m_deviceBox->setMinimumContentsLength(22);
    m_deviceBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes only from a user's choice, so the setCurrentIndex in selectDevice() does not
    // call it again.
    connect(m_deviceBox, &QComboBox::activated, this, &PanelWindow::selectDevice);
    bar->addWidget(m_deviceBox);
    m_read = add("ReadProgram", Icons::readProgram(), u"PnlReadHint", &PanelWindow::readProgram);
    m_write =
        add("WriteProgram", Icons::writeProgram(), u"PnlWriteHint", &PanelWindow::writeProgram);
    m_allChannels = new QCheckBox(text(u"PnlAllChannels"), bar);
    m_allChannels->setObjectName(QStringLiteral("AllChannels"));
    bar->addWidget(m_allChannels);
    bar->addSeparator();
    m_clock = add("SyncClock", Icons::clock(), u"PnlClockHint", &PanelWindow::checkClock);
    m_info = add("DeviceInfo", Icons::information(), u"PnlInfoHint", &PanelWindow::showInformation);
    m_help = add("TabHelp", Icons::help(), u"PnlHelpHint", &PanelWindow::showHelp);
}

QWidget* PanelWindow::makeTab(Tab tab)
{
    switch (tab) {
    case Tab::Editor:
        m_editor = new ProgramEditor(m_programTexts, this);
        // Any change to the program redraws the chart and updates the commands.
        connect(m_editor, &ProgramEditor::programChanged, this, [this] {
            showProfile();
            updateCommands();
        });
        return m_editor;
    case Tab::Programs:
        return makeProgramsPage();
    case Tab::Parameters:
        m_parameters =
            new ParametersPage(m_lang.table(), *m_context.dialog.asker, *m_context.files, this);
        connect(m_parameters, &ParametersPage::commandsChanged, this, &PanelWindow::updateCommands);
        return m_parameters;
    case Tab::Inputs:
    case Tab::Regulation:
    case Tab::Alarm:
    case Tab::Timers:
        break;
    }
    // The four parameter pages are consecutive tabs counted from Inputs: Inputs is 0 and Timers is
    // 3 (Alarm, tab 4, gives 2).
    const auto index = static_cast<std::size_t>(tab) - static_cast<std::size_t>(Tab::Inputs);
    auto* page = new ParameterPageView(
        static_cast<ParameterPage>(index), m_lang.table(), *m_context.dialog.asker,
        *m_context.files,
        [this](std::shared_ptr<comm::BusJob> job, Finished finished) {
            runJob(std::move(job), std::move(finished));
        },
        this);
    connect(page, &ParameterPageView::commandsChanged, this, &PanelWindow::updateCommands);
    m_parameterPages.at(index) = page;
    return page;
}

ParameterPageView& PanelWindow::parameterPage(Tab tab) const
{
    return *m_parameterPages.at(static_cast<std::size_t>(tab) -
                                static_cast<std::size_t>(Tab::Inputs));
}

ParameterPageView* PanelWindow::currentParameterPage() const
{
    switch (m_tab) {
    case Tab::Inputs:
    case Tab::Regulation:
    case Tab::Alarm:
    case Tab::Timers:
        return &parameterPage(m_tab);
    default:
        return nullptr;
    }
}

void PanelWindow::fillDevices()
{
    // One entry per record in the same order, so a combo index is a device index.
    for (const core::DeviceRecord& record : m_devices.records())
        m_deviceBox->addItem(Icons::icon(Icons::Device),
                             ProgramTransferPlan::deviceBoxText(record));
    // Without devices the programs tab still gets its text, and the commands are disabled.
    if (m_devices.Devcount() > 0) {
        m_deviceBox->setCurrentIndex(0);
        selectDevice(0);
    } else {
        enterPrograms();
        updateCommands();
    }
}

const core::DeviceRecord* PanelWindow::device() const
{
    return m_devices.isValidIndex(m_device) ? &m_devices.at(m_device) : nullptr;
}

void PanelWindow::selectDevice(int index)
{
    // Indexes that name no device are ignored.
    if (!m_devices.isValidIndex(index))
        return;
    m_device = index;
    if (m_deviceBox->currentIndex() != index)
        m_deviceBox->setCurrentIndex(index);
    const core::DeviceRecord& record = m_devices.at(index);
    m_editor->setDevice(record.Prtype, record.Pidtype);
    // The clock has to be confirmed again for each device chosen.
    m_clockRight = false;
    m_clock->setToolTip(m_clockTexts.buttonHint());
    // Network devices and math addresses have no serial port to switch to.
    if (!record.YesRJ45 && !core::isMathAddress(record.NetAdress)) {
        // The shared serial line goes over to the device's port and speed at once, so that a
        // port that will not open is told on selection rather than at the first request.
        auto opened = std::make_shared<bool>(true);
        auto job =
            std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QStringLiteral("panel port"));
        job->addStep([record, opened](comm::Bus& bus) {
            *opened = comm::useLinkOf(bus, record);
            return true;
        });
        runJob(std::move(job), [this, opened] {
            if (!*opened)
                setStatus(text(u"Err_Port2"));
        });
    }
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    // Automatic correction runs only when the settings ask for it and the device has registers; it
    // is queued after the port switch.
    if (snapshot && snapshot->settings.correctDeviceClocks() && hasRegisters(record))
        synchroniseClock();
    // A device chosen on another tab sets that tab up again for the new device.
    if (m_tab != Tab::Programs)
        setUpTab(m_tab);
    else
        enterPrograms();
    updateCommands();
}

void PanelWindow::synchroniseClock()
{
    // Shared between the job's report and the finishing callback, which runs later.
    auto result = std::make_shared<ClockSyncResult>();
    runJob(PanelClockJobs::synchronise(*device(), m_context.clock,
                                       [result](const ClockSyncResult& done) { *result = done; }),
           [this, result, synchronised = m_device] {
               setStatus(m_clockTexts.afterSync(*result));
               // Another device may have been chosen while the clock was being set.
               if (result->synchronised() && m_device == synchronised) {
                   m_clockRight = true;
                   m_clock->setToolTip(m_clockTexts.noCorrectionHint());
                   updateCommands();
               }
           });
}

void PanelWindow::showTab(Tab tab)
{
    m_tabs->setCurrentIndex(static_cast<int>(tab));
}

PanelWindow::Tab PanelWindow::currentTab() const
{
    return m_tab;
}

void PanelWindow::tabChanged(int index)
{
    const auto tab = static_cast<Tab>(index);
    // Blocking the signals keeps the step back to the old tab from re-entering this method.
    if (m_watching) {
        // The watch holds the line: the tab stays as it was.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(static_cast<int>(m_tab));
        setStatus(text(u"PnlWatchOn") + text(textsOf(tab).caption));
        return;
    }
    m_tab = tab;
    // Leaving for any tab other than Timers stops the Timers page's watch.
    if (tab != Tab::Timers)
        parameterPage(Tab::Timers).setWatching(false);
    setStatus({});
    // The chart is hidden on each change of tab; the editor and the programs page show it again
    // when they need it.
    m_chart->hide();
    setUpTab(tab);
    updateCommands();
}

void PanelWindow::setUpTab(Tab tab)
{
    switch (tab) {
    case Tab::Editor:
        enterEditor();
        break;
    case Tab::Programs:
        enterPrograms();
        break;
    case Tab::Parameters:
        enterParameters();
        break;
    case Tab::Inputs:
    case Tab::Regulation:
    case Tab::Alarm:
    case Tab::Timers:
        // Without a device the parameter pages are not entered.
        if (const core::DeviceRecord* record = device())
            parameterPage(tab).enter(*record);
        break;
    }
}

void PanelWindow::enterEditor()
{
    const core::DeviceRecord* record = device();
    // A device that is not programmable gets a message, and the chart stays hidden.
    if (record && !isProgrammable(*record)) {
        inform(text(u"PnlNoEditing") + record->Name + QStringLiteral("\r\r") +
               text(u"PnlNotProgrammable"));
        return;
    }
    m_chart->show();
    showProfile();
}

void PanelWindow::enterPrograms()
{
    const core::DeviceRecord* record = device();
    // The window opens on the introduction; any later choice of a regulator or return to the
    // tab shows its channels.
    m_programsPage->setDevice(record, m_deviceBox->currentText(), !m_opening);
    if (record && !isProgrammable(*record)) {
        m_programsText->setPlainText(text(u"PnlNoPrograms") + record->Name + QLatin1Char('\n') +
                                     text(u"PnlNotProgrammable"));
        return;
    }
    // After opening, a programmable device's text stays empty until its channels have been read.
    if (!m_opening && record) {
        m_programsText->clear(); // until the channels have been read
        return;
    }
    // The introduction: a heading, one line per tab ("introduction - caption"), then the warning
    // and the note.
    QStringList lines{text(u"PnlIntro"), QString()};
    for (const TabTexts& tab : kTabs)
        lines << text(tab.introduction) + QStringLiteral(" - ") + text(tab.caption);
    lines << QString() << text(u"PnlIntroWarning") << text(u"PnlIntroNote");
    m_programsText->setPlainText(lines.join(QLatin1Char('\n')));
}

QWidget* PanelWindow::makeProgramsPage()
{
    m_programsPage = new ProgramsPage(
        m_lang.table(), m_context.dialog.regional, *m_context.dialog.asker,
        [this](std::shared_ptr<comm::BusJob> job, Finished finished) {
            runJob(std::move(job), std::move(finished));
        },
        this);
    // The text area belongs to the page; the window only writes into it.
    m_programsText = &m_programsPage->textArea();
    // While the page watches, the tab and device box are locked and the status line says so.
    connect(m_programsPage, &ProgramsPage::watchingChanged, this, [this](bool on) {
        m_watching = on;
        setStatus(on ? text(u"PnlRunWatchStatus") : QString());
        updateCommands();
    });
    connect(m_programsPage, &ProgramsPage::programShown, this, [this](const RunChart& chart) {
        // A program shown after the user left the tab does not bring the chart back.
        if (m_tab != Tab::Programs)
            return;
        m_chart->showRunning(chart, m_lang.table());
        m_chart->show();
    });
    return m_programsPage;
}

void PanelWindow::enterParameters()
{
    const core::DeviceRecord* record = device();
    if (!record)
        return;
    m_parameters->enter(*record, m_sensors, m_device, *m_context.password, optionsFolder());
    // The icon marks parameters that come from the driver.
    m_tabs->setTabIcon(static_cast<int>(Tab::Parameters),
                       record->ParamFromDriver ? Icons::openFile() : QIcon());
}

void PanelWindow::updateCommands()
{
    const bool idle = !m_runner->busy();
    const core::DeviceRecord* record = device();
    // The editor's commands apply only on the editor tab with a programmable device; write and
    // save also need at least one step.
    const bool editor = m_tab == Tab::Editor && record && isProgrammable(*record);
    const bool steps = !m_editor->program().isEmpty();
    m_deviceBox->setEnabled(idle && !m_watching);
    m_new->setEnabled(idle && editor);
    m_read->setEnabled(idle && editor);
    m_write->setEnabled(idle && editor && steps);
    m_allChannels->setEnabled(idle && editor);
    const bool parameters = m_tab == Tab::Parameters;
    m_open->setEnabled(idle && (editor || (parameters && m_parameters->canOpen())));
    m_save->setEnabled(idle && ((editor && steps) || (parameters && m_parameters->canSave())));
    m_open->setToolTip(text(parameters ? u"PnlParOpenHint" : u"PnlOpenHint"));
    m_save->setToolTip(text(parameters ? u"PnlParSaveHint" : u"PnlSaveHint"));
    m_write->setToolTip(text(u"PnlWriteHint"));
    // On a parameter page the page decides open, save and write, and gives their hints as 0, 1 and
    // 2.
    if (const ParameterPageView* page = currentParameterPage()) {
        m_open->setEnabled(idle && page->canOpen());
        m_save->setEnabled(idle && page->canOpen());
        m_write->setEnabled(idle && page->canWrite());
        m_open->setToolTip(page->hint(0));
        m_save->setToolTip(page->hint(1));
        m_write->setToolTip(page->hint(2));
    }
    // The clock command turns off once the clock is known to be right for this device, and while a
    // watch holds the line.
    m_clock->setEnabled(idle && record && hasRegisters(*record) && !m_clockRight && !m_watching);
    m_info->setEnabled(idle && record && !m_watching);
}

void PanelWindow::showProfile()
{
    // The profile is drawn only on the editor tab, where the chart shows it.
    if (m_tab == Tab::Editor)
        m_chart->showProfile(m_editor->profile());
}

void PanelWindow::newProgram()
{
    // The user may keep the unsaved changes, and then the new program is not made.
    if (!keepChanges())
        return;
    m_editor->showNewProgram();
}

bool PanelWindow::keepChanges()
{
    // An unmodified program is replaced without asking.
    if (!m_editor->program().modified())
        return true;
    return m_context.dialog.asker->ask(this, text(u"Information"), text(u"PnlNewQuestion"),
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void PanelWindow::openFile()
{
    // The parameters tab and the parameter pages open their own files; only the editor opens
    // program files.
    if (m_tab == Tab::Parameters) {
        m_parameters->openFile(optionsFolder());
        return;
    }
    if (ParameterPageView* page = currentParameterPage()) {
        page->openFile(optionsFolder());
        return;
    }
    if (!keepChanges())
        return;
    const core::ui::FileQuestion question{text(u"PnlOpenTitle"), optionsFolder(), QString(),
                                          text(u"PnlOpenFilter"), QStringLiteral("vpg")};
    const std::optional<QString> path = m_context.files->openFile(this, question);
    if (!path)
        return;
    const ProgramFileRead read = ProgramFile::read(*path);
    if (!read.result.ok) {
        inform(QDir::toNativeSeparators(*path) + QStringLiteral(": ") + read.result.error, true);
        return;
    }
    SetpointProgram program;
    // assign() keeps at most 20 steps; the file read says whether more were dropped.
    program.assign(read.steps, QFileInfo(*path).fileName());
    m_editor->showProgram(std::move(program), false);
    if (read.truncated())
        inform(read.truncationMessage(m_lang.table()), true);
}

void PanelWindow::saveFile()
{
    if (m_tab == Tab::Parameters) {
        m_parameters->saveFile(optionsFolder());
        return;
    }
    if (ParameterPageView* page = currentParameterPage()) {
        page->saveFile(optionsFolder());
        return;
    }
    // The dialog offers the program's file name.
    const core::ui::FileQuestion question{text(u"PnlSaveTitle"), optionsFolder(),
                                          m_editor->program().fileName(), text(u"PnlSaveFilter"),
                                          QStringLiteral("vpg")};
    const std::optional<QString> path =
        askPanelSaveFile(*m_context.files, *m_context.dialog.asker, this, question, m_lang.table());
    if (!path)
        return;
    const core::FileResult written =
        ProgramFile::write(*path, m_editor->program().steps(), m_context.dialog.regional);
    if (!written.ok) {
        inform(QDir::toNativeSeparators(*path) + QStringLiteral(": ") + written.error, true);
        return;
    }
    // Only a successful write clears the modified flag.
    m_editor->setModified(false);
}

void PanelWindow::readProgram()
{
    const core::DeviceRecord* record = device();
    if (!record)
        return;
    if (const std::optional<QString> refusal = m_plan.readRefusal(*record)) {
        inform(*refusal, true);
        return;
    }
    const std::optional<QString> typed = m_context.dialog.asker->askText(
        this, m_plan.readCaption(*record), m_plan.readPrompt(*record),
        QString::number(m_programNumber));
    if (!typed)
        return;
    const ProgramNumberAnswer answer = m_plan.readNumber(*typed, *record);
    if (!answer.number) {
        inform(answer.error, true);
        return;
    }
    // Remembered for the next prompt.
    m_programNumber = *answer.number;
    // The editor is emptied while the read runs.
    m_editor->showProgram({}, true);
    ProgramReadRequest request;
    request.device = *record;
    request.number = m_programNumber;
    request.texts = m_lang.table();
    auto read = std::make_shared<ProgramRead>(std::move(request));
    // The lambda's copy of `read` keeps the read alive until its result has been shown.
    runJob(ProgramRead::makeJob(read), [this, read] {
        const ProgramReadResult& result = read->result();
        SetpointProgram program = result.program;
        program.setFileName(result.title);
        m_editor->showProgram(std::move(program), true);
        for (const QString& message : result.messages)
            inform(message, true);
    });
}

void PanelWindow::writeProgram()
{
    // On a parameter page Write sends that page's profile, named after the device box's text.
    if (ParameterPageView* page = currentParameterPage()) {
        page->writeProfile(m_deviceBox->currentText());
        return;
    }
    const core::DeviceRecord* record = device();
    if (!record || m_editor->program().isEmpty())
        return;
    core::ui::MessageAsker& asker = *m_context.dialog.asker;
    if (const std::optional<QString> refusal = m_plan.writeRefusal(*record)) {
        inform(*refusal, true);
        return;
    }
    const SetpointProgram& program = m_editor->program();
    const QString title = program.fileName();
    const std::optional<QString> typed = asker.askText(this, m_plan.writeCaption(title, *record),
                                                       m_plan.writePrompt(*record), QString());
    if (!typed)
        return;
    const ProgramNumberAnswer answer = m_plan.writeNumber(*typed, *record);
    // With neither a number nor an error the program goes to number 0, unless the question below
    // gives another.
    int number = answer.number.value_or(0);
    if (!answer.error.isEmpty()) {
        inform(answer.error, true);
        return;
    }
    const auto yes = [&](const QString& question) {
        return asker.ask(this, text(u"Warning"), question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::Warning) == QMessageBox::Yes;
    };
    // A confirmed question replaces the number with the one it asked about.
    if (!answer.question.isEmpty()) {
        if (!yes(answer.question))
            return;
        number = answer.askedNumber;
    }
    // Compatibility: a refusal stops the write, and a question needs Yes; the substitution it
    // chose goes with the request.
    const CompatibilityCheck check = m_plan.compatibility(program, *record);
    if (check.kind == CompatibilityCheck::Kind::Refused) {
        inform(check.message, true);
        return;
    }
    if (check.kind == CompatibilityCheck::Kind::Question && !yes(check.message))
        return;
    // A program longer than the device takes is written only after Yes.
    if (const std::optional<QString> question = m_plan.truncationQuestion(program, *record);
        question && !yes(*question))
        return;
    ProgramWriteRequest request;
    request.device = *record;
    request.program = program;
    request.title = title;
    request.number = number;
    request.substitution = check.substitution;
    request.allChannels = m_allChannels->isChecked();
    request.texts = m_lang.table();
    auto write = std::make_shared<ProgramWrite>(std::move(request));
    runJob(ProgramWrite::makeJob(write), [this, write] {
        const ProgramWriteResult& result = write->result();
        // The editor shows the same program again once the write has ended.
        SetpointProgram shown = m_editor->program();
        m_editor->showProgram(std::move(shown), true);
        // The report is a warning unless the write succeeded.
        inform(result.report, !result.ok());
    });
}

void PanelWindow::checkClock()
{
    const core::DeviceRecord* record = device();
    if (!record)
        return;
    setStatus({});
    // A copy, so choosing another device during the jobs does not change which device is reported
    // or set.
    const core::DeviceRecord asked = *record;
    auto reading = std::make_shared<ClockReading>();
    runJob(PanelClockJobs::read(asked, m_context.clock,
                                [reading](const ClockReading& done) { *reading = done; }),
           [this, asked, reading] {
               const ClockVerdict verdict = m_clockTexts.afterRead(asked.Name, *reading);
               // A reading that needs no setting is only reported, as a warning when the reading
               // is not valid.
               if (!verdict.askToSet) {
                   inform(verdict.text, !reading->valid());
                   return;
               }
               if (m_context.dialog.asker->ask(this, m_clockTexts.questionCaption(), verdict.text,
                                               QMessageBox::Yes | QMessageBox::No,
                                               QMessageBox::Warning) != QMessageBox::Yes)
                   return;
               auto set = std::make_shared<ClockSetResult>();
               // The set job goes through the same queue, after the read has ended.
               runJob(PanelClockJobs::set(asked, m_context.clock,
                                          [set](const ClockSetResult& done) { *set = done; }),
                      [this, set] {
                          // Anything but a clock that was set is reported as a warning.
                          inform(m_clockTexts.afterSet(*set), set->end != ClockSetEnd::Set);
                      });
           });
}

void PanelWindow::showInformation()
{
    const core::DeviceRecord* record = device();
    if (!record)
        return;
    const core::DeviceRecord asked = *record;
    // Filled by the job, read by the finishing callback.
    auto reads = std::make_shared<InformationReads>();
    runJob(DeviceInformation::makeJob(asked, m_context.clock,
                                      [reads](const InformationReads& done) { *reads = done; }),
           [this, asked, reads] {
               inform(DeviceInformation::text(asked, *reads, m_lang.table(),
                                              m_context.dialog.regional));
           });
}

void PanelWindow::showHelp()
{
    // Help for the tab that is showing now.
    m_context.dialog.asker->inform(this, text(textsOf(m_tab).caption), text(textsOf(m_tab).help));
}

void PanelWindow::runJob(std::shared_ptr<comm::BusJob> job, Finished finished)
{
    // Jobs wait in order; one starts at once only when the runner is idle.
    m_waitingJobs.emplace_back(std::move(job), std::move(finished));
    if (!m_runner->busy())
        startNextJob();
}

void PanelWindow::startNextJob()
{
    if (m_waitingJobs.empty())
        return;
    // Taken off the queue before it starts, so busy() counts it through the runner.
    auto [job, finished] = std::move(m_waitingJobs.front());
    m_waitingJobs.pop_front();
    // When the job ends: its callback first, then jobEnded, then the next waiting job.
    m_runner->start(std::move(job), [this, finished = std::move(finished)](auto) {
        finished();
        emit jobEnded();
        startNextJob();
    });
}

void PanelWindow::setStatus(const QString& text)
{
    m_status->setText(text);
}

QString PanelWindow::statusText() const
{
    return m_status->text();
}

QString PanelWindow::programsText() const
{
    return m_programsText->toPlainText();
}

bool PanelWindow::busy() const
{
    // Queued jobs count as busy even between two runs.
    return m_runner->busy() || !m_waitingJobs.empty();
}

QAction* PanelWindow::action(const QString& objectName) const
{
    // Finds the tool-bar actions by the object names given in buildToolBar().
    return findChild<QAction*>(objectName);
}

void PanelWindow::setAllChannels(bool on)
{
    m_allChannels->setChecked(on);
}

QString PanelWindow::optionsFolder() const
{
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    const QString dataFolder = snapshot ? snapshot->settings.dataFolder() : QString();
    // The parameter and program files live in a fixed folder under the settings' data folder.
    return QDir(dataFolder).filePath(devices::DeviceParameterFile::kFolderName);
}

QString PanelWindow::text(QStringView key) const
{
    return m_lang.text(key);
}

void PanelWindow::inform(const QString& message, bool warning)
{
    // The warning flag picks both the caption and the icon.
    m_context.dialog.asker->inform(this, text(warning ? u"Warning" : u"Information"), message,
                                   warning ? QMessageBox::Warning : QMessageBox::Information);
}

} // namespace vostrand::panel::ui
