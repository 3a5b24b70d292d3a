/*
 * A read-only, unwrapped text view with a settable tab width that still lets Delete remove a
 * selection, and that emits hovered on every mouse move.
 */
#include "recorders/ui/visible_points_text.h"

#include <QKeyEvent>
#include <QTextCursor>

namespace vostrand::recorders::ui {

VisiblePointsText::VisiblePointsText(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("RichEdit2"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setMouseTracking(true);
    // The viewport receives the mouse events, so it needs tracking too for moves without a pressed
    // button to arrive.
    viewport()->setMouseTracking(true);
    setTabWidth(m_tabWidth);
}

void VisiblePointsText::setTabWidth(int pixels)
{
    m_tabWidth = std::clamp(pixels, 10, 1000);
    setTabStopDistance(m_tabWidth);
}

void VisiblePointsText::keyPressEvent(QKeyEvent* event)
{
    // Read-only mode blocks edits from keys, so the selection is removed directly through a
    // cursor.
    if (event->key() == Qt::Key_Delete && textCursor().hasSelection()) {
        QTextCursor cursor = textCursor();
        cursor.removeSelectedText();
        setTextCursor(cursor);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void VisiblePointsText::mouseMoveEvent(QMouseEvent* event)
{
    emit hovered();
    QPlainTextEdit::mouseMoveEvent(event);
}

} // namespace vostrand::recorders::ui
