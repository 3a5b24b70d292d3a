/*
 * The Parameters tab: a wrapping, selectable label above a read-only four-column table, both drawn
 * from an optional ParameterTable that enter() builds from the live device record and openFile()
 * loads from an ini file. Both paths end in show(), which stores the table and its folder, sets
 * the label and redraws the rows. editRow() changes one row through the table and redraws only the
 * rows, while saveFile() writes the held table to a chosen file. Each step that can change whether
 * Open or Save is usable emits commandsChanged.
 */
#include "panel/ui/parameters_page.h"

#include "core/ui/file_prompt.h"
#include "core/ui/message_asker.h"
#include "panel/ui/panel_files.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vostrand::panel::ui {

ParametersPage::ParametersPage(core::TextTable texts, core::ui::MessageAsker& asker,
                               core::ui::FilePrompt& files, QWidget* parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_asker(asker)
    , m_files(files)
{
    setObjectName(QStringLiteral("ParametersPage"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ParametersLabel"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_rows = new QTableWidget(0, 4, this);
    m_rows->setObjectName(QStringLiteral("ParametersTable"));
    // Cells are never edited in place; a click goes through editRow, which asks for the new text
    // in a dialog.
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rows->verticalHeader()->hide();
    m_rows->horizontalHeader()->setStretchLastSection(true);
    // cellClicked carries row and column, but the lambda takes only the row, so a click in any
    // column edits that row.
    connect(m_rows, &QTableWidget::cellClicked, this, [this](int row) { editRow(row); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_label);
    layout->addWidget(m_rows, 1);
}

void ParametersPage::enter(const core::DeviceRecord& device, const core::SensorTable& sensors,
                           int deviceIndex, EngineerPassword& password, const QString& folder)
{
    // A cancelled dialog leaves the password as it was; the table is still shown, built locked or
    // unlocked by password.unlocked().
    if (password.mustAsk()) {
        const std::optional<QString> code = m_asker.askPassword(
            this, m_texts.text(u"PnlParPasswordCaption"), m_texts.text(u"PnlParPasswordPrompt"));
        if (code)
            password.enter(*code);
    }
    show(ParameterTable::ofDevice(device, sensors, deviceIndex, password.unlocked(), m_texts),
         folder);
}

void ParametersPage::openFile(const QString& folder)
{
    const core::ui::FileQuestion question{m_texts.text(u"PnlParOpenTitle"), folder, QString(),
                                          m_texts.text(u"PnlParOpenFilter"), QStringLiteral("ini")};
    const std::optional<QString> path = m_files.openFile(this, question);
    if (!path)
        return;
    // An opened file keeps the lock state of the table shown now; with no table yet it is opened
    // locked.
    const bool unlocked = m_table && m_table->unlocked();
    OpenedParameters opened = ParameterTable::open(*path, unlocked, m_texts);
    // On failure the table shown before stays in place and only the message is reported.
    if (!opened.table) {
        m_asker.inform(this, m_texts.text(u"Warning"), opened.message, QMessageBox::Warning);
        return;
    }
    show(std::move(*opened.table), folder);
}

void ParametersPage::saveFile(const QString& folder)
{
    if (!m_table)
        return;
    core::ui::FileQuestion question{m_texts.text(u"PnlParSaveHint"), folder,
                                    m_table->proposedFileName(), m_texts.text(u"PnlParOpenFilter"),
                                    QStringLiteral("ini")};
    const std::optional<QString> path = askPanelSaveFile(m_files, m_asker, this, question, m_texts);
    if (!path)
        return;
    // A failed save reports the native path followed by the table's error text.
    const core::FileResult saved = m_table->save(*path);
    if (!saved.ok) {
        m_asker.inform(this, m_texts.text(u"Warning"),
                       QDir::toNativeSeparators(*path) + QStringLiteral(": ") + saved.error,
                       QMessageBox::Warning);
        return;
    }
    // Lets the tool bar re-read canSave and canOpen after the save.
    emit commandsChanged();
}

void ParametersPage::editRow(int row)
{
    if (!m_table || row < 0)
        return;
    // A locked table is not edited; the label shows the locked-edit text instead, until the next
    // show() puts the table's label back.
    if (!m_table->unlocked()) {
        m_label->setText(core::withLineFeeds(m_table->lockedEditLabel()));
        return;
    }
    const std::vector<ParameterRow> rows = m_table->rows();
    // rows is a copy taken now; the check ignores clicks past its end.
    if (row >= static_cast<int>(rows.size()))
        return;
    // The dialog starts with the row's current value.
    const std::optional<QString> typed = m_asker.askText(
        this, m_table->editCaption(), m_table->editPrompt(row), rows.at(std::size_t(row)).value);
    if (!typed)
        return;
    const ParameterEdit edit = m_table->edit(row, *typed);
    // A rejected value is reported and the rows are not redrawn.
    if (!edit.accepted) {
        m_asker.inform(this, m_texts.text(u"Warning"), edit.error, QMessageBox::Warning);
        return;
    }
    // Only the rows are redrawn; the label keeps its text.
    showRows();
    emit commandsChanged();
}

QString ParametersPage::labelText() const
{
    return m_label->text();
}

void ParametersPage::show(ParameterTable table, const QString& folder)
{
    m_table = std::move(table);
    m_folder = folder;
    // The label names the folder with native separators.
    m_label->setText(core::withLineFeeds(m_table->label(QDir::toNativeSeparators(folder))));
    showRows();
    emit commandsChanged();
}

void ParametersPage::showRows()
{
    const std::vector<ParameterRow> rows = m_table->rows();
    // headers() is one tab-separated string, split into the column titles.
    m_rows->setHorizontalHeaderLabels(m_table->headers().split(QLatin1Char('\t')));
    m_rows->setRowCount(static_cast<int>(rows.size()));
    // Rows read from the device are bold; rows opened from a file are regular.
    const bool bold = m_table->source() == ParameterTable::Source::Device;
    for (int index = 0; index < static_cast<int>(rows.size()); ++index) {
        const ParameterRow& row = rows.at(std::size_t(index));
        const QString cells[] = {row.name, row.value, row.description, row.usedIn};
        for (int column = 0; column < 4; ++column) {
            // setItem takes ownership of each new item and replaces the one before it, and
            // setRowCount has already dropped rows past the new count.
            auto* item = new QTableWidgetItem(cells[column]);
            QFont font = item->font();
            font.setBold(bold);
            item->setFont(font);
            m_rows->setItem(index, column, item);
        }
    }
    m_rows->resizeColumnsToContents();
}

} // namespace vostrand::panel::ui
