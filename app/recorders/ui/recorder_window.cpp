/*
 * Builds and drives the MDI window of one recorder, whose model it owns. A vertical splitter holds
 * the chart area above the list area. The chart area is a grid: left, bottom and right button
 * panels around a stack of three views (chart, visible-points text and whole table). The list area
 * stacks the row list and a schematic. After construction, the owner feeds changes through
 * rowsRebuilt, pointsReplaced, fed, viewChanged and the progress methods. Check and rename
 * requests from the list, the schematic and the row model all end in rowPressed or rename. Closing
 * a live recorder asks first.
 */
#include "recorders/ui/recorder_window.h"

#include "core/ui/icons.h"
#include "core/ui/message_asker.h"
#include "recorders/series_palette.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/ui/recorder_list_view.h"
#include "recorders/ui/recorder_row_model.h"
#include "recorders/ui/schematic_view.h"
#include "recorders/ui/visible_points_text.h"
#include "recorders/ui/whole_table_model.h"
#include "recorders/ui/whole_table_view.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vostrand::recorders::ui {

namespace {

// This is the icon edge in pixels, shared by the tool bar and every panel button.
constexpr int kButtonIcon = 18;
// The list beside the chart is never narrower than the design's width, and wide enough for a
// name and a value when the window allows it.
constexpr double kRightListShare = 0.4;
// These are the pixels kept before a value; fitListColumns trims them down to 8 when the list is
// short of room.
constexpr int kValueGap = 28;

// The list's frame and its scroll bar down the rows.
int listChrome(const QAbstractScrollArea& list)
{
    // The result is two frame widths, plus the hinted width of the vertical scroll bar, plus 2
    // pixels. For example, a frame of 1 and a bar of 17 give 21.
    return 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width() + 2;
}

// Room for any value the list shows, with a gap before it.
int valueColumnWidth(const QWidget& list)
{
    // The width is measured on a sample value in the list's own font, so a font change alters it.
    // For example, a sample 56 pixels wide gives 84.
    return list.fontMetrics().horizontalAdvance(QStringLiteral("-00000,0")) + kValueGap;
}

QColor colourOf(quint32 value)
{
    return QColor(SeriesPalette::red(value), SeriesPalette::green(value),
                  SeriesPalette::blue(value));
}

// Holds the object name and icon name of one tool bar action, both as literals so the table can
// stay constexpr.
struct ToolButtonLook
{
    const char* name;
    const char* icon;
};

// The window's tools, in the tool bar's order.
constexpr ToolButtonLook kTools[] = {
    {"TntToolButton7", "table"},      {"TntToolButton8", "table"},
    {"TntToolButton1", "merge"},      {"TntToolButton2", "save"},
    {"TntToolButton3", "open"},       {"TntToolButton5", "save"},
    {"TntToolButton6", "properties"}, {"TntToolButton4", "settings"},
    {"TntToolButton13", "fit-all"},   {"TntToolButton14", "sidebar"},
};

// The captions follow RecorderRowModel's column order (caption, address, value, units, name),
// because setHeaders maps them by position.
QStringList rowHeaders(const RecorderEnvironment& env)
{
    return {env.text(u"Sens"), env.text(u"TOKRightDlg12.Adr"), env.text(u"Col_Value"),
            env.text(u"Col_Units"), env.text(u"Col_Name")};
}

} // namespace

// The build order matters. m_central must exist before the helpers parent widgets to it.
// buildViews must run before the grid places m_views, and buildList before the splitter takes
// m_listArea. The syncing calls run only once every widget exists.
RecorderWindow::RecorderWindow(std::unique_ptr<RecorderModel> model,
                               const RecorderEnvironment& environment, QWidget* parent)
    : QMdiSubWindow(parent)
    , m_model(std::move(model))
    , m_environment(environment)
{
    setObjectName(QStringLiteral("TChildForm"));
    // Once a close is accepted the window is deleted, and the owned model with it; windowClosed is
    // emitted just before.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(core::ui::Icons::recorder());
    m_central = new QWidget(this);
    auto* layout = new QVBoxLayout(m_central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    buildToolBar();
    m_progressRow = buildProgressRow();

    m_chartArea = new QWidget(m_central);
    auto* grid = new QGridLayout(m_chartArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    buildViews();
    // Column 1 holds the views above the bottom panel, while the left and right panels span both
    // rows. Only column 1 and row 0 stretch, so the views take all spare room.
    grid->addWidget(buildLeftPanel(), 0, 0, 2, 1);
    grid->addWidget(m_views, 0, 1);
    grid->addWidget(buildBottomPanel(), 1, 1);
    grid->addWidget(buildRightPanel(), 0, 2, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    buildList();
    m_splitter = new QSplitter(Qt::Vertical, m_central);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    // Neither pane can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_chartArea);
    m_splitter->addWidget(m_listArea);
    // When the window is resized, the chart area takes the change and the list keeps its size.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // The user's list size is the window's from now on.
        const QList<int> sizes = m_splitter->sizes();
        ListPlacement& placement = m_model->view().placement;
        // value(1, ...) falls back to the current size if the splitter reports no second pane.
        placement.size = sizes.value(1, placement.size);
        placement.stored = true; // never widened again on its own
        (placement.right ? m_model->view().listWidth : m_model->view().listHeight) = placement.size;
    });

    layout->addWidget(m_toolBar);
    layout->addWidget(m_progressRow);
    layout->addWidget(m_splitter, 1);
    setWidget(m_central);
    buildMenu();
    connectButtons();
    connectTools();

    setWindowTitle(m_model->view().caption);
    // These calls bring every widget in line with the model's view. retranslate comes late because
    // it also calls setTimePanelShown and renameUnnamedRows, which need m_panelToggle, the row
    // model and the chart.
    rowsRebuilt();
    viewChanged();
    applyPlacement();
    applyFonts();
    applyLock();
    applyProgramLock();
    setTimePanelShown(m_model->view().timePanelShown);
    retranslate();
    applyButtonStates();
}

RecorderWindow::~RecorderWindow() = default;

void RecorderWindow::buildToolBar()
{
    m_toolBar = new QToolBar(m_central);
    m_toolBar->setObjectName(QStringLiteral("TntToolBar1"));
    m_toolBar->setIconSize(QSize(kButtonIcon, kButtonIcon));
    m_toolBar->setMovable(false);
    const int chartIcon =
        m_model->view().circular ? core::ui::Icons::Chart : core::ui::Icons::Table;
    // The actions carry icons only. retranslate later finds them by object name to set their
    // tooltips, so the names here must match its table.
    m_chartAction = m_toolBar->addAction(core::ui::Icons::icon(chartIcon), QString());
    m_chartAction->setObjectName(QStringLiteral("TntToolButton9"));
    for (const ToolButtonLook& tool : kTools) {
        QAction* action =
            m_toolBar->addAction(core::ui::Icons::named(QLatin1String(tool.icon)), QString());
        action->setObjectName(QLatin1String(tool.name));
    }
    m_toolBar->addSeparator();
    // This action shares the fit-all icon with TntToolButton13 but is wired here: it gives the
    // chart focus before fitting.
    m_fitAction =
        m_toolBar->addAction(core::ui::Icons::named(QStringLiteral("fit-all")), QString());
    m_fitAction->setObjectName(QStringLiteral("TntToolButton11"));
    connect(m_fitAction, &QAction::triggered, this, [this] {
        focusChart();
        fitAll();
    });
}

QWidget* RecorderWindow::buildProgressRow()
{
    auto* row = new QWidget(m_central);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_progress = new QProgressBar(row);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // An 8-pixel bar without text keeps the row thin. The row starts hidden and is shown by
    // showProgress or showLoading.
    m_progress->setFixedHeight(8);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress, 1);
    auto* cancel = new QToolButton(row);
    cancel->setObjectName(QStringLiteral("ProgressCancel"));
    cancel->setAutoRaise(true);
    cancel->setText(m_environment.text(u"RecorderWindow.Cancel"));
    // Cancel is only forwarded as fillCancelRequested; the window stops nothing itself.
    connect(cancel, &QToolButton::clicked, this, &RecorderWindow::fillCancelRequested);
    layout->addWidget(cancel);
    row->hide();
    return row;
}

void RecorderWindow::buildViews()
{
    m_views = new QStackedWidget(m_chartArea);
    // The insertion order below sets the stack indexes: 0 is the chart, 1 the visible-points text
    // and 2 the whole table.
    m_chart = new RecorderChart(*m_model, m_views);
    m_chart->setReadoutFormat({m_environment.regional, m_environment.settings.significantDigits,
                               m_environment.settings.decimals, m_environment.table()});
    m_chart->setMinorTicks(m_environment.settings.minorTicks);
    m_text = new VisiblePointsText(m_views);
    m_grid = new WholeTableView(m_views);
    // The table model is parented to the grid view and is deleted with it. pointsReplaced casts
    // the grid's model back to this type.
    m_grid->setTableModel(
        new WholeTableModel(*m_model,
                            {m_environment.regional, m_environment.settings.significantDigits,
                             m_environment.settings.decimals},
                            m_grid));
    m_views->addWidget(m_chart);
    m_views->addWidget(m_text);
    m_views->addWidget(m_grid);
}

// NoFocus means clicking a panel button leaves keyboard focus where it was. A null icon leaves the
// button blank for text set later, as setTimePanelShown does for the panel toggle.
QToolButton* RecorderWindow::addButton(QWidget* panel, const char* name, const char* icon)
{
    auto* button = new QToolButton(panel);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(kButtonIcon, kButtonIcon));
    if (icon)
        button->setIcon(core::ui::Icons::named(QLatin1String(icon)));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QWidget* RecorderWindow::buildLeftPanel()
{
    m_leftPanel = new QWidget(m_chartArea);
    m_leftPanel->setObjectName(QStringLiteral("Panel2"));
    auto* layout = new QVBoxLayout(m_leftPanel);
    layout->setContentsMargins(1, 2, 1, 2);
    layout->setSpacing(1);
    layout->addWidget(addButton(m_leftPanel, "SpeedButton2", "fit-value"));
    layout->addWidget(addButton(m_leftPanel, "SpeedButton4", "value-wider"));
    layout->addWidget(addButton(m_leftPanel, "SpeedButton5", "value-narrower"));
    layout->addWidget(addButton(m_leftPanel, "TntSpeedButton3", "nav-up"));
    layout->addWidget(addButton(m_leftPanel, "TntSpeedButton4", "nav-down"));
    // The stretch pushes the panel toggle to the bottom of the left panel.
    layout->addStretch(1);
    m_panelToggle = addButton(m_leftPanel, "SpeedButton11", nullptr);
    layout->addWidget(m_panelToggle);
    return m_leftPanel;
}

QWidget* RecorderWindow::buildRightPanel()
{
    m_rightPanel = new QWidget(m_chartArea);
    m_rightPanel->setObjectName(QStringLiteral("Panel4"));
    auto* layout = new QVBoxLayout(m_rightPanel);
    layout->setContentsMargins(1, 2, 1, 2);
    layout->setSpacing(1);
    layout->addWidget(addButton(m_rightPanel, "SpeedButton13", "fit-value"));
    layout->addWidget(addButton(m_rightPanel, "SpeedButton15", "value-wider"));
    layout->addWidget(addButton(m_rightPanel, "SpeedButton16", "value-narrower"));
    layout->addWidget(addButton(m_rightPanel, "TntSpeedButton5", "nav-up"));
    layout->addWidget(addButton(m_rightPanel, "TntSpeedButton6", "nav-down"));
    layout->addStretch(1);
    // The right panel starts hidden; rowsRebuilt later calls updateRightPanel.
    m_rightPanel->hide();
    return m_rightPanel;
}

QWidget* RecorderWindow::buildBottomPanel()
{
    m_bottomPanel = new QWidget(m_chartArea);
    m_bottomPanel->setObjectName(QStringLiteral("Panel3"));
    auto* layout = new QHBoxLayout(m_bottomPanel);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    layout->addWidget(addButton(m_bottomPanel, "TntSpeedButton1", "nav-left"));
    layout->addWidget(addButton(m_bottomPanel, "TntSpeedButton2", "nav-right"));
    layout->addWidget(addButton(m_bottomPanel, "SpeedButton8", "time-narrower"));
    layout->addWidget(addButton(m_bottomPanel, "SpeedButton9", "time-wider"));
    layout->addWidget(addButton(m_bottomPanel, "SpeedButton7", "fit-time"));
    m_readout = new QLabel(m_bottomPanel);
    m_readout->setObjectName(QStringLiteral("Label2"));
    m_readout->setTextFormat(Qt::PlainText);
    // The ignored horizontal policy lets a long readout be cut off instead of widening the panel
    // and the chart area; 40 pixels is its floor.
    m_readout->setMinimumWidth(40);
    m_readout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addSpacing(6);
    layout->addWidget(m_readout, 1);
    m_autoscroll = new QCheckBox(m_bottomPanel);
    m_autoscroll->setObjectName(QStringLiteral("TntCheckBox1"));
    m_autoscroll->setChecked(m_model->view().autoscroll);
    // The autoscroll box appears only for a live recorder.
    m_autoscroll->setVisible(m_model->isLive());
    layout->addWidget(m_autoscroll);
    layout->addWidget(addButton(m_bottomPanel, "SpeedButton1", nullptr));
    return m_bottomPanel;
}

void RecorderWindow::buildList()
{
    m_listArea = new QStackedWidget(m_central);
    // The row model is parented to the window rather than the list, and it reads the model this
    // window owns.
    m_rows = new RecorderRowModel(*m_model, this);
    m_rows->setHeaders(rowHeaders(m_environment));
    m_list = new RecorderListView(m_listArea);
    m_schematic = new SchematicView(*m_model, m_listArea);
    m_listArea->addWidget(m_list);
    m_listArea->addWidget(m_schematic);
    // A schematic toggle and a check-box edit take the same path as a list press: rowPressed with
    // no spread and the last flag set.
    connect(m_schematic, &SchematicView::rowToggled, this, [this](int row, bool checked) {
        rowPressed(row, checked, RecorderListRules::Spread::None, true);
    });
    connect(m_schematic, &SchematicView::menuRequested, this,
            [this](const QPoint& at) { m_listMenu->popup(m_schematic->mapToGlobal(at)); });
    m_list->setModel(m_rows);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    connect(m_list, &RecorderListView::rowPressed, this, &RecorderWindow::rowPressed);
    connect(m_rows, &RecorderRowModel::checkRequested, this, [this](int row, bool checked) {
        rowPressed(row, checked, RecorderListRules::Spread::None, true);
    });
    connect(m_rows, &RecorderRowModel::renameRequested, this, &RecorderWindow::rename);
    connect(m_list, &QWidget::customContextMenuRequested, this, &RecorderWindow::showListMenu);
}

// The row model resets first, so that the column fitting which follows measures the new rows.
void RecorderWindow::rowsRebuilt()
{
    m_rows->reset();
    m_chart->rebuildCurves();
    fitListColumns();
    updateRightPanel();
}

void RecorderWindow::pointsReplaced()
{
    // A fill may bring the first points a new recorder sees.
    fitWhenDataShows();
    m_chart->requestReplot();
    // Only the view on show is refreshed here; the chart is always asked to replot.
    if (m_shown == View::WholeTable)
        static_cast<WholeTableModel*>(m_grid->model())->refresh();
    else if (m_shown == View::VisiblePoints)
        fillVisiblePoints();
}

void RecorderWindow::fitWhenDataShows()
{
    // The flag is cleared below after the first fit, so later points never refit on their own.
    if (!m_fitWhenDataShows)
        return;
    // Two different values give the axis its span; a line that stays flat is fitted after a
    // few points all the same.
    constexpr qint64 kFlatRows = 3;
    const auto extent = m_model->valueExtent(false, false);
    // For example, two rows both at 5 give width 0 and wait. A third equal row fits a flat line.
    // Values 5 and 7 fit at once.
    if (!extent || (extent->width() <= 0 && m_model->store().rows() < kFlatRows))
        return;
    m_fitWhenDataShows = false;
    // The left axis is always fitted; the right one only when some series uses it.
    fitValues(false);
    if (m_model->rightAxisInUse())
        fitValues(true);
}

void RecorderWindow::fed(const LiveFeed::Change& change)
{
    if (change.rows) {
        // Values change every pass: their columns alone are painted again.
        if (change.icons)
            m_rows->rowsChanged(0, m_model->rowCount() - 1);
        else
            m_rows->valuesChanged();
        placeListForFirstUnits();
        if (m_listArea->currentWidget() == m_schematic)
            m_schematic->update();
    }
    // A scroll alone just reapplies the view and stops here, skipping the fit and the segment
    // check.
    if (change.scrolled) {
        m_chart->applyView();
        return;
    }
    if (!change.points)
        return;
    fitWhenDataShows();
    // Only a line into the view changes what shows: a view of the past stays as it is.
    const AxisRange& shown = m_model->view().timeAxis;
    const qint64 row = change.row;
    const SeriesStore& store = m_model->store();
    // For the first row, the segment starts at that row itself.
    const double from = row > 0 ? store.time(row - 1) : store.time(row);
    // For example, with the view at 10..20 and a new row at time 25 whose previous row is at 18:
    // 25 >= 10 and 18 <= 20, so the segment entering the view is replotted. A previous row at 22
    // would skip the replot.
    if (store.time(row) >= shown.min && from <= shown.max)
        m_chart->requestCurvesReplot();
}

void RecorderWindow::placeListForFirstUnits()
{
    // A live list learns its units with the first pass, after it was placed: once they show,
    // a list nobody sized is placed again to hold them.
    if (m_unitsPlaced)
        return;
    const std::vector<RecorderRow>& rows = m_model->rows();
    // Once any row has units this stays true, and later passes return before scanning.
    m_unitsPlaced = std::any_of(rows.begin(), rows.end(),
                                [](const RecorderRow& row) { return !row.unitsText.isEmpty(); });
    const ListPlacement& placement = m_model->view().placement;
    // Only a right-hand list still sized automatically is placed again.
    if (m_unitsPlaced && placement.right && !placement.stored)
        applyPlacement();
}

void RecorderWindow::viewChanged()
{
    const RecorderView& view = m_model->view();
    setWindowTitle(view.caption);
    m_autoscroll->setChecked(view.autoscroll);
    const QColor colour = colourOf(view.chartColour);
    // The three button panels take the chart colour. A plain QWidget paints its Window colour only
    // with autoFillBackground set.
    for (QWidget* panel : {m_leftPanel, m_rightPanel, m_bottomPanel}) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, colour);
        panel->setPalette(palette);
        panel->setAutoFillBackground(true);
    }
    m_chart->applyView();
}

void RecorderWindow::applyPlacement()
{
    ListPlacement& placement = m_model->view().placement;
    m_splitter->setOrientation(placement.right ? Qt::Horizontal : Qt::Vertical);
    const bool wide = !placement.right;
    // Beside the chart, the address and name columns are hidden to save width; below it they show.
    m_list->setColumnHidden(RecorderRowModel::AddressColumn, !wide);
    m_list->setColumnHidden(RecorderRowModel::NameColumn, !wide);
    const int total = placement.right ? m_splitter->width() : m_splitter->height();
    int size = placement.size;
    // A right-hand list nobody sized grows to fit caption, value, units and chrome, capped at 40%
    // of the window width, counting at least 400. For example, window 900, wanted 300 and stored
    // 200 give min(max(200,300),360) = 300; a 600-pixel window caps it at 240.
    if (placement.right && !placement.stored) {
        const int wanted =
            m_list->contentWidth(RecorderRowModel::CaptionColumn) + valueColumnWidth(*m_list) +
            m_list->contentWidth(RecorderRowModel::UnitsColumn) + listChrome(*m_list);
        const int room = static_cast<int>(std::max(width(), 400) * kRightListShare);
        // Within the share of a window that shrinks again.
        size = std::min(std::max(size, wanted), room);
        // The size is written back, but stored stays false, so the next placement works it out
        // again.
        placement.size = size;
    }
    (placement.right ? m_model->view().listWidth : m_model->view().listHeight) = size;
    // The chart pane gets the rest, and never less than 1 pixel.
    m_splitter->setSizes({std::max(total - size, 1), size});
    fitListColumns();
}

void RecorderWindow::fitListColumns()
{
    const int value = valueColumnWidth(*m_list);
    // The caption fits its contents and the value takes its fixed width; a list below the chart
    // needs nothing more.
    m_list->resizeColumnToContents(RecorderRowModel::CaptionColumn);
    m_list->setColumnWidth(RecorderRowModel::ValueColumn, value);
    if (!m_model->view().placement.right)
        return;
    // A list beside the chart narrower than its rows keeps every value in sight without a
    // scroll bar across them: the gaps and the units give way first (a short unit like "°C"
    // stays whole), then the names, elided.
    const int rows = m_splitter->sizes().value(1) - listChrome(*m_list);
    // Units keep at most a short unit plus 8 pixels, or less if their contents are narrower, but
    // never less than the header's minimum section.
    const int shortUnits = m_list->fontMetrics().horizontalAdvance(QStringLiteral("°C")) + 8;
    const int units =
        std::max(std::min(m_list->contentWidth(RecorderRowModel::UnitsColumn), shortUnits),
                 m_list->horizontalHeader()->minimumSectionSize());
    const int caption = m_list->columnWidth(RecorderRowModel::CaptionColumn);
    // If all three columns fit, nothing is squeezed.
    if (caption + value + units <= rows)
        return;
    constexpr int kNarrowestNames = 60;
    // The value loses its gap down to 8 pixels, so 84 becomes 64.
    const int tightValue = value - kValueGap + 8;
    m_list->setColumnWidth(RecorderRowModel::ValueColumn, tightValue);
    m_list->setColumnWidth(RecorderRowModel::CaptionColumn,
                           std::clamp(rows - tightValue - units, kNarrowestNames, caption));
    // The units column stretches over what is left, never below the width it is given.
    m_list->setColumnWidth(RecorderRowModel::UnitsColumn, units);
}

void RecorderWindow::showProgress(qint64 done, qint64 total, qint64 lineNumber)
{
    // A total of zero or less ends the progress: the row hides and the activity status is cleared.
    if (total <= 0) {
        m_progressRow->hide();
        m_environment.status(core::StatusKind::Activity, QString());
        return;
    }
    // Progress bars hold ints: a share in thousandths.
    m_progress->setRange(0, 1000);
    m_progress->setValue(static_cast<int>(1000 * done / total));
    m_progressRow->show();
    m_environment.status(core::StatusKind::Activity, m_environment.text(u"To_diagram") +
                                                         QLatin1Char(' ') +
                                                         QString::number(lineNumber));
}

void RecorderWindow::showLoading(qint64 done, qint64 total)
{
    if (total <= 0) {
        m_progressRow->hide();
        return;
    }
    m_progress->setRange(0, 1000);
    // This uses the same bar as showProgress, but the status shows whole percent: 37 of 200 gives
    // 18 %.
    m_progress->setValue(static_cast<int>(1000 * done / total));
    m_progressRow->show();
    m_environment.status(core::StatusKind::Activity,
                         m_environment.text(u"Lo_dev") +
                             QStringLiteral(" %1 %").arg(100 * done / total));
}

void RecorderWindow::setDormant(bool dormant)
{
    // Dormancy hides the left and bottom panels. The bottom one returns only when the window is
    // awake and timePanelShown is set.
    m_dormant = dormant;
    m_leftPanel->setVisible(!dormant);
    m_bottomPanel->setVisible(!dormant && m_model->view().timePanelShown);
}

void RecorderWindow::setTimePanelShown(bool shown, const QString& hint)
{
    m_model->view().timePanelShown = shown;
    // This shares the rule with setDormant: shown and not dormant.
    m_bottomPanel->setVisible(shown && !m_dormant);
    m_panelToggle->setText(shown ? QStringLiteral(" <") : QStringLiteral(" >"));
    const QString shownHint = m_environment.text(u"Off_DownP");
    const QString hiddenHint = m_environment.text(u"On_DownP");
    // A non-empty hint overrides the translated tooltip for the current state.
    m_panelToggle->setToolTip(!hint.isEmpty() ? hint : shown ? shownHint : hiddenHint);
}

void RecorderWindow::retranslate()
{
    const RecorderEnvironment& env = m_environment;
    const std::pair<const char*, QString> hints[] = {
        {"TntToolButton7", env.text(u"TChildForm.TntToolButton7.Hint")},
        {"TntToolButton8", env.text(u"TChildForm.TntToolButton8.Hint")},
        {"TntToolButton1", env.text(u"TChildForm.TntToolButton1.Hint")},
        {"TntToolButton2", env.text(u"TChildForm.TntToolButton2.Hint")},
        {"TntToolButton3", env.text(u"TChildForm.TntToolButton3.Hint")},
        {"TntToolButton5", env.text(u"TChildForm.TntToolButton5.Hint")},
        {"TntToolButton6", env.text(u"TChildForm.TntToolButton6.Hint")},
        {"TntToolButton4", env.text(u"TChildForm.TntToolButton4.Hint")},
        {"TntToolButton13", env.text(u"TChildForm.TntToolButton13.Hint")},
        {"TntToolButton14", env.text(u"TChildForm.TntToolButton14.Hint")},
        {"TntToolButton11", env.text(u"TChildForm.TntToolButton11.Hint")},
        {"TntToolButton9", env.text(u"TChildForm.TntToolButton9.Hint")},
    };
    // toolAction finds actions by object name, so a name missing from the tool bar is skipped.
    for (const auto& [name, hint] : hints)
        if (QAction* action = toolAction(QLatin1String(name)))
            action->setToolTip(hint);
    // The two value-axis panels have the same buttons.
    const QString fit = env.text(u"TChildForm.SpeedButton2.Hint");
    const QString wider = env.text(u"TChildForm.SpeedButton4.Hint");
    const QString narrower = env.text(u"TChildForm.SpeedButton5.Hint");
    const QString up = env.text(u"TChildForm.TntSpeedButton3.Hint");
    const QString down = env.text(u"TChildForm.TntSpeedButton4.Hint");
    const std::pair<const char*, QString> buttonHints[] = {
        {"SpeedButton2", fit},
        {"SpeedButton4", wider},
        {"SpeedButton5", narrower},
        {"TntSpeedButton3", up},
        {"TntSpeedButton4", down},
        {"SpeedButton13", fit},
        {"SpeedButton15", wider},
        {"SpeedButton16", narrower},
        {"TntSpeedButton5", up},
        {"TntSpeedButton6", down},
        {"TntSpeedButton1", env.text(u"TChildForm.TntSpeedButton1.Hint")},
        {"TntSpeedButton2", env.text(u"TChildForm.TntSpeedButton2.Hint")},
        {"SpeedButton8", env.text(u"TChildForm.SpeedButton8.Hint")},
        {"SpeedButton9", env.text(u"TChildForm.SpeedButton9.Hint")},
        {"SpeedButton7", env.text(u"TChildForm.SpeedButton7.Hint")},
        {"SpeedButton1", env.text(u"TChildForm.SpeedButton1.Hint")},
    };
    // Buttons are looked up among all of the window's children by object name.
    for (const auto& [name, hint] : buttonHints)
        if (auto* button = findChild<QToolButton*>(QLatin1String(name)))
            button->setToolTip(hint);
    m_autoscroll->setText(env.text(u"TChildForm.TntCheckBox1.Caption"));
    m_autoscroll->setToolTip(env.text(u"TChildForm.TntCheckBox1.Hint"));
    m_list->setToolTip(env.text(u"TChildForm.MyListView.Hint"));
    m_rows->setHeaders(rowHeaders(env));
    m_grid->setMenuTexts(env.text(u"TChildForm.GridCopy.Caption"), env.text(u"TOKBottomDlg2.N1"));
    const std::pair<const char*, QString> captions[] = {
        {"ListMenuTitle", env.text(u"TChildForm.ListMenuTitle.Caption")},
        {"ListMenuColumns", env.text(u"TChildForm.ListMenuColumns.Caption")},
        {"ListMenuSimple", env.text(u"TChildForm.ListMenuSimple.Caption")},
        {"N3", env.text(u"TChildForm.N3.Caption")},
    };
    for (const auto& [name, caption] : captions)
        if (auto* action = m_listMenu->findChild<QAction*>(QLatin1String(name)))
            action->setText(caption);
    // This runs again so the panel toggle picks up the new language's tooltip.
    setTimePanelShown(m_model->view().timePanelShown);
    // This runs last. The first call only records the words; later calls rewrite names made from
    // the previous ones.
    renameUnnamedRows(env.text(u"Sens"));
}

void RecorderWindow::renameUnnamedRows(const QString& word)
{
    // What the program named in the words of a language ("Датчик 9.1", "Самописец 2",
    // "Файл - day.vst") speaks the new one; names from the plant or the user stay.
    const QStringList words{word, m_environment.text(u"Plotter"), m_environment.text(u"File")};
    // The new words are swapped in first. On the first call the stored list is empty, so nothing
    // is renamed; an unchanged language also returns here.
    const QStringList before = std::exchange(m_namingWords, words);
    if (before.size() != words.size() || before == words)
        return;
    // Only an exact "old word + rest" is replaced. With old word A and new word B, a row "A 9.1"
    // at address 9.1 becomes "B 9.1", while "A 9.1x" stays.
    const auto renamed = [](QString& name, const QString& old, const QString& now,
                            const QString& rest) {
        if (name == old + rest)
            name = now + rest;
    };
    RecorderView& view = m_model->view();
    // The window caption is renamed only when it is exactly the plotter word, a space and this
    // recorder's number.
    renamed(view.caption, before[1], words[1],
            QLatin1Char(' ') + QString::number(m_model->number()));
    // A file caption keeps everything after its word, so "old - day.vst" becomes "new - day.vst".
    if (view.caption.startsWith(before[2] + QStringLiteral(" - ")))
        view.caption = words[2] + view.caption.mid(before[2].size());
    setWindowTitle(view.caption);
    for (int index = 0; index < m_model->rowCount(); ++index) {
        RecorderRow& row = m_model->row(index);
        const QString rest = QLatin1Char(' ') + row.address;
        renamed(row.caption, before[0], words[0], rest);
        renamed(row.secondName, before[0], words[0], rest);
        // The curve title is renamed as well, and the curves are rebuilt below so the chart shows
        // it.
        renamed(m_model->style(index).title, before[0], words[0], rest);
    }
    if (m_model->rowCount() > 0)
        m_rows->rowsChanged(0, m_model->rowCount() - 1);
    m_chart->rebuildCurves();
}

QAction* RecorderWindow::toolAction(const QString& objectName) const
{
    return m_toolBar->findChild<QAction*>(objectName);
}

void RecorderWindow::closeWithoutAsking()
{
    // Clearing the flag makes closeEvent skip the question.
    m_askOnClose = false;
    close();
}

void RecorderWindow::closeEvent(QCloseEvent* event)
{
    // Only a live recorder with an asker asks, and any answer other than Yes cancels the close.
    if (m_askOnClose && isLive() && m_environment.asker) {
        const auto answer = m_environment.asker->ask(
            this, m_environment.text(u"Warning"), m_environment.text(u"Graphix_off"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // closingConfirmed is sent only after a Yes, while windowClosed below goes out on every
        // close that goes ahead.
        emit closingConfirmed(number());
    }
    emit windowClosed(this);
    QMdiSubWindow::closeEvent(event);
}

} // namespace vostrand::recorders::ui
