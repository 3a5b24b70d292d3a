/*
 * Runs the programs tab: a list of a program regulator's channels, a text with their run state, a
 * watch box and a menu to start, stop, pause, resume and select programs. Every exchange with the
 * device goes through m_runJob as a job: refresh builds a RunRefresh from copies of the device and
 * m_channels, and its reply replaces m_channels and redraws the list, the text, the menu and the
 * chart through showChannels. Commands are decided by RunControl, which asks through AskerAnswers,
 * then sent by runCommand, which reads the channel again afterwards. m_generation, raised by
 * setDevice, makes replies for an earlier device drop out, and the watch timer repeats the read
 * every kWatchMs.
 */
#include "panel/ui/programs_page.h"

#include "core/ui/message_asker.h"
#include "panel/run_control.h"
#include "panel/run_overview.h"
#include "panel/run_refresh.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace vostrand::panel::ui {

namespace {

// The questions through the window's message boxes.
class AskerAnswers : public RunAnswers
{
public:
    // Holds references only; each command builds one on the stack, used only during the RunControl
    // call that asks through it.
    AskerAnswers(core::ui::MessageAsker& asker, QWidget* parent, const core::TextTable& texts)
        : m_asker(asker)
        , m_parent(parent)
        , m_texts(texts)
    {}
    std::optional<QString> text(const QString& caption, const QString& prompt,
                                const QString& preset) override
    {
        return m_asker.askText(m_parent, caption, prompt, preset);
    }
    bool yes(const QString& question) override
    {
        // A Yes/No box titled with the warning text; any answer but Yes counts as No.
        return m_asker.ask(m_parent, m_texts.text(u"Warning"), question,
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void tell(const QString& message) override
    {
        m_asker.inform(m_parent, m_texts.text(u"Warning"), message);
    }

private:
    core::ui::MessageAsker& m_asker;
    QWidget* m_parent;
    const core::TextTable& m_texts;
};

} // namespace

ProgramsPage::ProgramsPage(core::TextTable texts, core::RegionalFormat regional,
                           core::ui::MessageAsker& asker, JobRunner runJob, QWidget* parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_regional(std::move(regional))
    , m_asker(asker)
    , m_runJob(std::move(runJob))
{
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ChannelList"));
    m_list->setMaximumWidth(240);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("ProgramsText"));
    m_text->setReadOnly(true);
    m_text->setTabStopDistance(60);
    m_watch = new QCheckBox(m_texts.text(u"PnlRunWatch"), this);
    m_watch->setObjectName(QStringLiteral("WatchBox"));

    m_menu = new QMenu(this);
    m_startAction =
        m_menu->addAction(m_texts.text(u"PnlRunMenuStart"), this, &ProgramsPage::startStop);
    m_pauseAction =
        m_menu->addAction(m_texts.text(u"PnlRunMenuPause"), this, &ProgramsPage::pauseResume);
    m_selectAction =
        m_menu->addAction(m_texts.text(u"PnlRunMenuSelect"), this, &ProgramsPage::selectProgram);

    auto* side = new QVBoxLayout;
    side->addWidget(m_list);
    side->addWidget(m_watch);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addWidget(m_text, 1);

    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { selectChannel(m_list->row(item)); });
    // A double-click or activation of a channel starts or stops its program at once, as the menu's
    // first entry does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { startStop(); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { startStop(); });
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu appears only with a device and while not watching, when its commands are hidden
        // anyway.
        if (!watching() && m_device)
            m_menu->popup(m_list->mapToGlobal(at));
    });
    connect(m_watch, &QCheckBox::toggled, this, &ProgramsPage::setWatching);
    // With no device yet, updateMenu leaves every command disabled.
    updateMenu();
}

void ProgramsPage::setDevice(const core::DeviceRecord* device, const QString& boxText,
                             bool overview)
{
    // Watching stops and the generation rises before anything is cleared, so neither the timer nor
    // a reply still on its way writes into the new device's lists.
    setWatching(false);
    ++m_generation;
    m_list->clear();
    m_device.reset();
    m_channels.clear();
    m_selected = 0;
    m_boxText = boxText;
    // Only a program regulator gets a device and channels; for any other or no device the list
    // stays empty and the watch box disabled. A negative channel count gives no channels.
    if (device && device->Regtype == core::DeviceRecord::kProgramRegulator) {
        m_device = *device;
        m_channels.resize(static_cast<std::size_t>(std::max<int>(0, device->Canals)));
        for (int channel = 0; channel < device->Canals; ++channel)
            m_list->addItem(QString::number(channel + 1) + m_texts.text(u"PnlRunChannelItem"));
    }
    m_watch->setEnabled(m_device.has_value());
    updateMenu();
    if (!m_device)
        return;
    if (!overview) {
        // For the list only; the text keeps what it shows until a channel is clicked.
        refresh(std::nullopt, true, {}, false);
        return;
    }
    // The overview waits for the probe: a refusal shows its kept message, otherwise the channels
    // that could not be read are listed, or with all of them read the whole overview is drawn.
    refresh(
        std::nullopt, true,
        [this](bool answered) {
            if (!answered) {
                m_text->setPlainText(core::withLineFeeds(m_refusal));
                return;
            }
            const QStringList unread = unreadChannels();
            if (unread.isEmpty())
                showChannels(std::nullopt, true);
            else
                m_text->setPlainText(unread.join(QLatin1Char('\n')));
        },
        false);
}

// For each channel that does not take part, or whose program status is not available, lists a
// heading with its number and a line saying which; a channel not taking part also names its
// register in upper-case hex, so an address of 418 reads 1A2. Needs m_device set.
QStringList ProgramsPage::unreadChannels() const
{
    QStringList lines;
    const core::RegisterMap& registers = m_device->registers;
    for (int channel = 0; channel < static_cast<int>(m_channels.size()); ++channel) {
        const ChannelRunStatus& status = m_channels[std::size_t(channel)];
        const bool run = status.takesPart();
        const bool block = ChannelRunStatus::available(status.status(ChannelRunStatus::kProgram));
        if (run && block)
            continue;
        lines << m_texts.text(u"PnlRunRowChannel").trimmed() + QLatin1Char(' ') +
                     QString::number(channel + 1);
        if (!run) {
            const quint16 address =
                core::channelRegister(registers.at(core::RegisterMap::MRun0180), channel);
            lines << m_texts.text(u"PnlRunUnreadRun")
                  << m_texts.text(u"PnlRunUnreadRunCell") + QString::number(address, 16).toUpper() +
                         m_texts.text(u"PnlRunUnreadRunTail");
        } else {
            lines << m_texts.text(u"PnlRunUnreadStatus");
        }
    }
    return lines;
}

void ProgramsPage::refresh(std::optional<int> only, bool probe, std::function<void(bool)> after,
                           bool draw)
{
    if (!m_device)
        return;
    RunRefreshRequest request;
    request.device = *m_device;
    request.channels = m_channels;
    request.only = only;
    request.probe = probe;
    request.texts = m_texts;
    // Minutes since the previous refresh, restart() starting the next interval: 90000 ms gives
    // 1.5. The first refresh sends 0 and starts the clock.
    request.minutesSince =
        m_sinceRefresh.isValid() ? static_cast<double>(m_sinceRefresh.restart()) / 60000.0 : 0.0;
    if (!m_sinceRefresh.isValid())
        m_sinceRefresh.start();
    // The reply handler shares the job, keeping it alive until its result has been read.
    auto job = std::make_shared<RunRefresh>(request);
    // Copied now so the reply can be compared with the generation current when it arrives.
    const int generation = m_generation;
    m_runJob(RunRefresh::makeJob(job),
             [this, job, only, draw, generation, after = std::move(after)] {
                 // A read for the device that was selected before is of no use now.
                 if (generation != m_generation)
                     return;
                 const RunRefreshResult& result = job->result();
                 // A refusal keeps its message for the overview text and is shown in a box only
                 // when drawing; m_channels stays as it was.
                 if (!result.answered) {
                     m_refusal = result.message;
                     if (draw)
                         inform(result.message);
                 } else {
                     m_channels = result.channels;
                     showChannels(only, draw);
                 }
                 // after runs on both outcomes, but not when the reply was dropped for a newer
                 // generation.
                 if (after)
                     after(result.answered);
             });
}

void ProgramsPage::showChannels(std::optional<int> only, bool draw)
{
    const RunOverview overview(m_texts, m_regional);
    // With only set just that channel's list item is rewritten, otherwise every one; m_list holds
    // an item per channel, as setDevice made it.
    for (int channel = 0; channel < static_cast<int>(m_channels.size()); ++channel) {
        if (!only || *only == channel)
            m_list->item(channel)->setText(
                overview.listItem(channel, m_channels[std::size_t(channel)]));
    }
    updateMenu();
    if (!draw)
        return;
    // The text is rebuilt from every channel with the device name and the time of drawing, and the
    // selected channel's chart follows.
    m_text->setPlainText(core::withLineFeeds(
        overview.text(m_device->Name, m_regional.formatTime(QTime::currentTime()), m_channels, only,
                      m_selected)));
    if (m_selected < static_cast<int>(m_channels.size()))
        emit programShown(RunChart::of(m_selected, m_channels[std::size_t(m_selected)], m_texts));
}

void ProgramsPage::updateMenu()
{
    // No device, or a selection past the channels, gives no state, which disables all three
    // commands.
    const ChannelRunStatus* status = m_device && m_selected < static_cast<int>(m_channels.size())
                                         ? &m_channels[std::size_t(m_selected)]
                                         : nullptr;
    const auto state = status ? status->runState() : std::nullopt;
    // The first command reads Stop while running and Start otherwise, the second Resume while
    // paused and Pause otherwise; Select is open only on a stopped channel.
    m_startAction->setText(
        m_texts.text(state == RunState::Running ? u"PnlRunMenuStop" : u"PnlRunMenuStart"));
    m_startAction->setEnabled(state == RunState::Stopped || state == RunState::Running);
    m_pauseAction->setText(
        m_texts.text(state == RunState::Paused ? u"PnlRunMenuResume" : u"PnlRunMenuPause"));
    m_pauseAction->setEnabled(state == RunState::Running || state == RunState::Paused);
    m_selectAction->setEnabled(state == RunState::Stopped);
    // All three are hidden while watching.
    for (QAction* action : {m_startAction, m_pauseAction, m_selectAction})
        action->setVisible(!watching());
}

void ProgramsPage::selectChannel(int channel)
{
    // Out-of-range channels and clicks without a device are ignored.
    if (!m_device || channel < 0 || channel >= static_cast<int>(m_channels.size()))
        return;
    m_selected = channel;
    m_list->setCurrentRow(channel);
    // Reads only this channel again.
    refresh(channel, false);
}

void ProgramsPage::runCommand(std::optional<RunCommandRequest> request)
{
    if (!request)
        return; // cancelled, refused or answered No: nothing is sent
    auto command = std::make_shared<RunCommand>(*request);
    const int channel = request->channel;
    // Only a Select the device carried out updates the channel's selected program locally; the
    // read that follows asks the device either way.
    const bool select = request->kind == RunCommandKind::Select;
    const auto program = static_cast<qint16>(request->program);
    const int generation = m_generation;
    m_runJob(RunCommand::makeJob(command), [this, command, channel, select, program, generation] {
        if (generation != m_generation)
            return;
        const RunCommandResult& result = command->result();
        if (!result.done)
            inform(result.message);
        else if (select && channel < static_cast<int>(m_channels.size()))
            m_channels[std::size_t(channel)].selectedProgram = program;
        // The channel is read again after every command, done or not.
        refresh(channel, false);
    });
}

// Returns false when the selected channel has been read and takes part, so the caller goes on;
// otherwise starts a read of it and returns true to stop the caller, and the command runs again
// once the read is answered and the channel takes part. m_selected must be within m_channels.
bool ProgramsPage::readFirst(void (ProgramsPage::*command)())
{
    if (m_channels[std::size_t(m_selected)].takesPart())
        return false;
    // Not read yet (a double-click before its click's read): read, then decide.
    refresh(m_selected, false, [this, command](bool answered) {
        if (answered && m_channels[std::size_t(m_selected)].takesPart())
            (this->*command)();
    });
    return true;
}

void ProgramsPage::startStop()
{
    // The range check comes before readFirst, which indexes m_channels with m_selected.
    if (!m_device || watching() || m_selected >= static_cast<int>(m_channels.size()) ||
        readFirst(&ProgramsPage::startStop))
        return;
    AskerAnswers answers(m_asker, this, m_texts);
    // RunControl decides the command from the channel's state and the answers; runCommand sends
    // what it returns.
    runCommand(RunControl(*m_device, m_texts, m_boxText)
                   .startStop(m_selected, m_channels[std::size_t(m_selected)], answers));
}

void ProgramsPage::pauseResume()
{
    if (!m_device || watching() || m_selected >= static_cast<int>(m_channels.size()) ||
        readFirst(&ProgramsPage::pauseResume))
        return;
    AskerAnswers answers(m_asker, this, m_texts);
    runCommand(RunControl(*m_device, m_texts, m_boxText)
                   .pauseResume(m_selected, m_channels[std::size_t(m_selected)], answers));
}

void ProgramsPage::selectProgram()
{
    // Unlike start and pause, there is no range check or first read here; RunControl is given only
    // the channel number.
    if (!m_device || watching())
        return;
    AskerAnswers answers(m_asker, this, m_texts);
    runCommand(RunControl(*m_device, m_texts, m_boxText).select(m_selected, answers));
}

void ProgramsPage::setWatching(bool on)
{
    // A repeated on or off is ignored.
    if (on == watching())
        return;
    // Off, or on without a device: the box is unticked with its signals blocked so it does not
    // call back here, the timer stops, and watchingChanged is emitted only if watching had been
    // on.
    if (!on || !m_device) {
        const QSignalBlocker blocker(m_watch);
        m_watch->setChecked(false);
        if (m_timer)
            m_timer->stop();
        const bool was = m_watchOn;
        m_watchOn = false;
        updateMenu();
        if (was)
            emit watchingChanged(false);
        return;
    }
    // The device must answer first; a refusal unticks the box.
    refresh(std::nullopt, true, [this](bool answered) {
        if (!answered) {
            setWatching(false);
            return;
        }
        // Countdowns start afresh each time watching begins.
        for (ChannelRunStatus& channel : m_channels)
            channel.resetCountdown();
        // The timer is made once and reused on later starts.
        if (!m_timer) {
            m_timer = new QTimer(this);
            connect(m_timer, &QTimer::timeout, this, &ProgramsPage::tick);
        }
        m_watchOn = true;
        m_timer->start(kWatchMs);
        updateMenu();
        emit watchingChanged(true);
    });
    // The box is ticked at once, before the probe answers, without raising toggled again.
    const QSignalBlocker blocker(m_watch);
    m_watch->setChecked(true);
}

void ProgramsPage::tick()
{
    // A tick that finds the previous one still reading is dropped, not queued.
    if (m_tickBusy || !watching())
        return;
    // Cleared by the reply's after, which runs on a refusal too.
    m_tickBusy = true;
    refresh(std::nullopt, false, [this](bool) { m_tickBusy = false; });
}

void ProgramsPage::inform(const QString& message)
{
    // Boxes from this page are titled with the text setDevice was given.
    m_asker.inform(this, m_boxText, message);
}

} // namespace vostrand::panel::ui
