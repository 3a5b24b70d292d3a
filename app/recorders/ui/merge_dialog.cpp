/*
 * Runs a dialog that merges data files one at a time. Each click on Add asks the chooser for a
 * file, hands it to a DataFileMerge and lists it. Save writes the merged total and reports each
 * failure through the message asker. Save stays disabled until an add succeeds. The finish button,
 * which only accepts the dialog, stays disabled until a save succeeds, and the save button then
 * disables itself until another file is added.
 */
#include "recorders/ui/merge_dialog.h"

#include "core/lang.h"
#include "core/ui/message_asker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vostrand::recorders::ui {

namespace {

// The default chooser: an empty name from the open dialog means it was cancelled, and that becomes
// nullopt.
std::optional<QString> askWithFileDialog(QWidget* parent, const QString& title,
                                         const QString& start, const QString& filter)
{
    const QString file = QFileDialog::getOpenFileName(parent, title, start, filter);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

} // namespace

// A null chooser falls back to the file dialog, so m_chooser is always callable.
MergeDialog::MergeDialog(const core::Lang& lang, core::ui::MessageAsker& asker, QString dataFolder,
                         FileChooser chooser, QWidget* parent)
    : QDialog(parent)
    , m_lang(lang)
    , m_asker(asker)
    , m_chooser(chooser ? std::move(chooser) : FileChooser(askWithFileDialog))
    , m_folder(std::move(dataFolder))
{
    setObjectName(QStringLiteral("TOKRightDlg13"));
    setWindowTitle(m_lang.text(u"TOKRightDlg13.Caption"));
    auto* instruction = new QLabel(core::withLineFeeds(m_lang.text(u"TOKRightDlg13.Text")));
    m_files = new QListWidget;
    m_files->setObjectName(QStringLiteral("ListBox1"));
    m_add = new QPushButton(m_lang.text(u"TOKRightDlg13.Button1"));
    m_add->setObjectName(QStringLiteral("Button1"));
    m_save = new QPushButton(m_lang.text(u"TOKRightDlg13.Button2"));
    m_save->setObjectName(QStringLiteral("Button2"));
    // Both buttons start disabled. addFile enables Save and saveTotal enables the finish button,
    // so the dialog can only be finished after a save.
    m_save->setEnabled(false);
    m_finish = new QPushButton(m_lang.text(u"TOKRightDlg13.OKBtn"));
    m_finish->setObjectName(QStringLiteral("OKBtn"));
    m_finish->setEnabled(false);
    m_status = new QStatusBar;
    m_status->setSizeGripEnabled(false);
    m_status->showMessage(QStringLiteral(" "));
    connect(m_add, &QPushButton::clicked, this, &MergeDialog::addFile);
    connect(m_save, &QPushButton::clicked, this, &MergeDialog::saveTotal);
    connect(m_finish, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_save);
    buttons->addStretch();
    buttons->addWidget(m_finish);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction);
    layout->addWidget(m_files, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    resize(520, 420);
}

QString MergeDialog::statusText() const
{
    return m_status->currentMessage();
}

void MergeDialog::addFile()
{
    const auto file = m_chooser(this, m_lang.text(u"TOKRightDlg13.OpenDialog.Title"), m_folder,
                                m_lang.text(u"TOKRightDlg13.OpenDialog.Filter"));
    if (!file)
        return;
    // The wait cursor covers only the blocking add. It is restored before any warning box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const core::FileResult added = m_merge.add(*file);
    QApplication::restoreOverrideCursor();
    // On failure nothing else changes: the folder, the list, the button text and the status all
    // stay as they were.
    if (!added.ok) {
        m_asker.inform(this, windowTitle(),
                       QDir::toNativeSeparators(added.fileName) + QStringLiteral(": ") +
                           added.error,
                       QMessageBox::Warning);
        return;
    }
    // The next chooser opens in the folder of the last file that was added.
    m_folder = QFileInfo(*file).absolutePath();
    m_files->addItem(QFileInfo(*file).fileName());
    m_add->setText(m_lang.text(u"Add_next_file"));
    m_save->setEnabled(true);
    // The status shows the running totals after each add, for example the files text, then 2, then
    // the lines text, then the merged line count.
    m_status->showMessage(
        m_lang.text(u"TOKRightDlg13.Files") + QString::number(m_merge.fileCount()) +
        m_lang.text(u"TOKRightDlg13.Lines") + QString::number(m_merge.lineCount()));
}

void MergeDialog::saveTotal()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DataFileMerge::Saved saved = m_merge.save();
    QApplication::restoreOverrideCursor();
    // A failed main save leaves m_saved false and the finish button disabled, so Save can be tried
    // again.
    if (!saved.data.ok) {
        m_asker.inform(this, windowTitle(),
                       QDir::toNativeSeparators(saved.data.fileName) + QStringLiteral(": ") +
                           saved.data.error,
                       QMessageBox::Warning);
        return;
    }
    // A failed copy is only reported. It does not stop the save from counting as done.
    for (const core::FileResult& failed : saved.failedCopies)
        m_asker.inform(this, windowTitle(),
                       QDir::toNativeSeparators(failed.fileName) + QStringLiteral(": ") +
                           failed.error,
                       QMessageBox::Warning);
    m_saved = true;
    // The status names the saved file as the merge prefix followed by the first added file's name.
    m_status->showMessage(m_lang.text(u"TOKRightDlg13.Saved") +
                          QLatin1String(DataFileMerge::kPrefix) + m_merge.names().first());
    m_finish->setEnabled(true);
    // Save is disabled once the total is written. A later successful add enables it again.
    m_save->setEnabled(false);
}

} // namespace vostrand::recorders::ui
