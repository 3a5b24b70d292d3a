/*
 * Opens a data file into a new recorder window in stages. open() adds an empty file-view window
 * and starts a worker thread that reads the file. The first block read comes back to headLoaded,
 * which builds rows and runs a preview fill. When reading ends, loaded() builds the final rows
 * through makeRows and hands the window to RecorderWindows::startFill. When that fill reports
 * through filled(), log limits are raised, the status shows the time taken and opened is emitted.
 * Each open is an Opening kept in m_openings until finish() drops it, and a timer shows the
 * progress of all unfinished ones while any remain.
 */
#include "recorders/ui/data_file_opener.h"

#include "core/command_queue.h"
#include "core/date_time.h"
#include "core/ini_document.h"
#include "core/sensor_address.h"
#include "core/ui/message_asker.h"
#include "recorders/background_priority.h"
#include "recorders/data_file_rows.h"
#include "recorders/file_view_rows.h"
#include "recorders/recorder_station.h"
#include "recorders/series_factory.h"
#include "recorders/series_palette.h"
#include "recorders/ui/fill_runner.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "recorders/view_companion.h"
#include "recorders/window_settings_rules.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMdiArea>

namespace vostrand::recorders::ui {

namespace {

// Interval of the progress timer, in milliseconds.
constexpr int kProgressMs = 50;
// Step 13 of the open: a right axis below this minimum is raised, as the left below 1e-16.
constexpr double kRightLogThreshold = 1e-17;
constexpr double kLeftLogThreshold = 1e-16;

} // namespace

// What the worker hands back once the first block is read: its lines and the file summary so far.
struct DataFileOpener::Head
{
    std::shared_ptr<const DataLines> lines;
    DataFileSummary summary;
};

// The state of one open, owned by m_openings; callbacks hold a raw pointer to it.
struct DataFileOpener::Opening
{
    explicit Opening(const QString& file)
        : path(file)
        , loader(file)
    {}

    QString path;
    Mode mode = Mode::Preset;
    QString leftAxisTitle; // empty: the settings' title
    // Goes null when the user closes the window; each stage checks it before touching the window.
    QPointer<RecorderWindow> window;
    DataFileLoader loader;
    // The fill of the first block's points, while the rest of the file is read.
    std::unique_ptr<FillRunner> preview;
    // Reassigning or destroying the jthread asks the reader to stop and joins it.
    std::jthread worker;
    QElapsedTimer clock;
    // Set by loaded(); from then on the progress display, cancel handling and a late preview leave
    // this open alone.
    bool finished = false;
};

DataFileOpener::DataFileOpener(RecorderWindows& windows, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
{
    m_progress.setInterval(kProgressMs);
    connect(&m_progress, &QTimer::timeout, this, [this] {
        // Every unfinished open with a live window gets its reader's work counts.
        for (const auto& opening : m_openings) {
            if (opening->window && !opening->finished)
                opening->window->showLoading(opening->loader.workDone(),
                                             opening->loader.workTotal());
        }
    });
    // Every fill that RecorderWindows completes passes through filled(), which keeps only file
    // windows.
    connect(&m_windows, &RecorderWindows::filled, this, &DataFileOpener::filled);
}

DataFileOpener::~DataFileOpener() = default;

RecorderWindow* DataFileOpener::openWithDialog(QWidget* parent)
{
    const RecorderEnvironment& environment = m_windows.environment();
    const RecorderSettings& settings = environment.settings;
    // A remembered folder that no longer exists falls back to the data folder.
    const QString start =
        QFileInfo(settings.dataFileFolder).isDir() ? settings.dataFileFolder : settings.dataFolder;
    const QString chosen = QFileDialog::getOpenFileName(
        parent, environment.text(u"Sel_file"), start,
        environment.text(u"File_data") + QStringLiteral(" *.vst (*.vst)"));
    if (chosen.isEmpty())
        return nullptr;
    // The chosen file's folder becomes the next dialog's starting folder.
    m_windows.station().setSetting(core::SettingKey::DataFileFolder,
                                   QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()));
    return open(chosen, Mode::Dialog);
}

RecorderWindow* DataFileOpener::open(const QString& path, Mode mode, const QString& leftAxisTitle)
{
    const RecorderEnvironment& environment = m_windows.environment();
    environment.status(core::StatusKind::LinkMessage, QString());
    const QString name = QFileInfo(path).fileName();
    const QString caption =
        mode == Mode::Dialog ? environment.text(u"File") + QStringLiteral(" - ") + name : name;
    auto opening = std::make_unique<Opening>(QFileInfo(path).absoluteFilePath());
    opening->mode = mode;
    opening->leftAxisTitle = leftAxisTitle;
    opening->clock.start();
    // The file's path is the window's only once its points come: a window closed while the
    // file is read must not write a companion over the one the file has.
    std::unique_ptr<RecorderModel> model = m_windows.fileViewModel(caption);
    if (!leftAxisTitle.isEmpty())
        model->view().leftAxisTitle = leftAxisTitle;
    RecorderWindow* window = m_windows.addWindow(std::move(model));
    opening->window = window;
    Opening* raw = opening.get();
    // Cancelling during the read stops the reader and closes the window without asking; after
    // loaded() the request does nothing.
    connect(window, &RecorderWindow::fillCancelRequested, this, [this, raw] {
        if (!raw->finished) {
            raw->worker.request_stop();
            if (raw->window)
                raw->window->closeWithoutAsking();
        }
    });
    // Both come back in the order they were sent: the first block before the whole file.
    auto head =
        core::deliverTo<Head>(this, [this, raw](Head first) { headLoaded(raw, std::move(first)); });
    auto done = core::deliverTo(this, [this, raw] { loaded(raw); });
    raw->worker =
        std::jthread([raw, head = std::move(head), done = std::move(done)](std::stop_token stop) {
            // The reader runs at a lowered priority.
            BackgroundPriority::lowerCurrentThread();
            raw->loader.run(
                stop, [&head](std::shared_ptr<const DataLines> lines, DataFileSummary summary) {
                    head(Head{std::move(lines), summary});
                });
            // Sent once run() returns, whether the read ended, failed or was stopped.
            done();
        });
    m_openings.push_back(std::move(opening));
    m_progress.start();
    return window;
}

void DataFileOpener::fail(Opening& opening, const QString& caption, const QString& message)
{
    // The window closes, the user is told if an asker exists, and failed carries the path and
    // message.
    if (opening.window)
        opening.window->closeWithoutAsking();
    if (m_windows.environment().asker)
        m_windows.environment().asker->inform(m_windows.area().window(), caption, message,
                                              QMessageBox::Warning);
    emit failed(opening.path, message);
}

void DataFileOpener::headLoaded(Opening* opening, Head head)
{
    // A head is ignored if the whole file is already in, if the window is gone, or if the block
    // has no lines.
    if (opening->finished || !opening->window || !head.lines || head.lines->empty())
        return;
    makeRows(*opening, head.summary, head.lines, false);
    RecorderWindow& window = *opening->window;
    // Without rows there is nothing to preview.
    if (window.model().rowCount() == 0)
        return;
    const RecorderEnvironment& environment = m_windows.environment();
    FillRequest request;
    request.rows = RecorderFill::targetsOf(window.model().rows());
    request.regional = environment.regional;
    request.gapMinutes = environment.settings.gapMinutes;
    request.fileView = true;
    // No question for a first look: the whole file's fill asks it.
    opening->preview = std::make_unique<FillRunner>(
        std::make_unique<RecorderFill>(std::move(request), std::move(head.lines)),
        FillRunner::Ask());
    connect(opening->preview.get(), &FillRunner::finished, this,
            [this, opening] { previewFilled(opening); });
    opening->preview->start();
}

void DataFileOpener::previewFilled(Opening* opening)
{
    if (opening->finished || !opening->window || !opening->preview)
        return;
    RecorderWindow& window = *opening->window;
    window.model().takeFill(opening->preview->takeResult());
    // The preview's points replace the empty store, and the view fits them if the view asks for
    // it.
    if (window.model().view().fitWhenFilled)
        window.fitAll();
    window.pointsReplaced();
    emit firstPoints(&window);
}

void DataFileOpener::loaded(Opening* opening)
{
    opening->finished = true;
    opening->preview.reset(); // stops a first look that came too late
    // The reader has already sent done, so this join does not wait on further reading.
    opening->worker = {};     // joins: the reading is over
    const RecorderEnvironment& environment = m_windows.environment();
    const QString shownName = QDir::toNativeSeparators(opening->path);
    // The window was closed while the file was read, so the Opening is just dropped.
    if (!opening->window) {
        finish(opening); // closed while it was read
        return;
    }
    opening->window->showLoading(0, 0);
    // A read error closes the window and reports the path with the loader's error text.
    if (!opening->loader.result().ok) {
        fail(*opening, environment.text(u"Error"),
             shownName + QStringLiteral(": ") + opening->loader.result().error);
        finish(opening);
        return;
    }
    const std::shared_ptr<const DataLines> lines = opening->loader.lines();
    // A file without data lines is reported as information, not as an error.
    if (!lines || lines->empty()) {
        fail(*opening, environment.text(u"Information"),
             environment.text(u"FileView.NoData").arg(shownName));
        finish(opening);
        return;
    }
    makeRows(*opening, opening->loader.summary(), lines, true);
    finish(opening);
}

void DataFileOpener::makeRows(Opening& opening, const DataFileSummary& summary,
                              const std::shared_ptr<const DataLines>& lines, bool whole)
{
    const RecorderEnvironment& environment = m_windows.environment();
    const RecorderSettings& settings = environment.settings;
    RecorderWindow& window = *opening.window;
    RecorderModel& model = window.model();
    RecorderView& view = model.view();
    const QString sensorWord = environment.text(u"Sens");

    // The record count reaches the status line only for the whole file.
    if (whole)
        environment.status(core::StatusKind::RecordCount,
                           QLatin1Char(' ') + environment.text(u"Lo_dev") + QLatin1Char(' ') +
                               QString::number(summary.lines) + QLatin1Char(' ') +
                               environment.text(u"Records"));

    ViewCompanion::Context context;
    context.regional = environment.regional;
    context.now = core::DateTime::now();
    context.leftAxisTitle =
        opening.leftAxisTitle.isEmpty() ? settings.leftAxisTitle : opening.leftAxisTitle;
    context.rightAxisTitle = settings.rightAxisTitle;
    // Rows, and the companion file if one is found, come from the file's path, summary and lines;
    // the view may also be set from them.
    FileViewRows::Result made =
        FileViewRows::read(opening.path, summary, *lines, sensorWord, context, view);
    std::vector<RecorderRow> rows = std::move(made.rows);
    const std::optional<core::IniDocument>& companion = made.companion;
    // The preview stage sets rows and styles only: no labels, no filePath and no fill start, since
    // headLoaded runs its own fill.
    if (!whole) {
        std::vector<SeriesStyle> styles =
            SeriesFactory::forRows(rows, false, settings.coloursPerDevice, settings);
        if (companion)
            ViewCompanion::readSeriesLooks(*companion, rows, styles);
        model.setRows(std::move(rows), std::move(styles));
        window.rowsRebuilt();
        window.applyFrame();
        window.applyPlacement();
        window.viewChanged();
        return;
    }
    // Cells are lines × rows, with rows counted as at least 1. For example, 1,000,000 lines and 50
    // rows make 50,000,000 cells. Past the limit the window is closed and loaded() still calls
    // finish.
    if (summary.lines * static_cast<qint64>(std::max<std::size_t>(rows.size(), 1)) > kMaxCells) {
        fail(opening, environment.text(u"Error"),
             environment.text(u"FileView.TooLarge")
                 .arg(QDir::toNativeSeparators(opening.path))
                 .arg(summary.lines)
                 .arg(rows.size()));
        return;
    }
    std::vector<SeriesStyle> styles =
        SeriesFactory::forRows(rows, false, settings.coloursPerDevice, settings);
    std::vector<std::vector<PointLabel>> labels(rows.size());

    // A labels file is taken once: its labels then live on in the companion.
    const QString labelsPath = DataFileRows::sidePath(opening.path, u".lab");
    // A labels file is read only when text labels are on and the file exists beside the data file.
    if (settings.textLabels && QFileInfo::exists(labelsPath)) {
        QHash<QString, QString> sensorNames;
        // Sensor names come from the current snapshot, keyed by address text; a row whose address
        // is not found keeps its caption as title.
        if (const auto& snapshot = m_windows.snapshot()) {
            for (int i = 0; i < snapshot->sensors.SensCount(); ++i)
                sensorNames.insert(core::SensorAddress::textOf(snapshot->sensors.at(i)),
                                   snapshot->sensors.at(i).Name);
        }
        const core::IniFileRead labelsFile = core::IniDocument::read(labelsPath);
        if (labelsFile.document)
            labels = ViewCompanion::readLabels(*labelsFile.document, static_cast<int>(rows.size()));
        // With a labels file, every style is reset: width 1, marks 8, palette colour by index,
        // solid line, left axis, active as the row is checked. The companion's looks read below
        // can override this.
        for (std::size_t n = 0; n < rows.size(); ++n) {
            SeriesStyle& style = styles[n];
            style.active = rows[n].checked;
            style.width = 1;
            style.normalWidth = 1;
            style.marksSize = 8;
            style.colour = SeriesPalette::colour(static_cast<int>(n));
            style.title = sensorNames.value(rows[n].address, rows[n].caption);
            style.dotted = false;
            style.rightAxis = false;
        }
        // The file is removed after reading, so its labels are taken only once.
        QFile::remove(labelsPath);
    }
    if (companion) {
        ViewCompanion::readSeriesLooks(*companion, rows, styles);
        const auto stored = ViewCompanion::readLabels(*companion, static_cast<int>(rows.size()));
        // The companion's labels come after the labels file's labels for the same series.
        for (std::size_t n = 0; n < stored.size() && n < labels.size(); ++n)
            labels[n].insert(labels[n].end(), stored[n].begin(), stored[n].end());
    }
    // The first block's points stay in sight while the whole file fills, when the rows are
    // the same.
    std::optional<FillResult> shown;
    // The preview's points are kept only when the final rows equal the preview's rows and a store
    // exists.
    if (model.rows() == rows && !model.store().isEmpty()) {
        shown.emplace();
        shown->store = model.store();
        shown->spectrum = view.numericX;
    }
    model.setRows(std::move(rows), std::move(styles));
    // Must follow setRows, which the kept points would otherwise precede.
    if (shown)
        model.takeFill(std::move(*shown));
    for (std::size_t n = 0; n < labels.size(); ++n)
        model.setPendingLabels(static_cast<int>(n), std::move(labels[n]));
    // The model keeps the file's lines for its fill.
    model.setOwnLines(lines);
    view.filePath = opening.path;
    // The start time waits for filled(); it is removed if the window is destroyed first.
    m_started.insert(&window, opening.clock);
    connect(&window, &QObject::destroyed, this, [this, gone = &window] { m_started.remove(gone); });
    window.rowsRebuilt();
    window.applyFrame();
    window.applyPlacement();
    window.viewChanged();
    m_windows.startFill(&window);
}

void DataFileOpener::filled(RecorderWindow* window)
{
    // Only finished file windows pass: live windows and windows without filePath, such as a
    // preview, are ignored.
    if (!window || window->isLive() || window->model().view().filePath.isEmpty())
        return;
    RecorderModel& model = window->model();
    RecorderView& view = model.view();
    const RecorderEnvironment& environment = m_windows.environment();
    // Logarithmic axes cannot begin at zero: the limits are raised above it.
    if (view.options.test(WindowOption::LeftLogarithmic))
        view.leftAxis = WindowSettingsRules::logarithmicLimits(view.leftAxis, kLeftLogThreshold);
    if (view.options.test(WindowOption::RightLogarithmic))
        view.rightAxis = WindowSettingsRules::logarithmicLimits(view.rightAxis, kRightLogThreshold);
    window->viewChanged();
    // An empty store after the full fill warns the user, but the window still counts as opened.
    if (model.store().isEmpty() && environment.asker)
        environment.asker->inform(
            window, environment.text(u"Error"),
            environment.text(u"FileView.NoTimes").arg(QDir::toNativeSeparators(view.filePath)),
            QMessageBox::Warning);
    environment.status(core::StatusKind::Activity, QFileInfo(view.filePath).fileName());
    // The time since the command started, as the fill's end shows it.
    if (const auto started = m_started.constFind(window); started != m_started.constEnd()) {
        // Seconds with one decimal and the regional separator; for example, 2345 ms with a comma
        // separator shows "2,3 c".
        environment.status(
            core::StatusKind::RecordCount,
            QString::number(static_cast<double>(started->elapsed()) / 1000.0, 'f', 1)
                    .replace(QLatin1Char('.'), environment.regional.decimalSeparator()) +
                QStringLiteral(" c"));
        // Removed so that a later fill of the same window reports no time.
        m_started.remove(window);
    }
    emit opened(window);
}

void DataFileOpener::finish(Opening* opening)
{
    const auto found = std::find_if(m_openings.begin(), m_openings.end(),
                                    [opening](const auto& made) { return made.get() == opening; });
    // Erasing destroys the Opening, its reader already joined and its preview already dropped.
    if (found != m_openings.end())
        m_openings.erase(found);
    // The progress timer runs only while some open is still pending.
    if (m_openings.empty())
        m_progress.stop();
}

} // namespace vostrand::recorders::ui
