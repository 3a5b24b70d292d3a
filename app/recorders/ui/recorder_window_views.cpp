// The recorder window's tables, dialogs, schematic and looks.
#include "core/ui/message_asker.h"
#include "recorders/recorder_tables.h"
#include "recorders/series_palette.h"
#include "recorders/ui/axis_dialog.h"
#include "recorders/ui/font_looks.h"
#include "recorders/ui/interval_analysis.h"
#include "recorders/ui/line_dialog.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/ui/recorder_list_view.h"
#include "recorders/ui/recorder_printer.h"
#include "recorders/ui/recorder_row_model.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/schematic_view.h"
#include "recorders/ui/table_output.h"
#include "recorders/ui/visible_points_text.h"
#include "recorders/ui/whole_table_model.h"
#include "recorders/ui/whole_table_view.h"
#include "recorders/ui/window_settings_dialog.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QMdiArea>
#include <QMoveEvent>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace vostrand::recorders::ui {

namespace {

// Keeps at least this much of a stored window inside the area, so it can be taken again.
constexpr int kReachable = 60;

} // namespace

// Tool actions are found by object name through toolAction, and any that is missing is skipped.
// m_intervals and m_output are created here, so they stay null until this runs, and
// IntervalAnalysis is created before the TntToolButton6 connection that uses it.
void RecorderWindow::connectTools()
{
    const auto onTool = [this](const char* name, auto handler) {
        if (QAction* action = toolAction(QLatin1String(name)))
            connect(action, &QAction::triggered, this, handler);
    };
    onTool("TntToolButton9", [this] { showView(View::Chart); });
    onTool("TntToolButton7", [this] { showView(View::VisiblePoints); });
    onTool("TntToolButton8", [this] { showView(View::WholeTable); });
    onTool("TntToolButton1", [this] { copyForOtherPrograms(); });
    onTool("TntToolButton2", [this] { exportToWorkbook(); });
    onTool("TntToolButton3", [this] { print(); });
    onTool("TntToolButton5", [this] { saveAsText(); });
    onTool("TntToolButton4", [this] { openWindowSettings(); });
    onTool("TntToolButton13", [this] { fitSchematic(); });
    onTool("TntToolButton14", [this] { moveList(); });
    connect(m_chart, &RecorderChart::axisClicked, this, &RecorderWindow::openAxisDialog);
    connect(m_chart, &RecorderChart::curveClicked, this, &RecorderWindow::openLineDialog);
    m_intervals = new IntervalAnalysis(*m_model, *m_chart, m_environment, this);
    onTool("TntToolButton6", [this] { m_intervals->showHelp(); });
    connect(m_chart, &RecorderChart::curveMarked, m_intervals, &IntervalAnalysis::mark);
    m_output = new TableOutput(*m_model, m_environment, this);
    connect(m_output, &TableOutput::progress, this, [this](qint64 done, qint64 total) {
        // A total of zero or less hides the row and clears the activity status; this also keeps
        // the division below from dividing by zero.
        if (total <= 0) {
            m_progressRow->hide();
            m_environment.status(core::StatusKind::Activity, QString());
            return;
        }
        m_progress->setRange(0, 1000);
        // The bar counts in thousandths: 3 done of 8 gives 1000 * 3 / 8 = 375. The product is
        // computed in qint64, so large byte counts do not overflow before the division.
        m_progress->setValue(static_cast<int>(1000 * done / total));
        m_progressRow->show();
        m_environment.status(core::StatusKind::Activity,
                             m_environment.text(u"TChildForm.Saving") + QString::number(done));
    });
    connect(m_text, &VisiblePointsText::hovered, this, [this] {
        // The record count shown is the text's block count less three: 103 blocks show 100.
        const int lines = m_text->document()->blockCount();
        m_environment.status(core::StatusKind::LinkMessage,
                             QLatin1Char(' ') + m_environment.text(u"Sample") +
                                 QStringLiteral(". ") + m_environment.text(u"Records") +
                                 QLatin1Char(' ') + QString::number(lines - 3));
    });
    connect(m_grid, &WholeTableView::copyRequested, this, [this] {
        const WholeTableView::Selection chosen = m_grid->selection();
        // A negative first index means nothing is selected, and the clipboard is left untouched.
        if (chosen.first < 0)
            return;
        // The chosen rows of the chosen series are formatted with the regional settings,
        // significant digits and decimals from the environment.
        QApplication::clipboard()->setText(RecorderTables::copyRows(
            *m_model, chosen.first, chosen.last, chosen.series,
            {m_environment.regional, m_environment.settings.significantDigits,
             m_environment.settings.decimals}));
    });
    connect(m_schematic, &SchematicView::rowMoved, this, [this] { m_schematic->update(); });
}

void RecorderWindow::showView(View view)
{
    // m_shown is set first so that applyButtonStates at the end sees the new view.
    m_shown = view;
    switch (view) {
    case View::Chart:
        m_views->setCurrentWidget(m_chart);
        m_chart->requestReplot();
        break;
    case View::VisiblePoints:
        // The text is rebuilt each time the view is shown, so it matches the chart's current axes
        // and pixel width.
        fillVisiblePoints();
        m_views->setCurrentWidget(m_text);
        break;
    case View::WholeTable:
        // The static_cast relies on the grid's model being a WholeTableModel; it is refreshed
        // before it is shown.
        static_cast<WholeTableModel*>(m_grid->model())->refresh();
        m_views->setCurrentWidget(m_grid);
        break;
    }
    applyButtonStates();
}

void RecorderWindow::fillVisiblePoints()
{
    // One line per pixel column of the time axis as the chart lays it out.
    const QRect rect = m_chart->axisRect()->rect();
    // The axis rectangle's left and right pixels bound the lines produced, and each line's label
    // uses the "PixOfGra" text.
    const QStringList lines = RecorderTables::visiblePoints(
        *m_model, rect.left(), rect.right(), m_environment.text(u"PixOfGra"),
        {m_environment.regional, m_environment.settings.significantDigits,
         m_environment.settings.decimals});
    m_text->setPlainText(lines.join(u'\n'));
}

// Each view's own button is disabled while that view shows. Copying and printing are off in the
// whole table, and exporting and saving as text are off while the chart shows. The settings,
// schematic fit and list move buttons also respect the program lock.
void RecorderWindow::applyButtonStates()
{
    const bool chart = m_shown == View::Chart;
    const bool text = m_shown == View::VisiblePoints;
    const bool grid = m_shown == View::WholeTable;
    const auto enable = [this](const char* name, bool on) {
        if (QAction* action = toolAction(QLatin1String(name)))
            action->setEnabled(on);
    };
    enable("TntToolButton9", !chart);
    enable("TntToolButton7", !text);
    enable("TntToolButton8", !grid);
    enable("TntToolButton1", !grid);
    enable("TntToolButton2", !chart);
    enable("TntToolButton3", !grid);
    enable("TntToolButton5", !chart);
    enable("TntToolButton4", chart && !m_environment.settings.settingsLocked);
    enable("TntToolButton11", chart);
    enable("TntToolButton13", m_model->view().options.test(WindowOption::Schematic) &&
                                  !m_environment.settings.settingsLocked);
    enable("TntToolButton14", !m_environment.settings.settingsLocked);
    // The navigation buttons act on the chart; the window's width buttons set the table's
    // tab width while the visible points show.
    for (QToolButton* button : m_chartArea->findChildren<QToolButton*>()) {
        const QString name = button->objectName();
        const bool widths =
            name == QLatin1String("SpeedButton8") || name == QLatin1String("SpeedButton9");
        const bool panelToggle = button == m_panelToggle || name == QLatin1String("SpeedButton1");
        // With the visible points shown, SpeedButton8 and SpeedButton9 stay enabled while, for
        // example, SpeedButton2 is disabled; both panel toggles are enabled in every view.
        button->setEnabled(chart || panelToggle || (widths && text));
    }
}

void RecorderWindow::copyForOtherPrograms()
{
    // In the whole-table view nothing is copied here; the grid's own copyRequested handles copying
    // there.
    if (m_shown == View::Chart)
        QApplication::clipboard()->setPixmap(m_chart->toPixmap());
    else if (m_shown == View::VisiblePoints)
        QApplication::clipboard()->setText(m_text->toPlainText());
}

void RecorderWindow::exportToWorkbook()
{
    // The visible-points lines go to the export only while that view shows; otherwise an empty
    // list is passed. saveAsText below follows the same rule.
    m_output->exportWorkbook(m_shown == View::VisiblePoints
                                 ? m_text->toPlainText().split(QLatin1Char('\n'))
                                 : QStringList());
}

void RecorderWindow::saveAsText()
{
    m_output->save(m_shown == View::VisiblePoints ? m_text->toPlainText().split(QLatin1Char('\n'))
                                                  : QStringList());
}

void RecorderWindow::print()
{
    // In the whole-table view nothing is printed; its print button is disabled there anyway.
    if (m_shown == View::VisiblePoints)
        RecorderPrinter::printText(*m_text, this);
    else if (m_shown == View::Chart)
        RecorderPrinter::previewChart(*m_chart, m_environment.run->printMargins, this);
}

void RecorderWindow::rightAxisMaybeFitted(bool rightBefore)
{
    updateRightPanel();
    bool rightNow = false;
    // Every row's style is scanned, checked or not, the same way openLineDialog takes rightBefore.
    for (int s = 0; s < m_model->rowCount(); ++s)
        rightNow |= m_model->style(s).rightAxis;
    // The right axis is fitted only when no row used it before and one does now, so a right axis
    // already in use keeps its range.
    if (!rightBefore && rightNow)
        fitValues(true);
}

void RecorderWindow::openAxisDialog(int axis)
{
    // Any number other than 0 or 1 opens the right axis.
    const AxisDialog::Axis which = axis == 0   ? AxisDialog::Axis::Time
                                   : axis == 1 ? AxisDialog::Axis::Left
                                               : AxisDialog::Axis::Right;
    AxisDialog dialog(which, m_model->view(), m_environment, this);
    // A cancelled dialog changes nothing in the view.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Limits the user set stay: a fit still waiting for the first points is dropped.
    if (which != AxisDialog::Axis::Time)
        m_fitWhenDataShows = false;
    const AxisDialog::Outcome outcome = dialog.apply(m_model->view());
    // The dialog's message is shown as a warning, but the view is still refreshed afterwards.
    if (!outcome.message.isEmpty() && m_environment.asker)
        m_environment.asker->inform(this, m_environment.text(u"Error"), outcome.message,
                                    QMessageBox::Warning);
    viewChanged();
}

void RecorderWindow::openLineDialog(int series, qint64 row)
{
    if (!m_model->isValidRow(series))
        return;
    // The right-axis use is taken before the dialog, so rightAxisMaybeFitted can tell whether this
    // edit moved the first series onto the right axis.
    bool rightBefore = false;
    for (int s = 0; s < m_model->rowCount(); ++s)
        rightBefore |= m_model->style(s).rightAxis;
    LineDialog dialog(*m_model, series, row, m_environment, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    LineDialog::apply(*m_model, series, dialog.result());
    // Highlighting is cleared for the edited series so that the style applied next is the one the
    // dialog set.
    if (m_model->view().highlighted == series)
        m_model->view().highlighted = -1;
    m_chart->applyStyles();
    m_rows->rowsChanged(series, series);
    pointsReplaced();
    rightAxisMaybeFitted(rightBefore);
}

void RecorderWindow::openWindowSettings()
{
    // The current widget state is stored first, so the dialog starts from the frame and fonts the
    // window shows now.
    storeLook();
    WindowSettingsDialog dialog(m_model->view(), m_environment, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.apply(m_model->view());
    applyFonts();
    applyLock();
    applySchematic();
    viewChanged();
    applyButtonStates();
}

void RecorderWindow::chooseSchematic()
{
    const QString chosen = QFileDialog::getOpenFileName(
        this, m_environment.text(u"Schematic.Title"), m_environment.settings.dataFolder,
        m_environment.text(u"Schematic.Filter"));
    // A cancelled file dialog returns an empty path and nothing changes.
    if (chosen.isEmpty())
        return;
    m_model->view().schematicPath = chosen;
    m_model->view().options.set(WindowOption::Schematic, true);
    applySchematic();
    fitSchematic();
    applyButtonStates();
}

void RecorderWindow::applySchematic()
{
    RecorderView& view = m_model->view();
    const bool shown =
        view.options.test(WindowOption::Schematic) && m_schematic->loadPicture(view.schematicPath);
    m_listArea->setCurrentWidget(shown ? static_cast<QWidget*>(m_schematic)
                                       : static_cast<QWidget*>(m_list));
    if (auto* columns = m_listMenu->findChild<QAction*>(QStringLiteral("ListMenuColumns")))
        columns->setEnabled(!view.options.test(WindowOption::Schematic));
}

void RecorderWindow::showSimpleList()
{
    m_model->view().options.set(WindowOption::Schematic, false);
    // Dragging is turned off together with the schematic option, so rows cannot be dragged in the
    // plain list.
    m_list->setDragEnabled(false);
    applySchematic();
    applyButtonStates();
}

void RecorderWindow::fitSchematic()
{
    const QPixmap& picture = m_schematic->picture();
    if (picture.isNull())
        return;
    // The window takes the picture's size for the list: below the chart the list is as high
    // as the picture, beside it as wide.
    ListPlacement& placement = m_model->view().placement;
    // Beside the chart, a 300×200 picture gives a size of 308 and a window at least 508 wide,
    // whose height is the picture's height plus everything outside the list area.
    if (placement.right) {
        placement.size = picture.width() + 8;
        m_model->view().listWidth = placement.size;
        resize(std::max(width(), placement.size + 200),
               picture.height() + height() - m_listArea->height());
    } else {
        // Below the chart, a 300×200 picture gives a size of 210, a window 308 wide, and a height
        // of at least 410.
        placement.size = picture.height() + 10;
        m_model->view().listHeight = placement.size;
        resize(picture.width() + 8, std::max(height(), placement.size + 200));
    }
    applyPlacement();
}

void RecorderWindow::moveList()
{
    ListPlacement& placement = m_model->view().placement;
    placement.right = !placement.right;
    // The size comes from the width or height last kept for the new side, so each side returns to
    // its own size.
    placement.size = placement.right ? m_model->view().listWidth : m_model->view().listHeight;
    placement.stored = true; // the user's choice holds
    applyPlacement();
}

void RecorderWindow::applyFonts()
{
    const RecorderView& view = m_model->view();
    m_chart->applyFonts(view.titleFont, view.axesFont);
    // The list font and its colour are applied only when the model has a list font; the schematic
    // rows then take the same font.
    if (view.listFont) {
        m_list->setFont(fontOf(*view.listFont, m_list->font()));
        QPalette palette = m_list->palette();
        palette.setColor(QPalette::Text, QColor(SeriesPalette::red(view.listFont->colour),
                                                SeriesPalette::green(view.listFont->colour),
                                                SeriesPalette::blue(view.listFont->colour)));
        m_list->setPalette(palette);
        m_schematic->setFont(m_list->font());
    }
}

void RecorderWindow::applyLock()
{
    // "закрепить настройки графика и датчиков": chart and list take no mouse input.
    const bool locked = m_model->view().locked;
    // The chart ignores the mouse while locked but still draws, and the list and schematic are
    // disabled.
    m_chart->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    m_list->setEnabled(!locked);
    m_schematic->setEnabled(!locked);
}

void RecorderWindow::applyProgramLock()
{
    const bool locked = m_environment.settings.settingsLocked;
    // Handle 1 is the one between the splitter's first and second widgets; while locked it cannot
    // be dragged.
    m_splitter->handle(1)->setEnabled(!locked);
    m_splitter->setToolTip(locked ? m_environment.text(u"RecorderWindow.Locked") : QString());
    Qt::WindowFlags flags = windowFlags();
    if (locked)
        flags =
            (flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
            ~(Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    else
        flags = (flags & ~Qt::CustomizeWindowHint) | Qt::WindowSystemMenuHint |
                Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    // setWindowFlags hides the widget, so flags are set only when they change, and the window is
    // shown again if it was visible before.
    if (flags != windowFlags()) {
        const bool visible = isVisible();
        setWindowFlags(flags);
        if (visible)
            show();
    }
    // Row dragging is allowed only when unlocked and while the schematic option is on.
    m_list->setDragEnabled(!locked && m_model->view().options.test(WindowOption::Schematic));
    applyButtonStates();
}

void RecorderWindow::applyFrame()
{
    const RecorderView& view = m_model->view();
    // The schematic or list is applied even when no frame is stored.
    applySchematic();
    if (!view.frame)
        return;
    const WindowFrame& frame = *view.frame;
    // The width is at least half the minimum size hint's width and the height is at least 100.
    QRect wanted(frame.left, frame.top, std::max(frame.width, minimumSizeHint().width() / 2),
                 std::max(frame.height, 100));
    if (QMdiArea* area = mdiArea()) {
        // A window stored far off the area comes back where it can be taken.
        const QRect room = area->viewport()->rect();
        // At least kReachable pixels stay inside the area: in a 1000-wide area a 400-wide window
        // stored at -800 moves to -340, and one stored at 1500 moves to 940.
        wanted.moveLeft(std::clamp(wanted.left(), kReachable - wanted.width(),
                                   std::max(room.width() - kReachable, 0)));
        wanted.moveTop(std::clamp(wanted.top(), 0, std::max(room.height() - kReachable, 0)));
    }
    setGeometry(wanted);
    m_normalFrame = wanted;
    // The normal frame is set before maximising, so storeLook later keeps the unmaximised size.
    if (frame.maximised)
        showMaximized();
}

void RecorderWindow::storeLook()
{
    RecorderView& view = m_model->view();
    WindowFrame frame;
    // While maximised, the last normal geometry is stored, so the window returns to its own size
    // later.
    const QRect normal = isMaximized() && m_normalFrame.isValid() ? m_normalFrame : geometry();
    frame.left = normal.left();
    frame.top = normal.top();
    frame.width = normal.width();
    frame.height = normal.height();
    frame.maximised = isMaximized();
    view.frame = frame;
    for (int c = 0; c < 3; ++c)
        view.listColumnWidths[static_cast<std::size_t>(c)] = m_list->columnWidth(c);
    view.listColumnHeaders = m_list->horizontalHeader()->isVisible();
    view.titleFont = m_chart->titleFont();
    view.axesFont = m_chart->axesFont();
    FontLook list;
    const QFont font = m_list->font();
    list.name = font.family();
    // A font sized in pixels reports a point size of -1, so 9 is stored instead.
    list.size = font.pointSize() > 0 ? font.pointSize() : 9;
    // The colour is kept from the previous list font, or 0 when there was none, since the widget's
    // font carries no colour.
    list.colour = view.listFont ? view.listFont->colour : 0;
    list.bold = font.bold();
    list.italic = font.italic();
    list.underline = font.underline();
    list.strikeOut = font.strikeOut();
    view.listFont = list;
}

void RecorderWindow::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    // Only a normal window updates the stored frame, so maximising or minimising does not
    // overwrite it.
    if (!isMaximized() && !isMinimized())
        m_normalFrame = geometry();
}

void RecorderWindow::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    if (!isMaximized() && !isMinimized())
        m_normalFrame = geometry();
    // A list beside the chart that nobody sized takes the room its names and values need
    // once the window has it (maximised, say): after the splitter has its new width.
    if (m_model->view().placement.right && !m_model->view().placement.stored)
        QTimer::singleShot(0, this, [this] {
            // The condition is checked again when the timer fires, because moveList or a stored
            // placement may have changed it in the meantime.
            if (m_model->view().placement.right && !m_model->view().placement.stored)
                applyPlacement();
        });
}

} // namespace vostrand::recorders::ui
