/*
 * Turns presses on the sensor table into rowPressed signals. mousePressEvent works out whether the
 * press hit column 0's check indicator, reads the row's check state and picks a spread from the
 * modifiers and the button, then emits. A press on a check box is not passed to QTableView, and
 * m_boxPressed makes its release be swallowed. A double click on a box counts as one more press.
 */
#include "recorders/ui/recorder_list_view.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace vostrand::recorders::ui {

RecorderListView::RecorderListView(QWidget* parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("MyListView"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only from the edit key or a click on an already selected item.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height of one text line plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
}

bool RecorderListView::onCheckBox(const QModelIndex& index, const QPoint& at) const
{
    // Only column 0 has check boxes.
    if (index.column() != 0)
        return false;
    QStyleOptionViewItem option;
    // Builds the style option the view would paint this item with, adding a check indicator, so
    // the box rect matches what is drawn.
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    // Grows the box by 2 pixels on each side, so a press just off its edge still counts.
    return box.adjusted(-2, -2, 2, 2).contains(at);
}

void RecorderListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    const bool box = event->button() == Qt::LeftButton && onCheckBox(index, at);
    // The state is read from column 0 wherever in the row the press landed.
    const bool checked = index.siblingAtColumn(0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    using Spread = RecorderListRules::Spread;
    const Qt::KeyboardModifiers keys = event->modifiers();
    Spread spread = Spread::None;
    // Alt wins over Shift, Ctrl and the right button.
    if (keys & Qt::AltModifier)
        spread = Spread::All;
    else if ((keys & (Qt::ShiftModifier | Qt::ControlModifier)) ||
             event->button() == Qt::RightButton)
        spread = Spread::DeviceAndSignal;
    setCurrentIndex(index);
    m_boxPressed = box;
    // A box press reports the toggled state; any other press reports the current state unchanged.
    emit rowPressed(index.row(), box ? !checked : checked, spread, box);
    if (!box)
        QTableView::mousePressEvent(event);
}

void RecorderListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_boxPressed) {
        m_boxPressed = false;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void RecorderListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A double click on a box counts as a press, so it toggles again instead of opening an editor.
    if (onCheckBox(indexAt(at), at)) {
        // A quick second click on a check box is a second press, not an edit.
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

} // namespace vostrand::recorders::ui
