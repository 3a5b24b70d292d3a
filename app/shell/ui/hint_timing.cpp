#include "shell/ui/hint_timing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace vostrand::shell::ui {

namespace {

// The application's style with the hint's delay changed; Qt reads the delay from the style.
class HintDelayStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return HintTiming::kShowDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QAbstractItemView* viewOfViewport(QObject* watched)
{
    auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
    // A header shows its sections' hints its own way.
    if (!view || qobject_cast<QHeaderView*>(view))
        return nullptr;
    return view->viewport() == watched ? view : nullptr;
}

// An item view shows its row's hint itself, without a way to say for how long.
bool showRowHint(QAbstractItemView& view, const QHelpEvent& help)
{
    const QModelIndex index = view.indexAt(help.pos());
    const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    // Leaving the row's rectangle ends the hint: the next row gets its own.
    QToolTip::showText(help.globalPos(), tip, view.viewport(), view.visualRect(index),
                       HintTiming::kShowTimeMs);
    return true;
}

} // namespace

HintTiming::HintTiming(QObject* parent)
    : QObject(parent)
    , m_previousStyle(QApplication::style()->name())
{
    QApplication::setStyle(new HintDelayStyle(QStyleFactory::create(m_previousStyle)));
    qApp->installEventFilter(this);
}

HintTiming::~HintTiming()
{
    qApp->removeEventFilter(this);
    QApplication::setStyle(m_previousStyle);
}

bool HintTiming::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    if (QAbstractItemView* view = viewOfViewport(watched)) {
        if (!showRowHint(*view, *static_cast<QHelpEvent*>(event)))
            event->ignore();
        return true;
    }
    // A control shows its own hint for as long as it is told.
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->toolTipDuration() < 0)
        widget->setToolTipDuration(kShowTimeMs);
    return false;
}

} // namespace vostrand::shell::ui
