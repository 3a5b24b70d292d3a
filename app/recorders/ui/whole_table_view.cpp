/*
 * A grid view for WholeTableModel. Its context menu offers copy (forwarded as copyRequested) and a
 * format toggle, and Ctrl+C is bound to the toggle. selection turns the selected cells into a row
 * range plus the sorted series they touch. setTableModel must be used instead of setModel, so that
 * m_table is set for the toggle and for selection.
 */
#include "recorders/ui/whole_table_view.h"

#include "recorders/ui/whole_table_model.h"

#include <algorithm>
#include <set>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace vostrand::recorders::ui {

WholeTableView::WholeTableView(QWidget* parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("ChartGrid1"));
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_menu = new QMenu(this);
    // Captions come with setMenuTexts().
    QAction* copy = m_menu->addAction(QString());
    copy->setObjectName(QStringLiteral("GridCopy"));
    connect(copy, &QAction::triggered, this, &WholeTableView::copyRequested);
    QAction* format = m_menu->addAction(QString());
    format->setObjectName(QStringLiteral("GridFormat"));
    connect(format, &QAction::triggered, this, [this] {
        if (m_table && currentIndex().isValid())
            m_table->toggleFormat(currentIndex().column());
    });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(viewport()->mapToGlobal(at)); });
}

void WholeTableView::setMenuTexts(const QString& copy, const QString& format)
{
    if (auto* action = m_menu->findChild<QAction*>(QStringLiteral("GridCopy")))
        action->setText(copy);
    if (auto* action = m_menu->findChild<QAction*>(QStringLiteral("GridFormat")))
        action->setText(format);
}

void WholeTableView::setTableModel(WholeTableModel* model)
{
    m_table = model;
    setModel(model);
    // As wide as a date-time and 18 pixels more, whatever the font.
    const int dateTimeWidth =
        fontMetrics().horizontalAdvance(QStringLiteral("28.12.2026 23:59:58")) + 18;
    // Widths follow the font: the number column fits four digits plus 45 pixels, and the time
    // column fits a full date-time.
    setColumnWidth(0, 45 + fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    setColumnWidth(1, dateTimeWidth);
}

WholeTableView::Selection WholeTableView::selection() const
{
    Selection made;
    const QModelIndexList chosen =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (chosen.isEmpty())
        return made;
    // std::set sorts the series and drops the repeats that come from several cells in one column.
    std::set<int> series;
    made.first = chosen.front().row();
    made.last = made.first;
    for (const QModelIndex& index : chosen) {
        // first and last are the smallest and largest selected rows.
        made.first = std::min<qint64>(made.first, index.row());
        made.last = std::max<qint64>(made.last, index.row());
        if (m_table && m_table->seriesOfColumn(index.column()) >= 0)
            series.insert(m_table->seriesOfColumn(index.column()));
    }
    // A selection that covers only the number or time columns counts as all series.
    if (series.empty() && m_table) {
        for (int c = WholeTableModel::kFirstSeriesColumn; c < m_table->columnCount(); ++c)
            series.insert(m_table->seriesOfColumn(c));
    }
    made.series.assign(series.begin(), series.end());
    return made;
}

void WholeTableView::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+C in this grid toggles the column's number format; its menu copies.
    if (event->matches(QKeySequence::Copy)) {
        // The shortcut is accepted even without a model or a current cell, so the base view never
        // copies.
        if (m_table && currentIndex().isValid())
            m_table->toggleFormat(currentIndex().column());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace vostrand::recorders::ui
