// The main window's start of polling and its close after the last write: the questions that
// keep a start on the file the user wants and keep recorded lines from being lost.
#include "acquisition/acquisition_thread.h"
#include "core/command_queue.h"
#include "core/lang.h"
#include "core/ui/message_asker.h"
#include "shell/ui/main_window.h"

#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>

namespace vostrand::shell::ui {

using acquisition::ChosenDataFile;
using acquisition::DataFileNaming;

void MainWindow::startPolling(bool askForFile)
{
    std::optional<ChosenDataFile> chosen;
    // Without `askForFile`, `chosen` stays empty and polling starts on the files the settings
    // name.
    if (askForFile && !choosePerStartFile(chosen))
        return; // the question was cancelled: polling stays off
    auto noDevice = core::deliverTo(this, [this] {
        showStatus(core::StatusKind::LinkMessage, m_lang.text(u"TForm1.NoDevice"));
    });
    m_acquisition.startPolling(
        std::move(chosen),
        [noDevice = std::move(noDevice)](std::optional<acquisition::StartRefusal> refusal) {
            // Only a `NoDevice` refusal reaches the status bar; a start that went ahead, or any
            // other refusal, shows nothing here.
            if (refusal && *refusal == acquisition::StartRefusal::NoDevice)
                noDevice();
        });
}

bool MainWindow::choosePerStartFile(std::optional<ChosenDataFile>& chosen)
{
    // Before the first snapshot no settings are known, so nothing is asked and the start goes on.
    if (!m_snapshot)
        return true;
    const core::Settings& settings = m_snapshot->settings;
    const auto period = DataFileNaming::filePeriod(settings.filePeriodIndex());
    // The question comes only for the per-start period with the ask-each-run option on; every
    // other combination starts without it.
    if (period != acquisition::FilePeriod::PerStart || !settings.askFileNameEachRun())
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    const QString baseName = DataFileNaming::baseName(
        acquisition::FilePeriod::PerStart, now, settings.newFileStartTime(), m_setup.regional);
    // The preset is the file this start would get unasked: the data folder, a month subfolder when
    // that option is set, and a base name made from the current time.
    const QString preset =
        DataFileNaming::paths(settings.dataFolder(), settings.monthSubfolders(), now, baseName)
            .dataFile();
    const QString title = m_lang.text(u"Fil_termo");
    const QString filter =
        QStringLiteral("vst - ") + m_lang.text(u"File") + QStringLiteral(" (*.vst)");
    std::optional<QString> file;
    if (m_setup.askDataFile) {
        file = m_setup.askDataFile(this, title, preset, filter);
    } else {
        const QString typed = QFileDialog::getSaveFileName(this, title, preset, filter);
        if (!typed.isEmpty())
            file = typed;
    }
    // An empty or blank answer counts as a cancel, so polling stays off.
    if (!file || file->trimmed().isEmpty())
        return false;
    chosen = DataFileNaming::fromChosenFile(*file);
    return true;
}

void MainWindow::closeAfterLastWrite(int unwrittenLines, const QString& error)
{
    // Zero or a negative count means nothing was lost: save and close at once.
    if (unwrittenLines <= 0) {
        saveAndClose();
        return;
    }
    // For 3 lost lines the text reads the count and the `Unwr_lines` phrase, then the error with
    // native separators, a blank line, then the `Unwr_ask` question.
    const QString text = QString::number(unwrittenLines) + QLatin1Char(' ') +
                         m_lang.text(u"Unwr_lines") + QStringLiteral("\r\n") +
                         QDir::toNativeSeparators(error) + QStringLiteral("\r\n\r\n") +
                         m_lang.text(u"Unwr_ask");
    const auto answer = asker().ask(this, m_lang.text(u"Warning"), text,
                                    QMessageBox::Retry | QMessageBox::Save | QMessageBox::Discard,
                                    QMessageBox::Warning);
    // Discard quits without the lines; Retry writes again to the same place; Save first asks for
    // another folder.
    switch (answer) {
    case QMessageBox::Discard:
        saveAndClose();
        return;
    case QMessageBox::Retry:
        writeAgainBeforeClose(std::nullopt);
        return;
    case QMessageBox::Save:
        break;
    default:
        return; // the window stays, the lines with it
    }
    const QString title = m_lang.text(u"Vi_fold");
    std::optional<QString> folder;
    if (m_setup.askDataFolder) {
        folder = m_setup.askDataFolder(this, title, QString(), QString());
    } else {
        const QString picked = QFileDialog::getExistingDirectory(this, title);
        if (!picked.isEmpty())
            folder = picked;
    }
    // A cancelled folder choice does not close: it brings the same question back.
    if (!folder || folder->trimmed().isEmpty()) {
        closeAfterLastWrite(unwrittenLines, error);
        return;
    }
    writeAgainBeforeClose(folder);
}

void MainWindow::writeAgainBeforeClose(std::optional<QString> folder)
{
    using Outcome = std::pair<int, QString>; // lines still unwritten, the last write error
    // The outcome feeds back into `closeAfterLastWrite`, so the question returns until nothing is
    // left unwritten or the user discards or keeps the window.
    auto done = core::deliverTo<Outcome>(this, [this](const Outcome& outcome) {
        closeAfterLastWrite(outcome.first, outcome.second);
    });
    // An empty `folder` writes again to the original place; a given one writes the lines there
    // instead.
    m_acquisition.writeAgain(std::move(folder),
                             [done = std::move(done)](int remaining, const QString& error) {
                                 done({remaining, error});
                             });
}

} // namespace vostrand::shell::ui
