#pragma once

#include "recorders/live_feed.h"
#include "recorders/recorder_list_rules.h"
#include "recorders/recorder_model.h"

#include <memory>

#include <QMdiSubWindow>
#include <QString>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolBar;
class QToolButton;

namespace vostrand::recorders::ui {

class RecorderChart;
class RecorderListView;
class RecorderRowModel;
struct RecorderEnvironment;

// `TChildForm`: a recorder window in the main window's multiple-document area. The chart with
// its value-axis panels (`Panel2` left, `Panel4` right) and time-axis panel (`Panel3`), the
// sensor list (`MyListView`) below or beside it, the tool bar and the fill's progress bar.
// It shows its RecorderModel and turns the user's input into changes of it; the controller
// feeds it and fills it.
class RecorderWindow : public QMdiSubWindow
{
    Q_OBJECT

public:
    RecorderWindow(std::unique_ptr<RecorderModel> model, const RecorderEnvironment& environment,
                   QWidget* parent = nullptr);
    ~RecorderWindow() override;

    RecorderModel& model() { return *m_model; }
    const RecorderModel& model() const { return *m_model; }
    int number() const { return m_model->number(); }
    bool isLive() const { return m_model->isLive(); }
    RecorderChart* chart() const { return m_chart; }
    RecorderListView* list() const { return m_list; }

    // After the model's rows and series were made anew (and their points with them).
    void rowsRebuilt();
    // After points were replaced (a fill) or dropped (rollover, economy).
    void pointsReplaced();
    // After a live pass: list texts, and a replot when the new points show.
    void fed(const LiveFeed::Change& change);
    // After the model's axes, options or looks changed.
    void viewChanged();
    // The list below (height) or beside (width) the chart, as the model says.
    void applyPlacement();

    // The fill's progress bar and status text; `total` 0 hides them.
    void showProgress(qint64 done, qint64 total, qint64 lineNumber);

    // Economy mode: an inactive window keeps no points and hides its panels.
    void setDormant(bool dormant);
    bool isDormant() const { return m_dormant; }

    void setTimePanelShown(bool shown, const QString& hint = {});
    // "вписать по времени и по оси Y" and the fits it is made of.
    void fitTime();
    void fitValues(bool right);
    void fitAll();
    // Fits the value axes once the points give them a span (a window opened for a first look).
    void fitValuesWhenDataShows() { m_fitWhenDataShows = true; }
    void retranslate();
    // Closing without the question (the program ends, the layout is kept).
    void closeWithoutAsking();

signals:
    // A row caption was edited into `name` (already cleaned); the controller renames the
    // sensor in the tables for a live recorder.
    void renamed(const QString& address, const QString& name);
    // The user answered the closing question with Yes (live recorders only).
    void closingConfirmed(int number);
    void windowClosed(vostrand::recorders::ui::RecorderWindow* window);
    // The user moved the time axis by hand: the controller stops nothing, the view stays.
    void viewChosen();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Construction.
    void buildToolBar();
    QWidget* buildLeftPanel();
    QWidget* buildRightPanel();
    QWidget* buildBottomPanel();
    void buildList();
    void buildMenu();
    QToolButton* addButton(QWidget* panel, const char* name, const char* icon,
                           const char* russianHint);
    void connectButtons();

    // Navigation.
    void moveTime(bool right);
    void changeTime(bool wider);
    void navigateValues(bool right, int button);
    void focusChart();
    void afterTimeChange();

    // The sensor list.
    void rowPressed(int row, bool checked, RecorderListRules::Spread spread, bool onCheckBox);
    void rename(int row, const QString& typed);
    void updateRightPanel();
    void showListMenu(const QPoint& at);

    std::unique_ptr<RecorderModel> m_model;
    const RecorderEnvironment& m_environment;
    bool m_dormant = false;
    bool m_askOnClose = true;
    bool m_fitWhenDataShows = false;

    QWidget* m_central = nullptr;
    QToolBar* m_toolBar = nullptr;
    QProgressBar* m_progress = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_chartArea = nullptr;
    RecorderChart* m_chart = nullptr;
    QWidget* m_leftPanel = nullptr;   // Panel2
    QWidget* m_rightPanel = nullptr;  // Panel4
    QWidget* m_bottomPanel = nullptr; // Panel3
    QLabel* m_readout = nullptr;      // Label2
    QCheckBox* m_autoscroll = nullptr;
    QToolButton* m_panelToggle = nullptr; // SpeedButton11
    RecorderListView* m_list = nullptr;
    RecorderRowModel* m_rows = nullptr;
    QMenu* m_listMenu = nullptr;
};

} // namespace vostrand::recorders::ui
