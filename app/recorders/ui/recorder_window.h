#pragma once

#include "recorders/live_feed.h"
#include "recorders/recorder_list_rules.h"
#include "recorders/recorder_model.h"

#include <memory>
#include <optional>

#include <QMdiSubWindow>
#include <QRect>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace vostrand::recorders::ui {

class IntervalAnalysis;
class RecorderChart;
class RecorderListView;
class RecorderRowModel;
class SchematicView;
class TableOutput;
class VisiblePointsText;
class WholeTableView;
struct RecorderEnvironment;

// `TChildForm`: a recorder window in the main window's multiple-document area. The chart with
// its value-axis panels (`Panel2` left, `Panel4` right) and time-axis panel (`Panel3`), the
// two tables that can take the chart's place, the sensor list (`MyListView`, or the rows over
// the schematic) below or beside it, the tool bar and the fill's progress bar. It shows its
// RecorderModel and turns the user's input into changes of it; the controller feeds it and
// fills it.
class RecorderWindow : public QMdiSubWindow
{
    Q_OBJECT

public:
    // What takes the place of the chart.
    enum class View
    {
        Chart,
        VisiblePoints, // "таблица видимых точек"
        WholeTable,    // "вся таблица"
    };

    RecorderWindow(std::unique_ptr<RecorderModel> model, const RecorderEnvironment& environment,
                   QWidget* parent = nullptr);
    ~RecorderWindow() override;

    RecorderModel& model() { return *m_model; }
    const RecorderModel& model() const { return *m_model; }
    int number() const { return m_model->number(); }
    bool isLive() const { return m_model->isLive(); }
    RecorderChart* chart() const { return m_chart; }
    RecorderListView* list() const { return m_list; }
    SchematicView* schematic() const { return m_schematic; }
    VisiblePointsText* visiblePointsText() const { return m_text; }
    WholeTableView* wholeTable() const { return m_grid; }
    View shownView() const { return m_shown; }
    QAction* toolAction(const QString& objectName) const;
    IntervalAnalysis* intervals() const { return m_intervals; }
    TableOutput* tableOutput() const { return m_output; }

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
    // The list's columns to their texts, within the list's width beside the chart.
    void fitListColumns();
    void placeListForFirstUnits();
    // The stored frame (position, size, maximised), kept within the area.
    void applyFrame();
    // The main window's "Закрепить настройки" as the settings say it now.
    void applyProgramLock();
    // Takes what the widgets show (frame, list sizes and columns, fonts) into the model, so
    // that a companion or a stored layout keeps it.
    void storeLook();

    // The fill's progress bar and status text; `total` 0 hides them.
    void showProgress(qint64 done, qint64 total, qint64 lineNumber);
    // Reading a file for the window: the bar and a status text of its own.
    void showLoading(qint64 done, qint64 total);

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

    // The view in place of the chart ("график", "таблица видимых точек", "вся таблица").
    void showView(View view);
    // "копировать для Excel, Блокнот и др.": the chart's picture, or the text table.
    void copyForOtherPrograms();
    // "экспорт в Excel", "сохранить *.txt или *.xls": the text table when it shows, else all
    // series. "печатать ": the text table, or the chart through the preview.
    void exportToWorkbook();
    void saveAsText();
    void print();
    // The dialogs, for the clicks and buttons that open them.
    void openAxisDialog(int axis); // 0 time, 1 left, 2 right
    void openLineDialog(int series, qint64 row);
    void openWindowSettings();
    // The schematic background: choose a picture and show the rows over it.
    void chooseSchematic();
    void fitSchematic();   // "вписать схему установки"
    void moveList();       // "таблицу двигать"
    void showSimpleList(); // "Показывать простой список"

signals:
    // A row caption was edited into `name` (already cleaned); the controller renames the
    // sensor in the tables for a live recorder.
    void renamed(const QString& address, const QString& name);
    // The user answered the closing question with Yes (live recorders only).
    void closingConfirmed(int number);
    void windowClosed(vostrand::recorders::ui::RecorderWindow* window);
    // The user moved the time axis by hand: the controller stops nothing, the view stays.
    void viewChosen();
    // The user asked to stop the fill or the reading of the file.
    void fillCancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Construction.
    void buildToolBar();
    QWidget* buildProgressRow();
    QWidget* buildLeftPanel();
    QWidget* buildRightPanel();
    QWidget* buildBottomPanel();
    void buildViews();
    void buildList();
    void buildMenu();
    QToolButton* addButton(QWidget* panel, const char* name, const char* icon);
    void connectButtons();
    void connectTools();

    // Navigation.
    void moveTime(bool right);
    void changeTime(bool wider);
    void navigateValues(bool right, int button);
    void renameUnnamedRows(const QString& word);
    void fitWhenDataShows();
    void focusChart();
    void afterTimeChange();

    // The sensor list.
    void rowPressed(int row, bool checked, RecorderListRules::Spread spread, bool onCheckBox);
    void rename(int row, const QString& typed);
    void updateRightPanel();
    void showListMenu(const QPoint& at);

    // Views and looks.
    void fillVisiblePoints();
    void applyButtonStates();
    void applyFonts();
    void applyLock();
    void applySchematic();
    void rightAxisMaybeFitted(bool rightBefore);

    std::unique_ptr<RecorderModel> m_model;
    const RecorderEnvironment& m_environment;
    bool m_dormant = false;
    bool m_askOnClose = true;
    bool m_fitWhenDataShows = false;
    // Whether the list was placed once its live units had come.
    bool m_unitsPlaced = false;
    // The words the program named rows and the caption with: "Датчик", "Самописец", "Файл".
    QStringList m_namingWords;
    View m_shown = View::Chart;
    QRect m_normalFrame; // the frame while not maximised

    QWidget* m_central = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_chartAction = nullptr; // chart or table view
    QAction* m_fitAction = nullptr;   // fit every curve
    QWidget* m_progressRow = nullptr;
    QProgressBar* m_progress = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_chartArea = nullptr;
    QStackedWidget* m_views = nullptr;
    RecorderChart* m_chart = nullptr;
    VisiblePointsText* m_text = nullptr; // RichEdit2
    WholeTableView* m_grid = nullptr;    // ChartGrid1
    QWidget* m_leftPanel = nullptr;      // Panel2
    QWidget* m_rightPanel = nullptr;     // Panel4
    QWidget* m_bottomPanel = nullptr;    // Panel3
    QLabel* m_readout = nullptr;         // Label2
    QCheckBox* m_autoscroll = nullptr;
    QToolButton* m_panelToggle = nullptr; // SpeedButton11
    QStackedWidget* m_listArea = nullptr;
    RecorderListView* m_list = nullptr;
    SchematicView* m_schematic = nullptr;
    RecorderRowModel* m_rows = nullptr;
    QMenu* m_listMenu = nullptr;
    IntervalAnalysis* m_intervals = nullptr;
    TableOutput* m_output = nullptr;
    int m_tabWidth = 50;
};

} // namespace vostrand::recorders::ui
