// The recorder window's navigation buttons and its sensor list.
#include "core/ui/message_asker.h"
#include "recorders/time_navigation.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/ui/recorder_list_view.h"
#include "recorders/ui/recorder_row_model.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/schematic_view.h"
#include "recorders/ui/visible_points_text.h"
#include "recorders/value_navigation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>

namespace vostrand::recorders::ui {

namespace {

// Codes for the value-axis buttons, passed through connectButtons to navigateValues; FitButton is
// handled before the switch there, and the rest pick the ValueNavigation step.
enum ValueButton
{
    FitButton,
    WiderButton,
    NarrowerButton,
    UpButton,
    DownButton,
};

} // namespace

// Buttons are looked up by object name among the window's children, and a name that finds no
// button is skipped without notice. So this must run after the panels, m_autoscroll, m_chart and
// m_readout exist, and a renamed button silently loses its click.
void RecorderWindow::connectButtons()
{
    const auto onClick = [this](const char* name, auto handler) {
        if (auto* button = findChild<QToolButton*>(QLatin1String(name)))
            connect(button, &QToolButton::clicked, this, handler);
    };
    onClick("TntSpeedButton1", [this] { moveTime(false); });
    onClick("TntSpeedButton2", [this] { moveTime(true); });
    onClick("SpeedButton8", [this] { changeTime(false); });
    onClick("SpeedButton9", [this] { changeTime(true); });
    onClick("SpeedButton7", [this] {
        focusChart();
        fitTime();
    });
    // The left value panel's five buttons act on the left axis; the array below mirrors them for
    // the right axis with the same codes.
    const std::pair<const char*, int> left[] = {{"SpeedButton2", FitButton},
                                                {"SpeedButton4", WiderButton},
                                                {"SpeedButton5", NarrowerButton},
                                                {"TntSpeedButton3", UpButton},
                                                {"TntSpeedButton4", DownButton}};
    for (const auto& [name, button] : left)
        onClick(name, [this, button = button] { navigateValues(false, button); });
    const std::pair<const char*, int> right[] = {{"SpeedButton13", FitButton},
                                                 {"SpeedButton15", WiderButton},
                                                 {"SpeedButton16", NarrowerButton},
                                                 {"TntSpeedButton5", UpButton},
                                                 {"TntSpeedButton6", DownButton}};
    for (const auto& [name, button] : right)
        onClick(name, [this, button = button] { navigateValues(true, button); });
    // Both toggles flip the flag stored in the model, so they always agree with each other.
    const auto togglePanel = [this] {
        setTimePanelShown(!m_model->view().timePanelShown);
    };
    onClick("SpeedButton11", togglePanel);
    onClick("SpeedButton1", togglePanel);

    // The check box writes the model's flag directly; its setChecked(false) below therefore also
    // turns autoscroll off in the model.
    connect(m_autoscroll, &QCheckBox::toggled, this,
            [this](bool on) { m_model->view().autoscroll = on; });
    connect(m_chart, &RecorderChart::readoutChanged, m_readout, &QLabel::setText);
    connect(m_chart, &RecorderChart::viewChangedByUser, this, [this] {
        // A view chosen with the mouse stays put: the tape stops following new points.
        if (isLive() && m_model->view().autoscroll)
            m_autoscroll->setChecked(false);
        // Emitted for every user change of the view, live or not, whether or not autoscroll was
        // on.
        emit viewChosen();
    });
}

void RecorderWindow::focusChart()
{
    m_chart->setFocus(Qt::OtherFocusReason);
}

void RecorderWindow::afterTimeChange()
{
    m_chart->applyView();
}

void RecorderWindow::moveTime(bool right)
{
    focusChart();
    // Shift is read from the keyboard state at the moment of the click, so a Shift-click passes
    // the jump flag on to TimeNavigation.
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    RecorderView& view = m_model->view();
    if (right && shift && m_model->rowCount() == 0)
        return; // the end of no series
    // The first series' points are taken for the current time axis; TimeNavigation uses them to
    // decide where the new axis lies.
    const FirstSeriesPoints points = m_model->firstSeriesPoints(view.timeAxis);
    view.timeAxis = right ? TimeNavigation::right(view.timeAxis, shift, points)
                          : TimeNavigation::left(view.timeAxis, shift, points);
    afterTimeChange();
}

void RecorderWindow::changeTime(bool wider)
{
    focusChart();
    RecorderView& view = m_model->view();
    // SpeedButton9 calls this with wider true and SpeedButton8 with false.
    view.timeAxis =
        wider ? TimeNavigation::wider(view.timeAxis) : TimeNavigation::narrower(view.timeAxis);
    afterTimeChange();
}

// Unlike the SpeedButton7 click, this does not move focus to the chart, so fitAll and other
// callers leave focus where it is.
void RecorderWindow::fitTime()
{
    RecorderView& view = m_model->view();
    view.timeAxis = TimeNavigation::fit(view.timeAxis, m_model->timeExtent());
    afterTimeChange();
}

void RecorderWindow::fitValues(bool right)
{
    RecorderView& view = m_model->view();
    // The logarithmic flag is chosen per axis and passed both to valueExtent and to fit, so the
    // extent and the fit use the same scale.
    const bool log =
        view.options.test(right ? WindowOption::RightLogarithmic : WindowOption::LeftLogarithmic);
    AxisRange& axis = right ? view.rightAxis : view.leftAxis;
    axis = ValueNavigation::fit(axis, m_model->valueExtent(right, log), log);
    m_chart->applyView();
}

void RecorderWindow::fitAll()
{
    fitTime();
    fitValues(false);
    // The right axis is fitted only while it is in use; otherwise its range is left as it was.
    if (m_model->rightAxisInUse())
        fitValues(true);
}

void RecorderWindow::navigateValues(bool right, int button)
{
    focusChart();
    m_fitWhenDataShows = false; // the user's own choice of the value axis stays
    if (button == FitButton) {
        // fitValues applies the view itself, which is why this returns before the applyView below.
        fitValues(right);
        return;
    }
    RecorderView& view = m_model->view();
    const bool log =
        view.options.test(right ? WindowOption::RightLogarithmic : WindowOption::LeftLogarithmic);
    AxisRange& axis = right ? view.rightAxis : view.leftAxis;
    switch (button) {
    case WiderButton:
        axis = ValueNavigation::wider(axis, log);
        break;
    case NarrowerButton:
        axis = ValueNavigation::narrower(axis, log);
        break;
    case UpButton:
        axis = ValueNavigation::up(axis, log);
        break;
    case DownButton:
        axis = ValueNavigation::down(axis, log);
        break;
    // An unknown code leaves the axis unchanged, but the view is still applied.
    default:
        break;
    }
    m_chart->applyView();
}

void RecorderWindow::rowPressed(int row, bool checked, RecorderListRules::Spread spread,
                                bool onCheckBox)
{
    // Invalid rows are ignored before anything changes, including the view shown.
    if (!m_model->isValidRow(row))
        return;
    // Pressing a row shows the chart again.
    if (m_shown != View::Chart)
        showView(View::Chart);
    // setChecked returns the indices of the rows whose check state it changed; with a spread this
    // can be many rows.
    const std::vector<int> changed = RecorderListRules::setChecked(*m_model, row, checked, spread);
    // A plain press (not the right button, which spreads) selects and highlights.
    if (!onCheckBox && spread == RecorderListRules::Spread::None)
        RecorderListRules::select(*m_model, row, m_environment.settings.highlightWidth);
    // The row model is told of one range from the smallest to the largest changed index: changed
    // rows 4, 1 and 7 give rowsChanged(1, 7), which also covers the unchanged rows in between.
    if (!changed.empty())
        m_rows->rowsChanged(*std::min_element(changed.begin(), changed.end()),
                            *std::max_element(changed.begin(), changed.end()));
    // Styles, the schematic picture and the right panel follow the new checks even when no row
    // changed.
    m_chart->applyStyles();
    m_schematic->update();
    updateRightPanel();
}

void RecorderWindow::rename(int row, const QString& typed)
{
    // An invalid row or an unchanged caption does nothing, so no renamed signal is sent.
    if (!m_model->isValidRow(row) || typed == m_model->row(row).caption)
        return;
    // The returned name is the caption actually stored; when it differs from what was typed the
    // user is told, but only if an asker is set.
    const QString name = RecorderListRules::rename(*m_model, row, typed);
    if (name != typed && m_environment.asker)
        m_environment.asker->inform(this, m_environment.text(u"Information"),
                                    m_environment.text(u"Ch_zapr"));
    m_rows->rowsChanged(row, row);
    m_chart->applyStyles();
    // Only live recorders emit, with the row's address and the stored name rather than the typed
    // text.
    if (isLive())
        emit renamed(m_model->row(row).address, name);
}

void RecorderWindow::updateRightPanel()
{
    // The right panel shows while a checked series uses the right axis.
    m_rightPanel->setVisible(m_model->rightAxisInUse() && !m_dormant);
}

// Each action gets an object name so showListMenu and applySchematic can find it later; the
// captions stay empty until retranslate().
void RecorderWindow::buildMenu()
{
    m_listMenu = new QMenu(this);
    // Captions come with retranslate().
    const auto add = [this](const char* name) {
        QAction* action = m_listMenu->addAction(QString());
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QAction* title = add("ListMenuTitle");
    connect(title, &QAction::triggered, this,
            [this] { m_chart->setTitleShown(!m_chart->titleShown()); });
    QAction* columns = add("ListMenuColumns");
    columns->setCheckable(true);
    // The check starts from the model, and toggling writes the model and shows or hides the list's
    // header together.
    columns->setChecked(m_model->view().listColumnHeaders);
    connect(columns, &QAction::toggled, this, [this](bool on) {
        m_model->view().listColumnHeaders = on;
        m_list->horizontalHeader()->setVisible(on);
    });
    QAction* simple = add("ListMenuSimple");
    connect(simple, &QAction::triggered, this, &RecorderWindow::showSimpleList);
    QAction* schematic = add("N3");
    connect(schematic, &QAction::triggered, this, &RecorderWindow::chooseSchematic);
}

void RecorderWindow::showListMenu(const QPoint& at)
{
    if (auto* title = m_listMenu->findChild<QAction*>(QStringLiteral("ListMenuTitle")))
        title->setEnabled(m_shown == View::Chart);
    // The position arrives in viewport coordinates and is mapped to global coordinates for the
    // popup.
    m_listMenu->popup(m_list->viewport()->mapToGlobal(at));
}

} // namespace vostrand::recorders::ui
