/*
 * Turns a chosen file or container folder into views of its data. A dialog or preset path picks a
 * CopyFilter, and open() either loads a text archive (directly, or through the helper library's
 * conversion) or hands the two CSV kinds to their own paths. read() then lets the fragment chooser
 * pick separate file views, a merge, or both. Reading a table CSV and merging both run through
 * core::startInBackground and come back through core::deliverTo callbacks. Each merge stays in
 * m_merges, with its stop source and progress dialog, until its done callback removes it by id;
 * cancelMerges() and the destructor use that list.
 */
#include "archives/ui/usb_copy_command.h"

#include "archives/container_folder.h"
#include "archives/reader_csv.h"
#include "archives/ui/archive_fragment_dialog.h"
#include "core/background_job.h"
#include "core/command_queue.h"
#include "core/lang.h"
#include "core/sensor_address.h"
#include "core/ui/message_asker.h"
#include "recorders/recorder_station.h"
#include "recorders/series_factory.h"
#include "recorders/ui/data_file_opener.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"

#include <algorithm>
#include <stop_token>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

namespace vostrand::archives::ui {

namespace {

// The Archives subfolder of the data folder. The open dialog starts here when no remembered folder
// exists, and read() names it in the status line.
QString archivesFolder(const core::Settings& settings)
{
    return QDir(settings.dataFolder()).filePath(QStringLiteral("Archives"));
}

} // namespace

UsbCopyCommand::UsbCopyCommand(Context context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
{}

UsbCopyCommand::~UsbCopyCommand()
{
    // Requests a stop for each merge still listed and cancels its dialog. The list entries
    // themselves are only removed by each merge's done callback.
    cancelMerges();
}

QStringList UsbCopyCommand::filters() const
{
    const core::Lang& lang = *m_context.lang;
    // The order matches CopyFilter's numbering from 1. The two CSV entries share one pattern and
    // differ only in their label, so openWithDialog maps the chosen filter back by its full text.
    return {lang.text(u"File_VSA") + QStringLiteral(" *.vsa (*.vsa)"),
            lang.text(u"File_VSB") + QStringLiteral(" *.vsb (*.vsb)"),
            lang.text(u"File_CSV") + QStringLiteral(" *.csv (*.csv)"),
            lang.text(u"File_CSV_from_ArhCK") + QStringLiteral(" *.csv (*.csv)")};
}

void UsbCopyCommand::inform(const QString& text) const
{
    m_context.asker->inform(m_context.parent, QStringLiteral("VostrandNet"), text);
}

MergeSettings UsbCopyCommand::mergeSettings(const core::Settings& settings) const
{
    MergeSettings merge;
    merge.regional = m_context.regional;
    merge.serviceZone = settings.serviceZone();
    merge.writeLabels = settings.value(core::SettingKey::LabelsAndEvents).toBool();
    merge.texts = m_context.lang->table();
    return merge;
}

void UsbCopyCommand::openWithDialog()
{
    // Clears any earlier link message before the dialog opens.
    m_context.status(core::StatusKind::LinkMessage, QString());
    const core::Settings settings = m_context.settings();
    const QString remembered = settings.value(core::SettingKey::ArchiveCopyFolder).toString();
    // A remembered folder is used only while it still exists as a directory; otherwise the
    // Archives folder is used.
    const QString start = QFileInfo(remembered).isDir() ? remembered : archivesFolder(settings);
    const QStringList filters = this->filters();
    // Clamped so that filters[index - 1] stays in range. A missing or zero stored value gives 1
    // (*.vsa), and a stored 7 gives 4.
    const int index = std::clamp(settings.value(core::SettingKey::ArchiveCopyFilter).toInt(), 1, 4);
    QString selected = filters[index - 1];
    const QString chosen = QFileDialog::getOpenFileName(
        m_context.parent, m_context.lang->text(u"TForm1.csvUSB1.Caption"), start,
        filters.join(QStringLiteral(";;")), &selected);
    // An empty name means the dialog was cancelled; nothing is remembered then.
    if (chosen.isEmpty())
        return;
    // indexOf gives -1 for an unknown text, which max turns into the first filter. The +1 moves to
    // CopyFilter numbering, so the third filter (index 2) becomes 3, Table.
    const int chosenIndex = std::max(int(filters.indexOf(selected)), 0) + 1;
    auto& station = m_context.windows->station();
    station.setSetting(core::SettingKey::ArchiveCopyFolder,
                       QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()));
    station.setSetting(core::SettingKey::ArchiveCopyFilter, chosenIndex);
    // chosenIndex is always within 1..4 here, so filterOfIndex returns a value.
    open(chosen, *UsbCopy::filterOfIndex(chosenIndex));
}

void UsbCopyCommand::openPreset(const QString& path)
{
    // filterOf never yields ReaderCsv, so a preset .csv opens as a table. Other extensions are
    // ignored without a message.
    if (const auto filter = UsbCopy::filterOf(path))
        open(path, *filter);
}

void UsbCopyCommand::openDownloaded(const QString& path, const RecordInterval& interval)
{
    // A downloaded file is always read as a text archive, and its interval limits the merge.
    open(path, CopyFilter::TextArchive, interval);
}

void UsbCopyCommand::open(const QString& path, CopyFilter filter,
                          const std::optional<RecordInterval>& interval)
{
    const core::TextTable texts = m_context.lang->table();
    LoadedArchive loaded;
    switch (filter) {
    case CopyFilter::TextArchive:
        loaded = UsbCopy::loadTextArchive(path);
        break;
    case CopyFilter::BinaryArchive: {
        // The helper library is bound for this conversion only and released when the case ends.
        const auto library = m_context.bindLibrary();
        loaded = UsbCopy::convertBinary(*library, path, texts);
        break;
    }
    // Table and ReaderCsv files never reach the fragment reader; they return here.
    case CopyFilter::Table:
        openTable(path);
        return;
    case CopyFilter::ReaderCsv:
        openReaderCsv(path);
        return;
    }
    // On failure, loaded.error already holds the complete text to show.
    if (!loaded.archive) {
        inform(loaded.error);
        return;
    }
    // A single file has no archive name; the file's own path is passed as the opened file.
    read(std::move(*loaded.archive), QString(), path, interval);
}

void UsbCopyCommand::openReaderCsv(const QString& path)
{
    QFile file(path);
    // The open error is shown after the native form of the path.
    if (!file.open(QIODevice::ReadOnly)) {
        inform(QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
        return;
    }
    const auto converted = ReaderCsv::convert(file.readAll());
    const core::TextTable texts = m_context.lang->table();
    // A conversion with no lines is reported with the Arch_CsvWrong text, followed by the path.
    if (converted.lines.isEmpty()) {
        inform(texts.text(u"Arch_CsvWrong") + QDir::toNativeSeparators(path));
        return;
    }
    // The converted lines go to a data file derived from the CSV's path and are then opened as a
    // preset data file.
    const QString target = ReaderCsv::dataFilePath(path);
    const auto written = core::TextCodec::writeLines(target, converted.lines);
    if (!written.ok) {
        inform(QDir::toNativeSeparators(target) + QStringLiteral(": ") + written.error);
        return;
    }
    m_context.opener->open(target, recorders::ui::DataFileOpener::Mode::Preset);
}

void UsbCopyCommand::openTable(const QString& path)
{
    const core::Settings settings = m_context.settings();
    // Without a tableOptions provider, the default options are used.
    TableCsvOptions options = m_context.tableOptions ? m_context.tableOptions() : TableCsvOptions{};
    // The service zone always comes from the current settings, whatever the provider returned.
    options.serviceZone = settings.serviceZone();
    const int hours = settings.timeAxisHours();
    const core::RegionalFormat regional = m_context.regional;
    const core::TextTable texts = m_context.lang->table();
    // The background job captures only values, so it never touches m_context. The result travels
    // in a shared_ptr and is moved out again in showTable.
    const auto done = core::deliverTo<std::shared_ptr<TableCsv::Opened>>(
        this, [this, path, hours](std::shared_ptr<TableCsv::Opened> opened) {
            showTable(path, std::move(*opened), hours);
        });
    // A long table is read off the window's thread; its points are placed by the fill.
    core::startInBackground([path, options, regional, texts, done] {
        done(std::make_shared<TableCsv::Opened>(TableCsv::open(path, options, regional, texts)));
    });
}

void UsbCopyCommand::showTable(const QString& path, TableCsv::Opened opened, int timeAxisHours)
{
    const core::Lang& lang = *m_context.lang;
    // A data file that failed to write is reported, but the table is still shown if one was read.
    if (opened.dataFile && !opened.dataFile->ok)
        inform(QDir::toNativeSeparators(opened.dataFile->fileName) + QStringLiteral(": ") +
               opened.dataFile->error);
    // With no table, the error is both shown and emitted as tableFailed.
    if (!opened.table) {
        inform(opened.error);
        emit tableFailed(path, opened.error);
        return;
    }
    TableCsv::Table& table = *opened.table;
    m_context.status(core::StatusKind::RecordCount, QLatin1Char(' ') + lang.text(u"Lo_dev") +
                                                        QLatin1Char(' ') +
                                                        QString::number(table.dataLines) +
                                                        QLatin1Char(' ') + lang.text(u"Records"));
    recorders::ui::RecorderWindows& windows = *m_context.windows;
    std::vector<recorders::RecorderRow> rows = TableCsv::rows(table, lang.text(u"Sens"));
    // Each series is titled with its address; colours follow the fields.
    std::vector<recorders::SeriesStyle> styles =
        recorders::SeriesFactory::forRows(rows, false, false, windows.environment().settings);
    for (std::size_t n = 0; n < rows.size(); ++n)
        styles[n].title = rows[n].address;
    std::unique_ptr<recorders::RecorderModel> model =
        windows.fileViewModel(QFileInfo(path).fileName());
    model->setRows(std::move(rows), std::move(styles));
    // The model takes ownership of the table's lines as shared constant data.
    model->setOwnLines(std::make_shared<const recorders::DataLines>(std::move(table.lines)));
    // The first H hours from the first record; the values are fitted once the points are in.
    recorders::RecorderView& view = model->view();
    // The axis is counted in days: with 48 hours it runs from firstTime to firstTime + 2.0.
    view.timeAxis = {table.firstTime, table.firstTime + timeAxisHours / 24.0};
    // The automatic fit is off because the fit is made once, by the filled handler below.
    view.fitWhenFilled = false;
    recorders::ui::RecorderWindow* window = windows.openRecorder(std::move(model));
    // If no window opened, no fit is wired and tableOpened is not emitted.
    if (!window)
        return;
    const QPointer<recorders::ui::RecorderWindow> made(window);
    // The connection is held in a shared_ptr so that the lambda can disconnect itself.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&windows, &recorders::ui::RecorderWindows::filled, this,
                          [made, connection](recorders::ui::RecorderWindow* filled) {
                              // filled is emitted for every recorder window; only the window made
                              // here is fitted.
                              if (filled != made.data())
                                  return;
                              // Disconnected before fitting, so each window is fitted once.
                              QObject::disconnect(*connection);
                              filled->fitValues(false);
                          });
    // A window closed before its points came needs the fit no more.
    connect(window, &QObject::destroyed, this, [connection] { QObject::disconnect(*connection); });
    emit tableOpened(window);
}

void UsbCopyCommand::openContainerFolder()
{
    const core::Lang& lang = *m_context.lang;
    const core::Settings settings = m_context.settings();
    const core::TextTable texts = lang.table();
    const QString remembered = settings.value(core::SettingKey::ArchiveCopyFolder).toString();
    // Unlike openWithDialog, this falls back to the data folder itself, not its Archives
    // subfolder.
    const QString folder = QFileDialog::getExistingDirectory(
        m_context.parent, lang.text(u"Arch_SelectFolder"),
        QFileInfo(remembered).isDir() ? remembered : settings.dataFolder());
    if (folder.isEmpty())
        return;
    const auto collected = ContainerFolder::collect(folder, settings.dataFolder(), texts);
    // On a collection error, neither the folder nor the filter is remembered.
    if (collected.error) {
        inform(*collected.error);
        return;
    }
    auto& station = m_context.windows->station();
    station.setSetting(core::SettingKey::ArchiveCopyFolder, QDir::toNativeSeparators(folder));
    // The filter setting is written back unchanged, keeping the stored value beside the new
    // folder.
    station.setSetting(core::SettingKey::ArchiveCopyFilter,
                       settings.value(core::SettingKey::ArchiveCopyFilter));
    const auto library = m_context.bindLibrary();
    auto converted =
        ContainerFolder::convert(*library, collected.workFolder, settings.dataFolder(),
                                 settings.keepMergedArchive(), m_context.regional, texts);
    if (!converted.loaded.archive) {
        inform(converted.loaded.error);
        return;
    }
    // A warning is shown, but the converted archive is still read.
    if (!converted.warning.isEmpty())
        inform(converted.warning);
    // The archive name comes from the conversion; the folder stands as the opened file.
    read(std::move(*converted.loaded.archive), converted.archiveName, folder);
}

void UsbCopyCommand::read(TextArchive archive, const QString& archiveName,
                          const QString& openedFile, const std::optional<RecordInterval>& interval)
{
    const core::Settings settings = m_context.settings();
    // Shared and const, because the merge job and its done callback keep the reader after this
    // call returns.
    auto reader =
        std::make_shared<const ArchiveReader>(std::move(archive), archiveName, openedFile,
                                              settings.dataFolder(), mergeSettings(settings));
    m_context.status(core::StatusKind::LinkMessage,
                     m_context.lang->text(u"TOKRightDlg8.Folder") + QLatin1Char(' ') +
                         QDir::toNativeSeparators(archivesFolder(settings)));
    // A set chooser replaces the fragment dialog. An empty choice means the user backed out, and
    // nothing happens.
    const auto choice =
        m_chooser ? m_chooser(*reader)
                  : ArchiveFragmentDialog::run(*reader, *m_context.lang, m_context.parent);
    if (!choice)
        return;
    // Merging without opening the result and without separate views shows nothing on screen, so
    // the user is told.
    if (choice->merge && !choice->openMerged && !choice->separate)
        inform(reader->settings().texts.text(u"Arch_NotShown"));
    // Separate views open first; a merge, if chosen as well, starts afterwards.
    if (choice->separate)
        showViews(*reader, *choice);
    if (choice->merge)
        startMerge(reader, *choice, interval);
}

void UsbCopyCommand::showViews(const ArchiveReader& reader, const ReaderChoice& choice)
{
    const auto snapshot = m_context.windows->snapshot();
    // Finds a sensor's Name by comparing each record's address text. With no snapshot or no match,
    // the name is empty.
    const auto sensorName = [&snapshot](const QString& address) -> QString {
        if (!snapshot)
            return {};
        for (const core::SensorRecord& sensor : snapshot->sensors.records())
            if (core::SensorAddress::textOf(sensor) == address)
                return sensor.Name;
        return {};
    };
    QStringList skipped;
    // Fragments whose view reports skipped texts are not opened; their texts are gathered instead.
    for (const int index : choice.markedIndices()) {
        FragmentView view = reader.view(index, sensorName);
        if (!view.skipped.isEmpty()) {
            skipped << view.skipped;
            continue;
        }
        m_context.windows->openFileView(std::move(view.rows), std::move(view.lines), view.caption);
    }
    // When a merge also runs, its own outcome's skipped list is shown in mergeDone instead.
    if (!skipped.isEmpty() && !choice.merge)
        inform(skipped.join(QStringLiteral("\r\n")));
}

QProgressDialog* UsbCopyCommand::mergeProgress(const QString& mergedPath, std::stop_source stop)
{
    auto* dialog = new QProgressDialog(m_context.parent);
    dialog->setObjectName(QStringLiteral("MergeProgress"));
    // Deleted when closed, which sets the QPointer in the merge list to null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal, so the program stays usable while the merge runs.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setWindowTitle(QStringLiteral("VostrandNet"));
    dialog->setLabelText(m_context.lang->text(u"Arch_Merging") +
                         QDir::toNativeSeparators(mergedPath));
    dialog->setCancelButtonText(m_context.lang->text(u"RecorderWindow.Cancel"));
    dialog->setRange(0, 100);
    // With both off, reaching 100 neither hides nor resets the dialog; the done callback closes
    // it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // A short merge ends before it would show.
    constexpr int kShowAfterMs = 500;
    dialog->setMinimumDuration(kShowAfterMs);
    dialog->setValue(0);
    // The copied stop_source shares its stop state with the job's token, so Cancel stops that
    // merge.
    connect(dialog, &QProgressDialog::canceled, this, [stop]() mutable { stop.request_stop(); });
    return dialog;
}

void UsbCopyCommand::cancelMerges()
{
    for (RunningMerge& merge : m_merges) {
        merge.stop.request_stop();
        if (merge.dialog)
            merge.dialog->cancel();
    }
}

void UsbCopyCommand::startMerge(std::shared_ptr<const ArchiveReader> reader, ReaderChoice choice,
                                std::optional<RecordInterval> interval)
{
    // Shared so that the done callback can read the time the merge took.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QString progressText = m_context.lang->text(u"Arch_Progress");
    auto status = m_context.status;
    // Ids count up from 1 and tell entries apart when several merges run.
    const int id = ++m_lastMergeId;
    std::stop_source stop;
    const QPointer<QProgressDialog> dialog = mergeProgress(reader->mergedPath(), stop);
    m_merges.push_back({id, stop, dialog});
    // Each percent goes to the status line as the Arch_Progress text followed by, for 42, "42 %)".
    const auto progress = core::deliverTo<int>(this, [status, progressText, dialog](int percent) {
        status(core::StatusKind::Activity,
               progressText + QString::number(percent) + QStringLiteral(" %)"));
        // A cancelled dialog keeps its value; the status line still updates.
        if (dialog && !dialog->wasCanceled())
            dialog->setValue(percent);
    });
    const auto done = core::deliverTo<std::shared_ptr<ArchiveMerge::Outcome>>(
        this,
        [this, reader, choice, clock, dialog, id](std::shared_ptr<ArchiveMerge::Outcome> outcome) {
            // Removed by id, since other merges may have been added or removed meanwhile.
            std::erase_if(m_merges, [id](const RunningMerge& merge) { return merge.id == id; });
            // Closing also deletes the dialog, through WA_DeleteOnClose.
            if (dialog)
                dialog->close();
            mergeDone(*reader, choice, *outcome, clock->elapsed());
        });
    // The job holds only copies and the stop token, and checks the token during the merge.
    core::startInBackground([reader, choice, interval, progress, done, token = stop.get_token()] {
        auto outcome = std::make_shared<ArchiveMerge::Outcome>(reader->merge(
            choice, interval, [&progress](int percent) { progress(percent); }, token));
        done(std::move(outcome));
    });
}

void UsbCopyCommand::mergeDone(const ArchiveReader& reader, const ReaderChoice& choice,
                               const ArchiveMerge::Outcome& outcome, qint64 elapsedMs)
{
    m_context.status(core::StatusKind::Activity, QString());
    // The elapsed time in seconds with one decimal: 2345 ms gives " t 2.3 c".
    m_context.status(core::StatusKind::RecordCount,
                     QStringLiteral(" t ") + QString::number(double(elapsedMs) / 1000.0, 'f', 1) +
                         QStringLiteral(" c"));
    // A stopped merge shows only a status line, yet merged is still emitted.
    if (outcome.stopped) {
        // The file is written through a temporary one: a cancelled merge leaves the old file.
        m_context.status(core::StatusKind::LinkMessage,
                         m_context.lang->text(u"Arch_MergeStopped") +
                             QDir::toNativeSeparators(reader.mergedPath()));
        emit merged(outcome);
        return;
    }
    // Skipped fragments and file errors are shown together in one message, one per line.
    QStringList messages = outcome.skipped;
    if (!outcome.file.ok)
        messages << QDir::toNativeSeparators(outcome.file.fileName) + QStringLiteral(": ") +
                        outcome.file.error;
    if (outcome.labels && !outcome.labels->ok)
        messages << QDir::toNativeSeparators(outcome.labels->fileName) + QStringLiteral(": ") +
                        outcome.labels->error;
    if (!messages.isEmpty())
        inform(messages.join(QStringLiteral("\r\n")));
    // The archive's unit titles the left axis of this window; the settings keep theirs.
    if (outcome.file.ok && choice.openMerged && outcome.lines > 0)
        m_context.opener->open(outcome.file.fileName, recorders::ui::DataFileOpener::Mode::Preset,
                               reader.unitsText());
    emit merged(outcome);
}

} // namespace vostrand::archives::ui
