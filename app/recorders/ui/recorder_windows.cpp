/*
 * Keeps the recorder windows of a multiple-document area and drives their data. Each published
 * snapshot goes through feed(), which tracks polling, the program lock and data-file changes, and
 * hands each new pass to the live windows that are not dormant. A fill runs in three steps: fill()
 * opens an entry in m_fills, fillReady() starts a FillRunner once the record lines are there, and
 * fillFinished() moves the result into the model and replays the passes held meanwhile. endFill()
 * closes the entry, and while it exists the window counts as filling and keeps its incoming passes
 * aside. Activation handles economy mode and fitting, and tile(), cascade() and arrange() place
 * the sub-windows.
 */
#include "recorders/ui/recorder_windows.h"

#include "core/date_time.h"
#include "core/lang.h"
#include "core/ui/message_asker.h"
#include "recorders/live_feed.h"
#include "recorders/new_recorder_choice.h"
#include "recorders/recorder_list_rules.h"
#include "recorders/recorder_station.h"
#include "recorders/series_factory.h"
#include "recorders/time_navigation.h"
#include "recorders/ui/fill_runner.h"
#include "recorders/ui/new_recorder_dialog.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/value_navigation.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>
#include <QTimer>

namespace vostrand::recorders::ui {

namespace {

// Record lines keep whole seconds: a pass belongs to the lines when its second is there.
qint64 secondOf(double day)
{
    // The small bias keeps floating error from dropping a second: a time whose product is
    // 43199.99999 becomes 43200.00009 and floors to 43200, not 43199.
    return static_cast<qint64>(std::floor(day * 86400.0 + 1e-4));
}

} // namespace

// A fill in progress for one window, and the passes that came meanwhile.
struct RecorderWindows::Fill
{
    // Null from fill() until fillReady() has the lines. The cancel handler in add() and
    // fillFinished() both do nothing while it is null.
    std::unique_ptr<FillRunner> runner;
    struct HeldPass
    {
        // Day-based time of the pass, compared with the fill's last line through secondOf().
        double time;
        // The pass's values for the window's rows, taken when the pass arrived, so later row
        // changes do not alter them.
        std::vector<float> values;
    };
    // Cleared by rollover(), because passes of the old file must not land in the new, empty one.
    std::vector<HeldPass> held;
    // Started in fill(), so the elapsed time a file view reports also includes the wait for the
    // lines.
    QElapsedTimer started;
};

RecorderWindows::RecorderWindows(QMdiArea& area, const core::Lang& lang,
                                 core::ui::MessageAsker& asker, RecorderStation& station,
                                 core::RegionalFormat regional, QObject* parent)
    : QObject(parent)
    , m_area(area)
    , m_areaAlive(&area)
    , m_asker(asker)
    , m_station(station)
{
    m_environment.lang = &lang;
    m_environment.asker = &asker;
    m_environment.regional = std::move(regional);
    // Activation drives economy mode, the wake-up of dormant windows and fitting on activation.
    connect(&m_area, &QMdiArea::subWindowActivated, this, &RecorderWindows::activated);
}

RecorderWindows::~RecorderWindows()
{
    // The windows read this object's environment: they go with it (unless the area took them
    // already).
    m_fills.clear();
    // With the area gone its sub-windows, these windows among them, went with it, so there is
    // nothing left to delete.
    if (!m_areaAlive)
        return;
    for (RecorderWindow* window : windows()) {
        window->closeWithoutAsking();
        delete window;
    }
}

void RecorderWindows::setStatusSink(std::function<void(core::StatusKind, const QString&)> sink)
{
    m_environment.showStatus = std::move(sink);
}

std::vector<RecorderWindow*> RecorderWindows::windows() const
{
    // Other sub-windows of the area are skipped by the cast, so every command here acts only on
    // recorder windows, in the area's list order.
    std::vector<RecorderWindow*> found;
    for (QMdiSubWindow* sub : m_area.subWindowList()) {
        if (auto* window = qobject_cast<RecorderWindow*>(sub))
            found.push_back(window);
    }
    return found;
}

QString RecorderWindows::dataFile() const
{
    // m_dataFile is only set while polling with a named file. Before that the last snapshot's file
    // is reported, and the result is empty when neither exists.
    if (!m_dataFile.isEmpty() || !m_snapshot)
        return m_dataFile;
    return m_snapshot->dataFile;
}

std::vector<int> RecorderWindows::liveNumbers() const
{
    std::vector<int> numbers;
    for (RecorderWindow* window : windows()) {
        if (window->isLive())
            numbers.push_back(window->number());
    }
    return numbers;
}

RecorderWindow* RecorderWindows::activeWindow() const
{
    return qobject_cast<RecorderWindow*>(m_area.activeSubWindow());
}

void RecorderWindows::feed(const acquisition::SnapshotPtr& snapshot)
{
    if (!snapshot)
        return;
    // Kept even when not polling, so the new-recorder dialog always lists the latest sensor table.
    m_snapshot = snapshot;
    // Settings are replaced before anything reads them: the lock comparison, the refill and the
    // gap minutes below all see this snapshot's values.
    m_environment.settings = RecorderSettings::from(snapshot->settings);
    if (m_environment.settings.settingsLocked != m_locked) {
        m_locked = m_environment.settings.settingsLocked;
        for (RecorderWindow* window : windows())
            window->applyProgramLock();
    }
    // Only a change in polling state emits a signal. Starting again also refills the live
    // recorders with the lines the run loaded.
    const bool polling = snapshot->state != acquisition::PollingState::Stopped;
    if (polling != m_polling) {
        m_polling = polling;
        if (polling) {
            emit pollingStarted();
            refillLiveRecorders();
        } else
            emit pollingStopped();
    }
    // A stopped station feeds no points and leaves the data file unchanged.
    if (!polling)
        return;
    if (!snapshot->dataFile.isEmpty()) {
        // The rollover runs before m_dataFile changes, so its hooks still see the old file through
        // dataFile().
        if (!m_dataFile.isEmpty() && snapshot->dataFile != m_dataFile)
            rollover();
        m_dataFile = snapshot->dataFile;
    }
    // The same pass counter arrives again with edits and other snapshots. m_lastPass starts at -1,
    // so the first real pass is never mistaken for a repeat.
    if (snapshot->passCounter == m_lastPass || !snapshot->passTime.isValid())
        return;
    m_lastPass = snapshot->passCounter;
    // A snapshot without a usable pass leaves m_lastPass advanced, so the same counter is not
    // tried twice.
    const std::optional<LivePass> pass = LivePass::of(*snapshot);
    if (!pass)
        return;
    for (RecorderWindow* window : windows()) {
        // Dormant economy windows get nothing; they refill from the lines when they are activated
        // again.
        if (window->isLive() && !window->isDormant())
            feedWindow(window, *pass);
    }
}

void RecorderWindows::refillLiveRecorders()
{
    // The run has loaded the earlier lines of its file: recorders opened before it (a restart
    // restores them before polling) take them, as "добавлять предыдущие" says.
    if (!m_environment.settings.loadPreviousLines)
        return;
    // fill() replaces any fill already running for a window, so a window still filling starts over
    // with the newly loaded lines.
    for (RecorderWindow* window : windows()) {
        if (window->isLive() && !window->isDormant())
            fill(window);
    }
}

void RecorderWindows::feedWindow(RecorderWindow* window, const LivePass& pass)
{
    RecorderModel& model = window->model();
    const auto filling = m_fills.find(window);
    if (filling != m_fills.end()) {
        // The fill's lines may not hold this pass: keep it for when the fill lands.
        const LiveFeed::Change change = LiveFeed::updateRows(model, pass);
        filling->second->held.push_back({pass.time, LiveFeed::valuesOf(model, pass)});
        window->fed(change);
        return;
    }
    // With no fill open the pass is applied in full. The gap setting decides whether a long pause
    // breaks the curve.
    window->fed(LiveFeed::apply(model, pass, m_environment.settings.gapMinutes));
}

void RecorderWindows::rollover()
{
    // Each window writes its companion first; then the live recorders start the new file
    // empty (their series stay).
    const std::vector<RecorderWindow*> all = windows();
    // The hook sees every window, file views too, while the live points are still there.
    if (m_beforeRollover) {
        for (RecorderWindow* window : all)
            m_beforeRollover(*window);
    }
    for (RecorderWindow* window : all) {
        if (!window->isLive())
            continue;
        // Only live recorders start over; file views keep the points of their own lines.
        window->model().clearPoints();
        if (auto filling = m_fills.find(window); filling != m_fills.end())
            filling->second->held.clear();
        window->pointsReplaced();
    }
}

RecorderWindow* RecorderWindows::newLiveRecorder(QWidget* dialogParent)
{
    // Before the first snapshot the dialog gets an empty sensor table and lists nothing.
    const core::SensorTable sensors = m_snapshot ? m_snapshot->sensors : core::SensorTable();
    NewRecorderDialog dialog(NewRecorderChoice::fromSensors(sensors), m_environment,
                             dialogParent ? dialogParent : m_area.window());
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    const NewRecorderDialog::Result result = dialog.result();
    // An accepted dialog with no rows chosen opens nothing, the same as a cancel.
    if (result.rows.empty())
        return nullptr;
    return openLiveRecorder(result.rows, result.title, result.autoActive);
}

RecorderWindow* RecorderWindows::openLiveRecorderOfActiveSensors(int minutes)
{
    if (!m_snapshot)
        return nullptr;
    NewRecorderChoice choice = NewRecorderChoice::fromSensors(m_snapshot->sensors);
    // Every line of the choice is checked with no spread, so each sensor gets exactly the rows the
    // choice makes by default.
    for (int line = 0; line < choice.lineCount(); ++line)
        choice.setChecked(line, true, NewRecorderChoice::Spread::None);
    std::vector<RecorderRow> rows = choice.rows();
    if (rows.empty())
        return nullptr;
    RecorderWindow* window = openLiveRecorder(std::move(rows));
    // Now at one third of the width, as for any new recorder.
    const double width = std::max(minutes, 1) / 1440.0;
    const double now = core::DateTime::now();
    window->model().view().timeAxis = {now - width / 3.0, now + 2.0 * width / 3.0};
    // The time axis is set after openLiveRecorder() has already shown the window, so the window
    // must be told that its view changed.
    window->viewChanged();
    return window;
}

RecorderWindow* RecorderWindows::openLiveRecorder(std::vector<RecorderRow> rows,
                                                  const QString& title, bool autoActive)
{
    const RecorderSettings& settings = m_environment.settings;
    // Numbers come only from the live windows; file views take no part in the numbering.
    const int number = RecorderNumbering::next(liveNumbers());
    auto model = std::make_unique<RecorderModel>(number);
    const QString defaultTitle = m_environment.text(u"Plotter");
    RecorderView& view = model->view();
    view.caption =
        NewRecorderChoice::caption(title.isEmpty() ? defaultTitle : title, defaultTitle, number);
    view.chartColour = settings.windowColour;
    view.gridColour = settings.gridColour;
    view.leftAxisTitle = settings.leftAxisTitle;
    view.rightAxisTitle = settings.rightAxisTitle;
    view.leftAxis = ValueNavigation::initialLeft();
    view.timeAxis = TimeNavigation::initial(core::DateTime::now(), settings.timeAxisHours);
    view.options.set(WindowOption::ShowCurrentValues, true);
    // Economy mode: the window keeps points only while it is active (see activated()).
    view.options.set(WindowOption::Economy, autoActive);
    view.options.set(WindowOption::MinorGrid, settings.minorGrid);
    view.placement = ListPlacement::forSeries(static_cast<int>(rows.size()));
    // Only the first live recorder shows the time panel; later ones open without it.
    view.timePanelShown = number <= 1;
    // Live recorders pass false for per-device colours, whereas file views pass the setting.
    const std::vector<SeriesStyle> styles = SeriesFactory::forRows(rows, false, false, settings);
    model->setRows(std::move(rows), styles);
    RecorderWindow* window = add(std::move(model));
    // The left axis starts at 0..100; the first points show where the curves really are.
    window->fitValuesWhenDataShows();
    // Filled before the layout is rearranged, so the window already counts among the arranged
    // ones.
    fill(window);
    arrange();
    return window;
}

RecorderWindow* RecorderWindows::add(std::unique_ptr<RecorderModel> model)
{
    auto* window = new RecorderWindow(std::move(model), m_environment);
    // The default size applies before addSubWindow(). A stored frame, if any, is applied after
    // show() by applyFrame().
    window->resize(760, 500);
    m_area.addSubWindow(window);
    connect(window, &RecorderWindow::fillCancelRequested, this, [this, window] {
        // A fill still waiting for its lines has no runner, so a cancel at that stage is ignored.
        if (auto found = m_fills.find(window); found != m_fills.end() && found->second->runner) {
            found->second->runner.reset(); // stops and joins the fill
            endFill(window);
            if (!window->isLive())
                window->closeWithoutAsking(); // a half-read file shows nothing worth keeping
        }
    });
    connect(window, &RecorderWindow::renamed, this,
            [this](const QString& address, const QString& name) {
                // A rename in any window renames the sensor at the station, so the new name
                // reaches every other window through later snapshots.
                m_station.renameSensor(address, name);
            });
    connect(window, &RecorderWindow::closingConfirmed, this, [this](int number) {
        if (m_onForget)
            m_onForget(number);
    });
    connect(window, &RecorderWindow::windowClosed, this, &RecorderWindows::closed);
    window->show();
    window->applyFrame();
    window->applyPlacement();
    // The count already includes the new window, since it is in the area by now.
    emit windowCountChanged(count());
    return window;
}

void RecorderWindows::fill(RecorderWindow* window)
{
    // Replaces any earlier fill of this window. The old entry's runner is destroyed with it, and
    // its held passes are dropped.
    auto& made = m_fills[window];
    made = std::make_unique<Fill>();
    made->started.start();
    if (!window->isLive()) {
        // The model hands its lines over, so they are let go once the fill's points hold them. A
        // model without lines fills from an empty list.
        std::shared_ptr<const DataLines> lines = window->model().takeOwnLines();
        fillReady(window, lines ? std::move(lines) : std::make_shared<const DataLines>());
        return;
    }
    if (!m_environment.settings.loadPreviousLines) {
        // "добавлять предыдущие" off: the recorder starts empty.
        fillReady(window, std::make_shared<const DataLines>());
        return;
    }
    // The lines come later: the window, or all of this, may be gone by then.
    const QPointer<RecorderWindows> self(this);
    const QPointer<RecorderWindow> guard(window);
    // The station answers later. Until then the entry exists without a runner, so isFilling() is
    // already true and feedWindow() holds the passes.
    m_station.readDataLines([self, guard](std::shared_ptr<const DataLines> lines) {
        if (self && guard)
            self->fillReady(guard.data(), std::move(lines));
    });
}

RecorderWindow* RecorderWindows::openRecorder(std::unique_ptr<RecorderModel> model)
{
    // addWindow() returns null for a null model, and then nothing is filled.
    RecorderWindow* window = addWindow(std::move(model));
    if (window)
        fill(window);
    return window;
}

RecorderWindow* RecorderWindows::addWindow(std::unique_ptr<RecorderModel> model)
{
    if (!model)
        return nullptr;
    // Read before the model is moved away: only windows without a stored frame join the current
    // arrangement.
    const bool placed = model->view().frame.has_value();
    RecorderWindow* window = add(std::move(model));
    if (!placed)
        arrange();
    return window;
}

void RecorderWindows::startFill(RecorderWindow* window)
{
    if (window)
        fill(window);
}

bool RecorderWindows::isFilling(const RecorderWindow* window) const
{
    // An entry counts from fill() onwards, including the wait for the lines, and ends at endFill()
    // or when the entry is erased.
    return m_fills.find(const_cast<RecorderWindow*>(window)) != m_fills.end();
}

std::unique_ptr<RecorderModel> RecorderWindows::fileViewModel(const QString& caption) const
{
    const RecorderSettings& settings = m_environment.settings;
    // File views get number 0 rather than one from the live numbering.
    auto model = std::make_unique<RecorderModel>(0);
    RecorderView& view = model->view();
    view.caption = caption;
    view.chartColour = settings.windowColour;
    view.gridColour = settings.gridColour;
    view.leftAxisTitle = settings.leftAxisTitle;
    view.rightAxisTitle = settings.rightAxisTitle;
    view.options.set(WindowOption::MinorGrid, settings.minorGrid);
    // Starts with the list on the right but not stored, so fileViewFilled() can still move it by
    // the number of series.
    view.placement = ListPlacement{true, ListPlacement::kRightWidth};
    view.timeAxis = TimeNavigation::initial(core::DateTime::now(), settings.timeAxisHours);
    return model;
}

RecorderWindow* RecorderWindows::openFileView(std::vector<RecorderRow> rows, DataLines lines,
                                              const QString& caption, LinesSource source)
{
    // Wraps the lines so both overloads build the same model.
    return openFileView(std::move(rows), std::make_shared<const DataLines>(std::move(lines)),
                        caption, source);
}

RecorderWindow* RecorderWindows::openFileView(std::vector<RecorderRow> rows,
                                              std::shared_ptr<const DataLines> lines,
                                              const QString& caption, LinesSource source)
{
    const RecorderSettings& settings = m_environment.settings;
    std::unique_ptr<RecorderModel> model = fileViewModel(caption);
    const std::vector<SeriesStyle> styles =
        SeriesFactory::forRows(rows, false, settings.coloursPerDevice, settings);
    model->setRows(std::move(rows), styles);
    model->setOwnLines(std::move(lines), source);
    return openRecorder(std::move(model));
}

void RecorderWindows::fillReady(RecorderWindow* window, std::shared_ptr<const DataLines> lines)
{
    const auto found = m_fills.find(window);
    // The entry may be gone by now, after a cancel, a close, an economy switch or a newer fill();
    // then the lines are ignored.
    if (found == m_fills.end())
        return;
    FillRequest request;
    // Targets come from the rows as they are when the lines arrive, not when fill() was called.
    request.rows = RecorderFill::targetsOf(window->model().rows());
    request.regional = m_environment.regional;
    request.gapMinutes = m_environment.settings.gapMinutes;
    request.fileView = !window->isLive();
    const LinesSource source = window->model().linesSource();
    request.source = source;
    auto runner = std::make_unique<FillRunner>(
        std::make_unique<RecorderFill>(std::move(request), std::move(lines)),
        [this, window, source](const RecorderFill::GapQuestion&) {
            return askGap(window, source);
        });
    // The window is the receiver context, so progress stops reaching it once it is destroyed.
    connect(runner.get(), &FillRunner::progress, window,
            [window](qint64 done, qint64 total, qint64 line) {
                window->showProgress(done, total, line);
            });
    connect(runner.get(), &FillRunner::finished, this, [this, window] { fillFinished(window); });
    connect(runner.get(), &FillRunner::cancelled, this, [this, window] { endFill(window); });
    FillRunner* started = runner.get();
    // Stored in the entry before start(), so finished and cancelled find their runner through
    // m_fills.
    found->second->runner = std::move(runner);
    started->start();
}

void RecorderWindows::fillFinished(RecorderWindow* window)
{
    const auto found = m_fills.find(window);
    // Ignores a finish from a fill whose entry was replaced, erased or cancelled meanwhile.
    if (found == m_fills.end() || !found->second->runner)
        return;
    RecorderModel& model = window->model();
    FillResult result = found->second->runner->takeResult();
    const bool hadLines = !result.store.isEmpty();
    // Example: lines ending at 12:00:00 give lastSecond 43200, so a held pass at 12:00:00.4 is
    // skipped and one at 12:00:01 is added.
    const qint64 lastSecond = hadLines ? secondOf(result.store.times().back()) : -1;
    model.takeFill(std::move(result));
    // Passes that came during the fill and that its lines did not hold yet.
    for (const Fill::HeldPass& pass : found->second->held) {
        if (!hadLines || secondOf(pass.time) > lastSecond)
            LiveFeed::addPoints(model, pass.time, pass.values, m_environment.settings.gapMinutes);
    }
    // Read before endFill(), which erases the Fill that holds the timer.
    const qint64 elapsedMs = found->second->started.elapsed();
    // The entry must be gone before labels attach and the window redraws, so that isFilling() is
    // already false for them and for the filled() signal.
    endFill(window);
    model.attachPendingLabels();
    if (!window->isLive())
        fileViewFilled(window, elapsedMs);
    else if (model.view().options.test(WindowOption::FitOnActivation))
        window->fitAll(); // option 2 on show: time first, then the values
    window->pointsReplaced();
    emit filled(window);
}

void RecorderWindows::fileViewFilled(RecorderWindow* window, qint64 elapsedMs)
{
    RecorderModel& model = window->model();
    // A stored placement holds; else fewer than 5 series put the list at the bottom.
    if (!model.view().placement.stored)
        model.view().placement =
            ListPlacement::forSeries(model.rowCount(), ListPlacement::kFileViewThreshold);
    window->applyPlacement();
    if (model.view().fitWhenFilled)
        window->fitAll();
    // Example: 1234 ms becomes "1.2", and the regional separator replaces the point, e.g. "1,2",
    // before the unit is appended.
    m_environment.status(
        core::StatusKind::RecordCount,
        QString::number(static_cast<double>(elapsedMs) / 1000.0, 'f', 1)
                .replace(QLatin1Char('.'), m_environment.regional.decimalSeparator()) +
            QStringLiteral(" c"));
}

void RecorderWindows::endFill(RecorderWindow* window)
{
    // Clears the progress display even when there is no entry, so a cancel always leaves a clean
    // window.
    window->showProgress(0, 0, 0);
    const auto found = m_fills.find(window);
    if (found == m_fills.end())
        return;
    // The runner may be the sender of this call: let it go once the call returns.
    if (found->second->runner)
        found->second->runner.release()->deleteLater();
    m_fills.erase(found);
}

bool RecorderWindows::askGap(RecorderWindow* window, LinesSource source)
{
    // Only the database source gets the database wording; any other source is asked about as a
    // file.
    const bool database = source == LinesSource::Database;
    const auto answer = m_asker.ask(window,
                                    (database ? m_environment.text(u"GapQuestion.Database")
                                              : m_environment.text(u"GapQuestion.File")),
                                    (database ? m_environment.text(u"GapQuestion.DatabaseText")
                                              : m_environment.text(u"GapQuestion.FileText")),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning);
    // Only a Yes continues; No and any other answer, such as closing the box, count as a refusal.
    return answer == QMessageBox::Yes;
}

void RecorderWindows::activated(QMdiSubWindow* sub)
{
    auto* active = qobject_cast<RecorderWindow*>(sub);
    // Activating a sub-window that is not a recorder, or deactivating all of them (a null sub),
    // changes nothing.
    if (!active)
        return;
    // Economy: only the active window keeps points.
    for (RecorderWindow* window : windows()) {
        // Only live recorders with Economy set are put to sleep. File views, windows already
        // dormant and the active one keep their points.
        if (window == active || !window->isLive() || window->isDormant() ||
            !window->model().view().options.test(WindowOption::Economy))
            continue;
        // Erasing the entry drops its runner and held passes, so a sleeping window has no fill
        // left to finish.
        m_fills.erase(window);
        window->model().clearPoints();
        window->setDormant(true);
        window->pointsReplaced();
    }
    // A window wakes whatever its Economy option is, and refills from the lines rather than from
    // the passes it missed.
    if (active->isDormant()) {
        active->setDormant(false);
        fill(active);
    }
    if (active->model().view().options.test(WindowOption::FitOnActivation)) {
        // Fits the left axis, and the right one only when some series uses it.
        active->fitValues(false);
        if (active->model().rightAxisInUse())
            active->fitValues(true);
    }
}

void RecorderWindows::closed(RecorderWindow* window)
{
    // The hook sees whether the window was still filling: such a window keeps no companion.
    if (m_beforeClose)
        m_beforeClose(*window);
    m_fills.erase(window);
    // The window leaves the area only after this call.
    QTimer::singleShot(0, this, [this] { emit windowCountChanged(count()); });
}

void RecorderWindows::synchronise()
{
    RecorderWindow* active = activeWindow();
    // Synchronising needs a live active window; otherwise the user is told and nothing changes.
    if (!active || !active->isLive()) {
        m_asker.inform(m_area.window(), m_environment.text(u"Information"),
                       m_environment.text(u"Tim_os"));
        return;
    }
    const AxisRange time = active->model().view().timeAxis;
    // The station's time-axis setting follows the active window, at least one hour, so new
    // recorders open with the same span.
    m_station.setTimeAxisHours(std::max(RecorderListRules::hoursOf(time), 1));
    const QString hint = m_environment.text(u"Vi_statp");
    for (RecorderWindow* window : windows()) {
        if (window == active || !window->isLive())
            continue;
        window->model().view().timeAxis = time;
        // The other windows hide their time panel and show the hint instead.
        window->setTimePanelShown(false, hint);
        window->viewChanged();
    }
}

void RecorderWindows::tile()
{
    m_tiled = true;
    std::vector<QMdiSubWindow*> shown;
    for (QMdiSubWindow* sub : m_area.subWindowList()) {
        // Minimised and hidden windows keep their place and are left out of the split.
        if (!sub->isMinimized() && sub->isVisible())
            shown.push_back(sub);
    }
    if (shown.empty())
        return;
    const QRect area = m_area.viewport()->rect();
    const int n = static_cast<int>(shown.size());
    const bool stacked = m_environment.settings.addVertically;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = shown[static_cast<std::size_t>(i)];
        sub->showNormal();
        if (stacked) {
            // Each edge is computed from i and i+1 so the bands meet exactly. Height 500 with 3
            // windows gives tops 0, 166 and 333 and heights 166, 167 and 167.
            const int top = area.height() * i / n;
            sub->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            sub->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
    }
}

void RecorderWindows::cascade()
{
    // Each window three quarters of the area, one title bar below and beside the one before:
    // the area's own cascade shrinks windows to their smallest size.
    m_tiled = false;
    const QList<QMdiSubWindow*> all = m_area.subWindowList(QMdiArea::CreationOrder);
    const QRect area = m_area.viewport()->rect();
    // Three quarters of the viewport, but at least 320×240, even in a smaller area.
    const QSize size(std::max(area.width() * 3 / 4, 320), std::max(area.height() * 3 / 4, 240));
    const int step = std::max(m_area.style()->pixelMetric(QStyle::PM_TitleBarHeight), 20);
    // How many offsets fit before wrapping. An 800×600 area gives 600×450 windows, and with a
    // 20-pixel step that is min(10, 7) + 1 = 8 positions, from 0 to 140 pixels. Too small an area
    // still gives one.
    const int across = std::max(
        1,
        std::min((area.width() - size.width()) / step, (area.height() - size.height()) / step) + 1);
    QMdiSubWindow* active = m_area.activeSubWindow();
    int placed = 0;
    // Creation order plus raise() stacks later windows on top, and the active one is brought to
    // the front afterwards.
    for (QMdiSubWindow* sub : all) {
        if (sub->isMinimized() || !sub->isVisible())
            continue;
        sub->showNormal();
        const int offset = step * (placed++ % across);
        sub->setGeometry(QRect(QPoint(offset, offset), size));
        sub->raise();
    }
    if (active)
        active->raise();
}

void RecorderWindows::arrange()
{
    // New windows follow the last command used; m_tiled starts false, so the default is cascade.
    if (m_tiled)
        tile();
    else
        cascade();
}

QMenu* RecorderWindows::windowListMenu()
{
    if (!m_windowList) {
        // Created on first use and parented to the top-level window. The QPointer lets a deleted
        // menu be made again.
        m_windowList = new QMenu(m_area.window());
        m_windowList->setObjectName(QStringLiteral("WindowList"));
        connect(m_windowList, &QMenu::aboutToShow, this, [this] {
            // Rebuilt each time it opens, so the captions and the check mark match the current
            // windows.
            m_windowList->clear();
            for (QMdiSubWindow* sub : m_area.subWindowList()) {
                QAction* item = m_windowList->addAction(sub->windowTitle());
                item->setCheckable(true);
                item->setChecked(sub == m_area.activeSubWindow());
                // Guarded, because the sub-window may close while the menu is still open.
                const QPointer<QMdiSubWindow> target(sub);
                connect(item, &QAction::triggered, this, [this, target] {
                    if (target)
                        m_area.setActiveSubWindow(target);
                });
            }
        });
    }
    return m_windowList;
}

void RecorderWindows::retranslate()
{
    for (RecorderWindow* window : windows())
        window->retranslate();
}

void RecorderWindows::closeAll()
{
    // Closes without asking and then drops any fills still open, including those waiting for the
    // station's lines.
    for (RecorderWindow* window : windows())
        window->closeWithoutAsking();
    m_fills.clear();
}

} // namespace vostrand::recorders::ui
