/*
 * Shows the reader's fragments as a checked list, together with the marking mode, "Все", merge,
 * open and separate, and returns the resulting ReaderChoice. Every user action first changes
 * m_choice, either through the reader's mark() for a row or through ReaderChoice's setters for the
 * boxes. showChoice then redraws all the widgets from m_choice. Because showChoice's own
 * setChecked calls emit toggled and itemChanged, the m_showing flag and signal blockers keep those
 * echoes from feeding back into m_choice.
 */
#include "archives/ui/archive_fragment_dialog.h"

#include "core/lang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vostrand::archives::ui {

// The order matters: build creates the widgets, fill adds one item per reader row, and only then
// can showChoice index those items by m_choice.marked.
ArchiveFragmentDialog::ArchiveFragmentDialog(const ArchiveReader& reader, const core::Lang& lang,
                                             QWidget* parent)
    : QDialog(parent)
    , m_reader(reader)
    , m_lang(lang)
    , m_choice(reader.initialChoice())
{
    setObjectName(QStringLiteral("TOKRightDlg8"));
    setWindowTitle(reader.caption());
    build();
    fill();
    showChoice();
}

// Runs the dialog modally and returns a copy of the choice only when OK was pressed; Cancel or
// closing the window gives nullopt.
std::optional<ReaderChoice> ArchiveFragmentDialog::run(const ArchiveReader& reader,
                                                       const core::Lang& lang, QWidget* parent)
{
    ArchiveFragmentDialog dialog(reader, lang, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

void ArchiveFragmentDialog::build()
{
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels(
        {m_lang.text(u"TOKRightDlg8.ColFile"), m_lang.text(u"TOKRightDlg8.ColStart"),
         m_lang.text(u"TOKRightDlg8.ColStep"), m_lang.text(u"TOKRightDlg8.ColFields"),
         m_lang.text(u"TOKRightDlg8.ColRecords"), m_lang.text(u"TOKRightDlg8.ColEvent")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_marking = new QComboBox(this);
    m_marking->addItems(
        {m_lang.text(u"TOKRightDlg8.MarkFile"), m_lang.text(u"TOKRightDlg8.MarkDay"),
         m_lang.text(u"TOKRightDlg8.MarkMonth"), m_lang.text(u"TOKRightDlg8.MarkYear")});
    m_all = new QCheckBox(m_lang.text(u"TOKRightDlg8.All"), this);
    m_all->setChecked(true);
    m_merge = new QCheckBox(m_lang.text(u"TOKRightDlg8.Merge"), this);
    m_merge->setToolTip(m_lang.text(u"TOKRightDlg8.MergeHint"));
    m_open = new QCheckBox(m_lang.text(u"TOKRightDlg8.Open"), this);
    m_separate = new QCheckBox(m_lang.text(u"TOKRightDlg8.Separate"), this);
    m_folder = new QLabel(this);
    m_choicePanel = new QLabel(this);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* marking = new QHBoxLayout;
    marking->addWidget(new QLabel(m_lang.text(u"TOKRightDlg8.Mark"), this));
    marking->addWidget(m_marking);
    marking->addWidget(m_all);
    marking->addStretch();
    auto* panels = new QHBoxLayout;
    panels->addWidget(m_folder, 1);
    panels->addWidget(m_choicePanel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(marking);
    layout->addWidget(m_merge);
    layout->addWidget(m_open);
    layout->addWidget(m_separate);
    layout->addWidget(m_buttons);
    layout->addLayout(panels);
    resize(720, 480);

    connect(m_list, &QTreeWidget::itemChanged, this, &ArchiveFragmentDialog::rowChanged);
    // Sets every mark directly, without going through the reader's mark(). showChoice never writes
    // m_all, so this handler needs no m_showing guard.
    connect(m_all, &QCheckBox::toggled, this, [this](bool on) {
        m_choice.marked.assign(m_choice.marked.size(), on);
        showChoice();
    });
    connect(m_merge, &QCheckBox::toggled, this, [this](bool on) {
        // showChoice calls setChecked on this box, which emits toggled; without this guard the
        // setter would run again and call showChoice from inside itself.
        if (m_showing)
            return;
        m_choice.setMerge(on);
        showChoice();
    });
    connect(m_open, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing)
            return;
        m_choice.openMerged = on;
        showChoice();
    });
    connect(m_separate, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing)
            return;
        m_choice.setSeparate(on);
        showChoice();
    });
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The blocker keeps item creation from reaching rowChanged. Items get only the checkable flag
// here; their check states come from m_choice in showChoice.
void ArchiveFragmentDialog::fill()
{
    const QSignalBlocker blocker(m_list);
    QList<QTreeWidgetItem*> items;
    for (const FragmentRow& row : m_reader.rows()) {
        auto* item = new QTreeWidgetItem(
            QStringList{row.file, row.start, row.step, row.fields, row.records, row.event});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        items << item;
    }
    m_list->addTopLevelItems(items);
}

// The combo's current index is cast straight to MarkingMode, so its four items must stay in the
// enum's order. The reader decides which marks change, and showChoice then shows all of them.
void ArchiveFragmentDialog::rowChanged(QTreeWidgetItem* item, int column)
{
    if (m_showing || column != 0)
        return;
    const int row = m_list->indexOfTopLevelItem(item);
    m_reader.mark(m_choice, row, item->checkState(0) == Qt::Checked,
                  static_cast<MarkingMode>(m_marking->currentIndex()));
    showChoice();
}

// Assumes m_choice.marked has one entry per list row. m_showing covers the box updates, and the
// list blocker covers the check states, so no handler writes back while the view is being redrawn.
void ArchiveFragmentDialog::showChoice()
{
    m_showing = true;
    {
        const QSignalBlocker blocker(m_list);
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            m_list->topLevelItem(i)->setCheckState(
                0, m_choice.marked[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
    }
    m_merge->setChecked(m_choice.merge);
    m_open->setChecked(m_choice.openMerged);
    // "Open" only makes sense for a merged result, so it is disabled whenever merge is off.
    m_open->setEnabled(m_choice.merge);
    m_separate->setChecked(m_choice.separate);
    m_showing = false;
    m_choicePanel->setText(
        m_lang.text(u"TOKRightDlg8.Choice") + QString::number(m_choice.markedCount()) +
        m_lang.text(u"TOKRightDlg8.Of") + QString::number(m_choice.marked.size()));
    // When merging, the panel shows the merged file's path; otherwise it shows the folder that
    // would hold it.
    m_folder->setText(m_choice.merge ? QDir::toNativeSeparators(m_reader.mergedPath())
                                     : m_lang.text(u"TOKRightDlg8.Folder") + QLatin1Char(' ') +
                                           QDir::toNativeSeparators(
                                               QFileInfo(m_reader.mergedPath()).absolutePath()));
    // OK follows the choice's own acceptable() rule, checked again after every change.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_choice.acceptable());
}

} // namespace vostrand::archives::ui
