#pragma once

#include "recorders/recorder_model.h"

#include <optional>

#include <QPixmap>
#include <QPoint>
#include <QWidget>

namespace vostrand::recorders::ui {

// The sensor rows over the plant's schematic (window option 8): the picture stretched over the
// whole area, each row an icon with its caption (a live recorder with current values shows
// the value and units instead) where the row was put. A row is dragged to another place and
// moves by the mouse's displacement; a click on it checks or unchecks it.
class SchematicView : public QWidget
{
    Q_OBJECT

public:
    explicit SchematicView(RecorderModel& model, QWidget* parent = nullptr);

    // False when the file cannot be read as a picture (the list then keeps its own look).
    bool loadPicture(const QString& path);
    const QPixmap& picture() const { return m_picture; }
    // Where row `row` stands: its stored place, or a grid in row order.
    QPoint placeOf(int row) const;
    QRect itemRect(int row) const;
    int rowAt(const QPoint& at) const;

signals:
    void rowToggled(int row, bool checked);
    void rowMoved(int row);
    void menuRequested(const QPoint& at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString textOf(int row) const;

    RecorderModel& m_model;
    QPixmap m_picture;
    std::optional<int> m_pressed;
    QPoint m_pressAt;
    QPoint m_dragBy;
};

} // namespace vostrand::recorders::ui
