/*
 * Writes a recorder's data to a file on a background task and reports the result. exportWorkbook
 * builds an .xlsx in the data folder and opens it. save asks for a .txt or .xls path and writes
 * text lines. Neither starts while m_busy is set, and each copies what the task needs (the series
 * snapshot, the regional format, the path) before starting it. Both finish through workbookWritten
 * or textWritten, which clear m_busy, emit progress(0, 0) and then emit finished.
 */
#include "recorders/ui/table_output.h"

#include "core/background_job.h"
#include "core/command_queue.h"
#include "core/text_codec.h"
#include "core/ui/message_asker.h"
#include "recorders/table_export.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/workbook_writer.h"

#include <utility>

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace vostrand::recorders::ui {

namespace {

// Carries the outcome of a text write from the background task back to textWritten.
struct Written
{
    QString path;
    QString failure; // empty when written
};

QString failureText(const WorkbookWriter::Outcome& outcome, const RecorderEnvironment& env)
{
    // None gives an empty string, which workbookWritten reads as success. Folder faults append the
    // folder from outcome.detail in native separators. Other, and any unlisted value, fall through
    // to the raw detail.
    switch (outcome.failure) {
    case WorkbookWriter::Failure::None:
        return {};
    case WorkbookWriter::Failure::FolderMissing:
        return env.text(u"TChildForm.XlsNoFolder") + QDir::toNativeSeparators(outcome.detail);
    case WorkbookWriter::Failure::FolderNotWritable:
        return env.text(u"TChildForm.XlsReadOnly") + QDir::toNativeSeparators(outcome.detail);
    case WorkbookWriter::Failure::DiskFull:
        return env.text(u"TChildForm.XlsDiskFull");
    case WorkbookWriter::Failure::TooLarge:
        return env.text(u"TChildForm.XlsTooLarge");
    case WorkbookWriter::Failure::FileBusy:
        return env.text(u"TChildForm.XlsBusy");
    case WorkbookWriter::Failure::Other:
        break;
    }
    return outcome.detail;
}

QString chooseWithDialog(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter)
{
    // The overwrite question is the program's own, asked after the choice.
    return QFileDialog::getSaveFileName(parent, caption, start, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

} // namespace

TableOutput::TableOutput(const RecorderModel& model, const RecorderEnvironment& environment,
                         QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_environment(environment)
    , m_window(window)
{}

// Returns a callback that the background writer calls with rows done and the total. Each call goes
// through the deliverTo wrapper, whose handler emits progress on this object. The callback always
// returns true.
std::function<bool(qint64, qint64)> TableOutput::progressReporter()
{
    auto deliver = core::deliverTo<std::pair<qint64, qint64>>(
        this, [this](std::pair<qint64, qint64> done) { emit progress(done.first, done.second); });
    return [deliver](qint64 done, qint64 total) {
        deliver({done, total});
        return true;
    };
}

void TableOutput::noticeTemplateOnce()
{
    RecorderEnvironment::RunState& run = *m_environment.run;
    // Only a template file that is there was set by the user; the default name, or a path
    // into a folder since removed, is none.
    const QString chosen = m_environment.settings.exportTemplate.trimmed();
    // The notice is shown at most once for the RunState that m_environment.run points to, and only
    // for a template path that names an existing file.
    if (run.templateNoticeGiven || chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    run.templateNoticeGiven = true;
    if (m_environment.asker)
        m_environment.asker->inform(m_window, m_environment.text(u"Warning"),
                                    m_environment.text(u"TChildForm.XlsTemplate"));
}

void TableOutput::exportWorkbook(const QStringList& visiblePoints)
{
    if (m_busy)
        return;
    noticeTemplateOnce();
    // A non-empty list is exported as given. An empty list means every series, taken from a
    // snapshot of the model.
    const bool visible = !visiblePoints.isEmpty();
    // The time uses hyphens instead of colons so the name stays usable as a file name on Windows.
    const QString name =
        (visible ? m_environment.text(u"Extracts") : m_environment.text(u"File")) +
        QLatin1Char(' ') +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
        QStringLiteral(".xlsx");
    const QString path = QDir(m_environment.settings.dataFolder).filePath(name);
    const TableExport::Options options{m_environment.settings.exportHeaders,
                                       m_environment.settings.exportStartRow};
    // The snapshot is held by value and moved into the task, so the task writes its own copy while
    // the model may go on changing.
    auto series =
        visible ? std::vector<TableExport::SeriesPoints>{} : TableExport::snapshot(m_model);
    const core::RegionalFormat regional = m_environment.regional;
    const auto report = progressReporter();
    auto done =
        core::deliverTo<WorkbookWriter::Outcome>(this, [this](WorkbookWriter::Outcome outcome) {
            workbookWritten(outcome.path, failureText(outcome, m_environment));
        });
    // The flag is set before the task starts, so a second request arriving while it runs returns
    // at the guard. Only workbookWritten clears it.
    m_busy = true;
    core::startInBackground([=, series = std::move(series)] {
        WorkbookWriter writer(path);
        if (visible)
            TableExport::writeVisiblePoints(visiblePoints, options, regional, writer);
        else
            TableExport::writeSeries(series, writer, report);
        // close() yields the outcome, including any write failure, and done hands it back to
        // workbookWritten.
        done(writer.close());
    });
}

void TableOutput::workbookWritten(const QString& path, const QString& failure)
{
    m_busy = false;
    emit progress(0, 0);
    if (!failure.isEmpty()) {
        if (m_environment.asker)
            m_environment.asker->inform(m_window, m_environment.text(u"Warning"),
                                        m_environment.text(u"TChildForm.XlsFailed") +
                                            QDir::toNativeSeparators(path) +
                                            QStringLiteral("\r\n") + failure,
                                        QMessageBox::Critical);
        emit finished(path, false);
        return;
    }
    // An openDocument hook from the environment takes precedence over the desktop's handler. A
    // failure to open still reports the file as written.
    const bool opened = m_environment.openDocument
                            ? m_environment.openDocument(path)
                            : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened && m_environment.asker)
        m_environment.asker->inform(m_window, m_environment.text(u"TChildForm.TntToolButton2.Hint"),
                                    m_environment.text(u"TChildForm.XlsNoViewer") +
                                        QDir::toNativeSeparators(path));
    emit finished(path, true);
}

QString TableOutput::savePath(bool visible)
{
    const QString caption = m_environment.text(u"Save");
    const QString filter = m_environment.text(u"Text") + QStringLiteral(" (*.txt);;") +
                           m_environment.text(u"Excel") + QStringLiteral(" (*.xls)");
    QString start =
        QDir(m_environment.settings.dataFolder)
            .filePath((visible ? m_environment.text(u"Extracts") : m_environment.text(u"File")) +
                      QLatin1Char(' '));
    for (;;) {
        QString chosen = m_environment.chooseSaveFile
                             ? m_environment.chooseSaveFile(m_window, caption, start, filter)
                             : chooseWithDialog(m_window, caption, start, filter);
        if (chosen.isEmpty())
            return {};
        // Any suffix other than txt or xls, compared case-insensitively, gets .txt appended:
        // "report.csv" becomes "report.csv.txt", while "data.XLS" is kept.
        const QString suffix = QFileInfo(chosen).suffix().toLower();
        if (suffix != QLatin1String("txt") && suffix != QLatin1String("xls"))
            chosen += QStringLiteral(".txt");
        // Without an asker, an existing file is chosen without any question.
        if (!QFileInfo::exists(chosen) || !m_environment.asker)
            return chosen;
        const auto answer = m_environment.asker->ask(
            m_window, m_environment.text(u"Warning"),
            m_environment.text(u"Fil_Yes_1") + QStringLiteral("\n\r") +
                QDir::toNativeSeparators(chosen) + QStringLiteral("\n\r\n\r") +
                m_environment.text(u"Fil_Resave"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning);
        if (answer == QMessageBox::Yes)
            return chosen;
        // On No, the dialog reopens at the rejected path. The loop ends only on Yes, a path that
        // does not exist yet, or a cancelled dialog.
        start = chosen;
    }
}

void TableOutput::save(const QStringList& visiblePoints)
{
    if (m_busy)
        return;
    const bool visible = !visiblePoints.isEmpty();
    const QString path = savePath(visible);
    if (path.isEmpty())
        return;
    auto series =
        visible ? std::vector<TableExport::SeriesPoints>{} : TableExport::snapshot(m_model);
    const core::RegionalFormat regional = m_environment.regional;
    const auto report = progressReporter();
    auto done = core::deliverTo<Written>(
        this, [this](Written written) { textWritten(written.path, written.failure); });
    m_busy = true;
    core::startInBackground([=, series = std::move(series)] {
        // For all series the lines are built here, off the calling thread, from the moved-in
        // snapshot.
        const QStringList lines =
            visible ? visiblePoints
                    : TableExport::seriesLines(series, regional, QStringLiteral("\t \t"), report);
        const core::FileResult result = core::TextCodec::writeLines(path, lines);
        // An empty failure string tells textWritten that the write succeeded.
        done({path, result.ok ? QString() : result.error});
    });
}

void TableOutput::textWritten(const QString& path, const QString& failure)
{
    m_busy = false;
    emit progress(0, 0);
    if (!failure.isEmpty() && m_environment.asker)
        m_environment.asker->inform(m_window, m_environment.text(u"Warning"),
                                    m_environment.text(u"TChildForm.SaveFailed") +
                                        QDir::toNativeSeparators(path) + QStringLiteral("\r\n") +
                                        failure,
                                    QMessageBox::Critical);
    emit finished(path, failure.isEmpty());
}

} // namespace vostrand::recorders::ui
