#include "core/ui/window_title_room.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>

namespace vostrand::core::ui {

namespace {

// The window icon, the close button and the frame's margins, with room to spare for the
// help or maximise buttons a window manager may add.
constexpr int kFrameRoom = 140;

void widen(QWidget& window)
{
    const int needed = WindowTitleRoom::neededWidth(window);
    if (window.minimumWidth() >= needed && window.width() >= needed)
        return;
    // A layout of fixed size would take the width back at its next activation; the default
    // one keeps a minimum width set on the window.
    if (QLayout* layout = window.layout();
        layout && layout->sizeConstraint() == QLayout::SetFixedSize) {
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    window.setMinimumWidth(std::max(window.minimumWidth(), needed));
    window.resize(std::max(window.width(), needed), window.height());
}

} // namespace

WindowTitleRoom::WindowTitleRoom(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

WindowTitleRoom::~WindowTitleRoom()
{
    qApp->removeEventFilter(this);
}

int WindowTitleRoom::neededWidth(const QWidget& window)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true); // many window managers draw the active caption bold
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kFrameRoom;
}

bool WindowTitleRoom::eventFilter(QObject* watched, QEvent* event)
{
    // Only windows matter. Events posted from other threads to plain objects (the command
    // queues' wake-ups) are left unread, as their receivers leave them.
    if (!watched->isWidgetType())
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::WindowTitleChange) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow() && (type == QEvent::Show || dialog->isVisible()))
            widen(*dialog);
    }
    return false;
}

} // namespace vostrand::core::ui
