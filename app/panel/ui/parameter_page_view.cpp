/*
 * Shows one parameter page (inputs, regulation, alarm or timers) of one device as a read-only
 * table, with a side column whose extra control depends on the page. enter() builds a fresh editor
 * for the device and, unless the page is closed for it, reads the device's values. Every device
 * request here goes through run(), which passes the job to the RunJob callback given at
 * construction and drops its outcome if another device was entered meanwhile. A cell click asks
 * the editor what the click means; the resulting CellEdit goes to apply(), which keeps it in the
 * profile in Profile mode or writes it at once in Live mode. Profiles load from and save to ini
 * files, and writeProfile sends a whole profile after a yes/no question; commandsChanged is
 * emitted whenever what the window may offer has changed.
 */
#include "panel/ui/parameter_page_view.h"

#include "comm/bus_job.h"
#include "core/ui/file_prompt.h"
#include "core/ui/icons.h"
#include "core/ui/message_asker.h"
#include "panel/parameter_profile.h"
#include "panel/parameter_read.h"
#include "panel/parameter_write.h"
#include "panel/ui/panel_files.h"

#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vostrand::panel::ui {

namespace {

// The tables' filters are "Caption |*.ini"; Qt's dialogs want "Caption (*.ini)".
QString qtFilter(const QString& filter)
{
    // Only the first bar splits: "Profiles |*.ini" gives "Profiles" and "*.ini", so "Profiles
    // (*.ini)"; a filter without a bar passes through unchanged.
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    return bar < 0 ? filter
                   : filter.left(bar).trimmed() + QStringLiteral(" (") + filter.mid(bar + 1) +
                         QLatin1Char(')');
}

// Hint text keys, one row per page in the order inputs, regulation, alarm, timers, and one column
// per command (open, save, write); hint() indexes them with at(), which throws for a page or
// command beyond them.
constexpr std::array<std::array<const char16_t*, 3>, 4> kHints{{
    {u"PnlInHintOpen", u"PnlInHintSave", u"PnlInHintWrite"},
    {u"PnlRegHintOpen", u"PnlRegHintSave", u"PnlRegHintWrite"},
    {u"PnlAlHintOpen", u"PnlAlHintSave", u"PnlAlHintWrite"},
    {u"PnlTmHintOpen", u"PnlTmHintSave", u"PnlTmHintWrite"},
}};

} // namespace

// Builds one table column per column of the page's static table, plus side controls that exist on
// one page each; on other pages those pointers stay null, which refresh, setWatching, watching and
// deviceBoxText test before use.
ParameterPageView::ParameterPageView(ParameterPage page, core::TextTable texts,
                                     core::ui::MessageAsker& asker, core::ui::FilePrompt& files,
                                     RunJob runJob, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_texts(std::move(texts))
    , m_asker(asker)
    , m_files(files)
    , m_runJob(std::move(runJob))
{
    setObjectName(QStringLiteral("ParameterPage%1").arg(static_cast<int>(page)));
    const ParameterPageTable& table = ParameterPageTable::of(page);
    m_table = new QTableWidget(0, static_cast<int>(table.columns.size()), this);
    m_table->setObjectName(QStringLiteral("ParameterTable"));
    // Cells are never edited in place; clickCell decides what a click does.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->verticalHeader()->hide();
    QStringList headers;
    for (const ParameterColumn& column : table.columns)
        headers << m_texts.text(column.caption);
    m_table->setHorizontalHeaderLabels(headers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_table, &QTableWidget::cellClicked, this, &ParameterPageView::clickCell);

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("ParameterInfo"));
    m_info->setWordWrap(true);
    auto* side = new QVBoxLayout;
    if (page == ParameterPage::Regulation) {
        side->addWidget(new QLabel(m_texts.text(u"PnlRegDop"), this));
        m_extraOutput = new QComboBox(this);
        m_extraOutput->setObjectName(QStringLiteral("ExtraOutput"));
        // The item index is the role value itself: refresh selects item N when the device reports
        // N, and chooseExtraOutput writes the chosen index.
        for (const QStringView key : {u"PnlRegDop0", u"PnlRegDop1", u"PnlRegDop2", u"PnlRegDop3"})
            m_extraOutput->addItem(m_texts.text(key));
        // activated fires only on a user's choice, not on setCurrentIndex, so refresh setting the
        // box never starts a write.
        connect(m_extraOutput, &QComboBox::activated, this, &ParameterPageView::chooseExtraOutput);
        side->addWidget(m_extraOutput);
    }
    if (page == ParameterPage::Inputs) {
        side->addWidget(new QLabel(m_texts.text(u"PnlInArcField"), this));
        m_archive = new QPushButton(this);
        m_archive->setObjectName(QStringLiteral("ArchivePeriod"));
        connect(m_archive, &QPushButton::clicked, this, &ParameterPageView::editArchivePeriod);
        side->addWidget(m_archive);
    }
    if (page == ParameterPage::Alarm) {
        m_outputs = new QLabel(this);
        m_outputs->setObjectName(QStringLiteral("AlarmOutputs"));
        side->addWidget(m_outputs);
    }
    if (page == ParameterPage::Timers) {
        m_watch = new QCheckBox(m_texts.text(u"PnlTmWatch"), this);
        m_watch->setObjectName(QStringLiteral("TimerWatch"));
        // While the box is checked, the timer fires every 5 s and each tick rereads the device
        // unless a job is running.
        m_watchTimer = new QTimer(this);
        m_watchTimer->setInterval(5000);
        connect(m_watchTimer, &QTimer::timeout, this, &ParameterPageView::watchTick);
        connect(m_watch, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                m_watchTimer->start();
            else
                m_watchTimer->stop();
        });
        side->addWidget(m_watch);
    }
    side->addWidget(m_info);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_table, 3);
    layout->addLayout(side, 1);
}

void ParameterPageView::enter(const core::DeviceRecord& device)
{
    // Raising the generation makes run() drop the callbacks of jobs started for the previous
    // device.
    ++m_generation;
    m_editor.emplace(m_page, device, m_texts);
    // A page closed for this device gets an empty table and the editor's note, and no read is
    // started.
    if (m_editor->closed()) {
        m_table->setRowCount(0);
        m_info->setText(core::withLineFeeds(m_editor->closedNote()));
        emit commandsChanged();
        return;
    }
    m_info->setText(core::withLineFeeds(m_texts.text(u"PnlProfLiveInfo")));
    read();
    // Shows the editor's rows now; the read's callback shows them again once the device values
    // arrive.
    refresh();
    emit commandsChanged();
}

void ParameterPageView::read()
{
    // Shared so the callback can still read the job's result after the job ends.
    auto job = std::make_shared<ParameterRead>(m_page, m_editor->device());
    run(ParameterRead::makeJob(job), [this, job] {
        m_editor->showDevice(job->result().values);
        refresh();
        if (m_table->rowCount() > 0)
            m_table->selectRow(0);
        emit commandsChanged();
    });
}

void ParameterPageView::run(std::shared_ptr<comm::BusJob> job, std::function<void()> done)
{
    // m_pending counts jobs handed on whose callback has not yet run; it drops before done() so
    // done() sees the job as over.
    ++m_pending;
    // A job of a device no longer shown (another device entered meanwhile) changes nothing.
    m_runJob(std::move(job), [this, done = std::move(done), generation = m_generation] {
        --m_pending;
        if (generation == m_generation)
            done();
        // Emitted even for a stale job, since the pending count, and so what may be done, has
        // changed.
        emit commandsChanged();
    });
}

void ParameterPageView::setWatching(bool on)
{
    // Only the timers page has the box; elsewhere this does nothing.
    if (m_watch)
        m_watch->setChecked(on);
}

bool ParameterPageView::watching() const
{
    // False on every page but timers, where no timer exists.
    return m_watchTimer && m_watchTimer->isActive();
}

void ParameterPageView::watchTick()
{
    // Flips on every tick; rowIcon reads it at the next refresh to choose between the two
    // countdown icons.
    m_blink = !m_blink;
    // A tick during a job starts no read, so reads never pile up behind a slow device.
    if (!busy() && m_editor && !m_editor->closed())
        read();
}

void ParameterPageView::refresh()
{
    // Nothing to show before the first enter().
    if (!m_editor)
        return;
    // Items are rebuilt on every refresh; setItem takes each new item and deletes the one it
    // replaces.
    const int rows = m_editor->closed() ? 0 : m_editor->rowCount();
    const int columns = m_table->columnCount();
    m_table->setRowCount(rows);
    QFont font = m_table->font();
    // Bold marks Live mode, where each edit goes straight to the device; bold() reads this back
    // from cell (0,0).
    font.setBold(m_editor->mode() == ParameterEditor::Mode::Live);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto* item = new QTableWidgetItem(m_editor->cellText(row, column));
            item->setFont(font);
            if (column == 0)
                item->setIcon(rowIcon(row));
            m_table->setItem(row, column, item);
        }
    }
    // The first device-wide value is the extra-output role on the regulation page and the archive
    // period on the inputs page; an empty list counts as unknown.
    const std::vector<int>& device = m_editor->values().device;
    if (m_extraOutput) {
        const int role = device.empty() ? kUnknownValue : device.front();
        // The box has four items, so any role outside 0 to 3 clears the choice (index -1).
        m_extraOutput->setCurrentIndex(role >= 0 && role < m_extraOutput->count() ? role : -1);
    }
    if (m_archive) {
        const int period = device.empty() ? kUnknownValue : device.front();
        m_archive->setText(period == kUnknownValue ? QStringLiteral("?") : QString::number(period));
    }
    if (m_outputs)
        m_outputs->setText(core::withLineFeeds(m_editor->alarmOutputs()));
}

QIcon ParameterPageView::rowIcon(int row) const
{
    using core::ui::Icons;
    // A running countdown blinks: two icons in turn, one a watch tick.
    if (m_editor->countingDown(row))
        return m_blink ? Icons::clock() : Icons::start();
    // A row's type is its value in column 0.
    const int type = m_editor->values().at(row, 0);
    switch (m_page) {
    case ParameterPage::Regulation:
        // Regulation rows get no type icon; every row shows the program icon when the device is a
        // program regulator, and none otherwise.
        return m_editor->device().Regtype == core::DeviceRecord::kProgramRegulator
                   ? Icons::icon(Icons::Program)
                   : QIcon();
    case ParameterPage::Alarm:
        // The list index is the type: alarm type 3 gives "alarm-below-sp", and type 0 has no
        // picture here or on the timers page; input types 2 and 3 share one picture.
        return typeIcon(type, {QString(), QStringLiteral("alarm-above-sp"),
                               QStringLiteral("alarm-above"), QStringLiteral("alarm-below-sp"),
                               QStringLiteral("alarm-below"), QStringLiteral("alarm-band")});
    case ParameterPage::Timers:
        return typeIcon(type,
                        {QString(), QStringLiteral("timer-manual"), QStringLiteral("timer-auto")});
    case ParameterPage::Inputs:
        return typeIcon(type, {QStringLiteral("input-thermocouple"), QStringLiteral("input-rtd"),
                               QStringLiteral("input-other"), QStringLiteral("input-other")});
    }
    return {};
}

QIcon ParameterPageView::typeIcon(int type, const QStringList& names)
{
    // A type the device did not give, or one beyond the list, has no picture.
    if (type < 0 || type >= names.size() || names.at(type).isEmpty())
        return {};
    return core::ui::Icons::named(names.at(type));
}

void ParameterPageView::clickCell(int row, int column)
{
    // Clicks are ignored while a job runs, before enter(), and on a closed page.
    if (busy() || !m_editor || m_editor->closed())
        return;
    const CellAction action = m_editor->click(row, column);
    // The editor's message goes to the side label, except for NotSupported, which is shown as a
    // warning box instead.
    if (!action.message.isEmpty() && action.kind != CellAction::Kind::NotSupported)
        m_info->setText(core::withLineFeeds(action.message));
    switch (action.kind) {
    case CellAction::Kind::None:
    case CellAction::Kind::Note:
        return;
    case CellAction::Kind::NotSupported:
        inform(action.message, true);
        return;
    case CellAction::Kind::Toggle:
        apply(m_editor->toggle(row, column));
        return;
    case CellAction::Kind::Menu: {
        // One checkable entry per choice, the current one checked; the menu deletes itself when it
        // closes, and each entry carries its row, column and index to chooseItem.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (int index = 0; index < action.items.size(); ++index) {
            QAction* item = menu->addAction(action.items[index]);
            item->setCheckable(true);
            item->setChecked(index == action.current);
            connect(item, &QAction::triggered, this,
                    [this, row, column, index] { chooseItem(row, column, index); });
        }
        menu->popup(QCursor::pos());
        return;
    }
    case CellAction::Kind::Input:
        break;
    }
    // Only Input reaches here; cancelling the question leaves everything as it was.
    const auto typed =
        m_asker.askText(this, action.caption, core::withLineFeeds(action.prompt), action.preset);
    if (!typed)
        return;
    const ParameterColumn& definition = m_editor->table().columns.at(std::size_t(column));
    CellEdit edit = m_editor->type(row, column, *typed);
    if (definition.editor == CellEditor::AlarmPair && !edit.refused()) {
        // Al first, then h: each its own write.
        apply(edit);
        // If this second question is cancelled, the first value has already been applied and
        // stays.
        const auto hysteresis = m_asker.askText(
            this, action.caption, core::withLineFeeds(m_texts.text(definition.prompt2)), QString());
        if (!hysteresis)
            return;
        edit = m_editor->type(row, column, *hysteresis, 1);
    }
    // Applies the single value, or the second value of an alarm pair.
    apply(edit);
}

void ParameterPageView::chooseItem(int row, int column, int index)
{
    // The popup menu does not block, so a job may have started while it was open.
    if (busy() || !m_editor)
        return;
    apply(m_editor->choose(row, column, index));
}

void ParameterPageView::chooseExtraOutput(int index)
{
    if (busy() || !m_editor)
        return;
    const ParameterSlot& slot = m_editor->table().deviceSlots.front();
    // A device without the first device-wide register gets a note and a cleared box, and nothing
    // is written.
    if (!m_editor->device().registers.has(*slot.entry)) {
        m_info->setText(core::withLineFeeds(m_texts.text(u"PnlRegDopNo")));
        m_extraOutput->setCurrentIndex(-1);
        return;
    }
    // Written at once, in either mode.
    const CellEdit edit = m_editor->chooseDevice(0, index);
    // Unlike apply(), this always starts a write job, even in Profile mode.
    auto write =
        std::make_shared<ParameterWrite>(m_editor->device(), m_editor->livePlan(edit), false);
    run(ParameterWrite::makeJob(write), [this, write, edit] {
        m_info->setText(core::withLineFeeds(m_editor->written(edit, write->result())));
        refresh();
    });
}

void ParameterPageView::editArchivePeriod()
{
    if (busy() || !m_editor)
        return;
    const ParameterSlot& slot = m_editor->table().deviceSlots.front();
    // Without the register only a note is shown and no question is asked.
    if (!m_editor->device().registers.has(*slot.entry)) {
        m_info->setText(core::withLineFeeds(m_texts.text(u"PnlInArcNo")));
        return;
    }
    // The current button text, possibly "?", is offered as the preset; the typed value then
    // follows the mode through apply().
    const auto typed = m_asker.askText(this, m_editor->device().Name,
                                       m_texts.text(u"PnlInArcPrompt"), m_archive->text());
    if (typed)
        apply(m_editor->typeDevice(0, *typed));
}

void ParameterPageView::apply(const CellEdit& edit)
{
    // A refused edit shows its error and neither keeps nor writes anything.
    if (edit.refused()) {
        inform(edit.error, true);
        return;
    }
    // In Profile mode the edit is kept in the editor's profile and no job is started.
    if (m_editor->mode() == ParameterEditor::Mode::Profile) {
        m_info->setText(core::withLineFeeds(m_editor->keep(edit)));
        refresh();
        return;
    }
    // In Live mode the edit becomes a one-edit write; its result text and a refresh follow when
    // the job ends.
    auto write =
        std::make_shared<ParameterWrite>(m_editor->device(), m_editor->livePlan(edit), false);
    run(ParameterWrite::makeJob(write), [this, write, edit] {
        m_info->setText(core::withLineFeeds(m_editor->written(edit, write->result())));
        refresh();
    });
}

void ParameterPageView::openFile(const QString& folder)
{
    // No file question is asked before the first enter().
    if (!m_editor)
        return;
    const ParameterPageTable& table = m_editor->table();
    const core::ui::FileQuestion question{m_texts.text(table.openTitle), folder, QString(),
                                          qtFilter(m_texts.text(table.openFilter)),
                                          QStringLiteral("ini")};
    const std::optional<QString> path = m_files.openFile(this, question);
    if (!path)
        return;
    const core::IniFileRead read = core::IniDocument::read(*path);
    const QString name = QFileInfo(*path).fileName();
    // An unreadable ini file and a profile the editor refuses both end in the same warning naming
    // the file.
    const std::optional<QString> opened =
        read.document ? m_editor->openProfile(*read.document, name) : std::nullopt;
    if (!opened) {
        inform(m_texts.text(u"PnlProfFile") + name + m_texts.text(table.noProfile) +
                   m_texts.text(u"PnlProfChoose"),
               true);
        return;
    }
    m_info->setText(core::withLineFeeds(*opened));
    refresh();
    // Lets the window update its commands after a profile is loaded.
    emit commandsChanged();
}

void ParameterPageView::saveFile(const QString& folder)
{
    if (!m_editor)
        return;
    const ParameterPageTable& table = m_editor->table();
    const core::ui::FileQuestion question{
        m_texts.text(table.saveTitle), folder,
        ParameterProfile::proposedName(table, m_editor->device().Name),
        qtFilter(m_texts.text(table.saveFilter)), QStringLiteral("ini")};
    // The proposed file name comes from the page's table and the device name.
    const std::optional<QString> path = askPanelSaveFile(m_files, m_asker, this, question, m_texts);
    if (!path)
        return;
    const core::FileResult written = m_editor->profile().write(*path);
    // A failed write shows the file name and its error as a warning.
    if (!written.ok)
        inform(written.fileName + QStringLiteral(": ") + written.error, true);
}

void ParameterPageView::writeProfile(const QString& deviceText)
{
    // Only in Profile mode, with the page open and no job running.
    if (!canWrite())
        return;
    const ParameterWriteReport report(m_editor->table(), m_texts);
    // Any answer but Yes stops before anything is written.
    if (m_asker.ask(this, m_texts.text(u"PnlProfCaption"), report.question(deviceText),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) != QMessageBox::Yes)
        return;
    const ParameterWritePlan plan = m_editor->profilePlan();
    auto write = std::make_shared<ParameterWrite>(m_editor->device(), plan, false);
    m_info->setText(report.progress(0, 0, m_editor->device().Name));
    // The label follows the write: the channel and a dot per register written.
    auto* progress = new QTimer(this);
    // Every 100 ms the label shows the write's current channel and its dots; a negative channel
    // shows as 0, and the timer deletes itself once the write has finished.
    connect(progress, &QTimer::timeout, this, [this, write, report, progress] {
        if (write->finished())
            progress->deleteLater();
        m_info->setText(
            report.progress(std::max(write->channel(), 0), write->dots(), m_editor->device().Name));
    });
    progress->start(100);
    run(ParameterWrite::makeJob(write), [this, write, plan, report, progress] {
        // Also deleted here in case the job ended before a tick saw it finished.
        progress->deleteLater();
        const ParameterWriteResult& result = write->result();
        m_info->setText(
            report.progress(std::max(write->channel(), 0), write->dots(), m_editor->device().Name));
        const QString message = report.message(result, plan.channelCount);
        // Shown as a warning unless the message is the success text.
        inform(message, message != m_texts.text(u"PnlProfSuccess"));
    });
}

bool ParameterPageView::canOpen() const
{
    return m_editor.has_value() && !m_editor->closed() && !busy();
}

bool ParameterPageView::canWrite() const
{
    // In Live mode edits are written one by one, so there is no profile to send.
    return canOpen() && m_editor->mode() == ParameterEditor::Mode::Profile;
}

QString ParameterPageView::hint(int command) const
{
    // Command 0 is open, 1 save and 2 write, following the columns of kHints.
    return m_texts.text(kHints.at(std::size_t(m_page)).at(std::size_t(command)));
}

QString ParameterPageView::cellText(int row, int column) const
{
    const QTableWidgetItem* item = m_table->item(row, column);
    return item ? item->text() : QString();
}

int ParameterPageView::rowCount() const
{
    return m_table->rowCount();
}

QString ParameterPageView::infoText() const
{
    return m_info->text();
}

bool ParameterPageView::bold() const
{
    const QTableWidgetItem* item = m_table->item(0, 0);
    // False for an empty table, as well as for a table shown outside Live mode.
    return item && item->font().bold();
}

QString ParameterPageView::deviceBoxText() const
{
    // The text of whichever side control this page has; the timers page has none and gives an
    // empty string.
    if (m_extraOutput)
        return m_extraOutput->currentText();
    if (m_archive)
        return m_archive->text();
    return m_outputs ? m_outputs->text() : QString();
}

void ParameterPageView::inform(const QString& text, bool warning)
{
    // The title key and the box's icon both follow the warning flag.
    m_asker.inform(this, m_texts.text(warning ? u"Warning" : u"Information"),
                   core::withLineFeeds(text),
                   warning ? QMessageBox::Warning : QMessageBox::Information);
}

} // namespace vostrand::panel::ui
