#pragma once

#include <QObject>

class QWidget;

namespace vostrand::core::ui {

// Dialogs show their caption whole ("Интервал оси времени", not "Интер…емени"): while it
// lives, every dialog that opens, or whose caption changes while it shows, is made at least
// as wide as its caption beside the icon and the frame's buttons. The main window keeps one.
class WindowTitleRoom : public QObject
{
public:
    explicit WindowTitleRoom(QObject* parent = nullptr);
    ~WindowTitleRoom() override;

    // The width the caption of `window` needs, as it stands now.
    static int neededWidth(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vostrand::core::ui
