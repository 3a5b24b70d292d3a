#pragma once

#include <QPlainTextEdit>

namespace vostrand::recorders::ui {

// `RichEdit2`, the "таблица видимых точек": read-only text with tab stops, whose selected
// text the Delete key removes (to trim it before it is copied), and which says when the
// mouse moves over it (the main status bar then shows the line count).
class VisiblePointsText : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int kTabStops = 30;

    explicit VisiblePointsText(QWidget* parent = nullptr);

    void setTabWidth(int pixels);
    int tabWidth() const { return m_tabWidth; }

signals:
    void hovered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_tabWidth = 50;
};

} // namespace vostrand::recorders::ui
