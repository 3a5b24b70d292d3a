/*
 * Draws each model row as an icon plus text over an optional stretched background picture, and
 * lets the left mouse button move or toggle rows. Painting and hit testing both go through
 * itemRect, so they always agree. A press records the row and the point. Each move updates
 * m_dragBy and repaints. The release stores the new place or emits a toggle, clearing the drag
 * state first.
 */
#include "recorders/ui/schematic_view.h"

#include "core/ui/icons.h"
#include "recorders/series_palette.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace vostrand::recorders::ui {

namespace {

constexpr int kIcon = 16;
constexpr int kGridColumn = 140;
constexpr int kGridRow = 22;
constexpr int kMinimumDrag = 3;
// A picture is a background, not a poster: larger ones are refused.
constexpr qint64 kLargestPicture = 8192LL * 8192LL;

} // namespace

SchematicView::SchematicView(RecorderModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("MyListViewSchematic"));
    setAutoFillBackground(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &SchematicView::menuRequested);
}

bool SchematicView::loadPicture(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QImageReader reader(path);
    // reader.size() reads only the image header, so an oversized picture is refused before any
    // pixels are decoded. An invalid size skips the check and leaves the decision to read(). The
    // area is computed in 64 bits, so 65536 by 65536 cannot overflow.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kLargestPicture)
        return false;
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    m_picture = QPixmap::fromImage(image);
    update();
    return true;
}

QPoint SchematicView::placeOf(int row) const
{
    if (m_model.isValidRow(row) && m_model.row(row).schematicAt)
        return *m_model.row(row).schematicAt;
    // Rows fill columns top to bottom. With a height of 200, (200 - 4) / 22 gives 8 rows per
    // column, so row 10 lands at column 1, slot 2, which is (144, 48). max(1, …) keeps the
    // division defined when the widget is shorter than one row.
    const int perColumn = std::max(1, (height() - 4) / kGridRow);
    return {4 + (row / perColumn) * kGridColumn, 4 + (row % perColumn) * kGridRow};
}

QString SchematicView::textOf(int row) const
{
    const RecorderRow& shown = m_model.row(row);
    // A live recorder showing current values puts them in place of the name.
    if (m_model.view().options.test(WindowOption::ShowCurrentValues) && !shown.valueText.isEmpty())
        return shown.valueText + QLatin1Char(' ') + shown.unitsText;
    return shown.caption;
}

QRect SchematicView::itemRect(int row) const
{
    const QPoint at = placeOf(row) + (m_pressed == row ? m_dragBy : QPoint());
    const int width = kIcon + 4 + fontMetrics().horizontalAdvance(textOf(row)) + 4;
    return {at, QSize(width, std::max(kIcon, fontMetrics().height()) + 2)};
}

int SchematicView::rowAt(const QPoint& at) const
{
    // The search runs from the last row down because rows paint in order, so where items overlap
    // the one drawn on top wins.
    for (int row = m_model.rowCount() - 1; row >= 0; --row) {
        if (itemRect(row).contains(at))
            return row;
    }
    return -1;
}

void SchematicView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_picture.isNull())
        painter.drawPixmap(rect(), m_picture);
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const QRect item = itemRect(row);
        const RecorderRow& shown = m_model.row(row);
        core::ui::Icons::icon(shown.icon)
            .paint(&painter, QRect(item.topLeft() + QPoint(0, 1), QSize(kIcon, kIcon)));
        const quint32 colour = m_model.style(row).colour;
        painter.setPen(shown.checked
                           ? QColor(SeriesPalette::red(colour), SeriesPalette::green(colour),
                                    SeriesPalette::blue(colour))
                           : palette().color(QPalette::Disabled, QPalette::Text));
        const QRect text = item.adjusted(kIcon + 4, 0, 0, 0);
        painter.fillRect(text, QColor(255, 255, 255, 160));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, textOf(row));
    }
}

void SchematicView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    m_pressed = row;
    m_pressAt = event->position().toPoint();
    m_dragBy = {};
}

void SchematicView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_dragBy = event->position().toPoint() - m_pressAt;
    update();
}

void SchematicView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    const int row = *m_pressed;
    const QPoint by = event->position().toPoint() - m_pressAt;
    m_pressed.reset();
    m_dragBy = {};
    if (!m_model.isValidRow(row))
        return;
    // A Manhattan displacement under 3 pixels counts as a click: a displacement of (1, 1) toggles
    // the row, while (2, 1) moves it.
    if (by.manhattanLength() >= kMinimumDrag) {
        // placeOf no longer adds the drag here, so a row still on the grid gets its grid position
        // plus the displacement as its first stored place.
        m_model.row(row).schematicAt = placeOf(row) + by;
        emit rowMoved(row);
    } else {
        // The view only requests the opposite checked state; it does not set checked itself.
        emit rowToggled(row, !m_model.row(row).checked);
    }
    update();
}

} // namespace vostrand::recorders::ui
