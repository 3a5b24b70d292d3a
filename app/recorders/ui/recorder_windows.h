#pragma once

#include "acquisition/station_snapshot.h"
#include "core/regional_format.h"
#include "recorders/live_pass.h"
#include "recorders/recorder_fill.h"
#include "recorders/recorder_model.h"
#include "recorders/recorder_row.h"
#include "recorders/ui/recorder_environment.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::recorders {
class RecorderStation;
}

namespace vostrand::recorders::ui {

class FillRunner;
class RecorderWindow;

// The recorder windows of the main window's multiple-document area, and the commands that act
// on all of them. The shell owns one, feeds it every snapshot the acquisition thread
// publishes, and calls the commands from its menus:
//   N24 "Добавить самописец"     -> newLiveRecorder()
//   N14 "Синхронизовать"         -> synchronise()
//   Tile1 / Cascade1             -> tile() / cascade()
//   "Выбрать окно из списка"     -> windowListMenu()
//   --demo                       -> openLiveRecorderOfActiveSensors() once the first snapshot is in
// windowCountChanged() says when the commands that need a window become usable.
class RecorderWindows : public QObject
{
    Q_OBJECT

public:
    RecorderWindows(QMdiArea& area, const core::Lang& lang, core::ui::MessageAsker& asker,
                    RecorderStation& station, core::RegionalFormat regional,
                    QObject* parent = nullptr);
    // Its windows close with it, without their question.
    ~RecorderWindows() override;

    // The main window's status panels.
    void setStatusSink(std::function<void(core::StatusKind kind, const QString& text)> sink);

    // Every snapshot published (passes, edits, stops): rows and points of the live recorders,
    // the data-file rollover, and the tables the new-recorder dialog lists.
    void feed(const acquisition::SnapshotPtr& snapshot);

    // "Добавить самописец": the dialog, then the new live recorder; null when cancelled.
    RecorderWindow* newLiveRecorder(QWidget* dialogParent = nullptr);
    // A live recorder of these rows, filled from the current data-line list.
    RecorderWindow* openLiveRecorder(std::vector<RecorderRow> rows, const QString& title = {},
                                     bool autoActive = false);
    // A window made elsewhere (a stored layout, an opened file): shown, then filled - a live
    // recorder from the current data-line list (`RefillLiveRecorder`, its series kept), a file
    // view from its own lines (`FillFileView`). The caller keeps live numbers unique
    // (liveNumbers()).
    RecorderWindow* openRecorder(std::unique_ptr<RecorderModel> model);
    // A file view of these rows over its own record lines (`FillFileView`): filled off the UI
    // thread, the doubled-gap question asked on the way, then fitted; the lines are let go
    // once the points hold them. For the opening of data files.
    RecorderWindow* openFileView(std::vector<RecorderRow> rows, DataLines lines,
                                 const QString& caption,
                                 LinesSource source = LinesSource::DataFile);
    RecorderWindow* openFileView(std::vector<RecorderRow> rows,
                                 std::shared_ptr<const DataLines> lines, const QString& caption,
                                 LinesSource source = LinesSource::DataFile);
    // A window shown and not filled yet (a file still being read for it): startFill() fills
    // it from its own lines, or from the current data-line list for a live recorder. A model
    // with a stored frame keeps it; other windows are arranged as the new ones are.
    RecorderWindow* addWindow(std::unique_ptr<RecorderModel> model);
    void startFill(RecorderWindow* window);
    bool isFilling(const RecorderWindow* window) const;
    // The model a file view starts from: the settings' colours and axis titles, the list on
    // the right, the time axis of a new window.
    std::unique_ptr<RecorderModel> fileViewModel(const QString& caption) const;
    const RecorderEnvironment& environment() const { return m_environment; }
    // For the program to set its hooks (opening files, the default application).
    RecorderEnvironment& environment() { return m_environment; }
    RecorderStation& station() const { return m_station; }
    QMdiArea& area() const { return m_area; }
    // The last snapshot fed; null before the first.
    const acquisition::SnapshotPtr& snapshot() const { return m_snapshot; }
    // The data file the live recorders are fed from; during a rollover still the old one.
    QString dataFile() const;
    // One live recorder of every active sensor's measured value (the demo's first window), a
    // time axis `minutes` wide so that curves show within the first minute, and the value axis
    // fitted once the data shows. Null before the first snapshot or without active sensors.
    RecorderWindow* openLiveRecorderOfActiveSensors(int minutes = 5);

    // "Синхронизовать": every live recorder takes the active one's time axis.
    void synchronise();
    // "Окна рядом" (stacked or side by side as the settings say) and "Окна каскадом".
    void tile();
    void cascade();
    bool isTiled() const { return m_tiled; }
    // The captions of all windows; choosing one activates it. Owned by this object.
    QMenu* windowListMenu();

    void retranslate();
    // The program ends: every window closes without its question.
    void closeAll();

    std::vector<RecorderWindow*> windows() const;
    std::vector<int> liveNumbers() const;
    int count() const { return static_cast<int>(windows().size()); }

    // Seams for the view companions and the stored layouts: run before a rollover empties the
    // live recorders (for every window), as a window closes (its points still there), and after
    // the user confirmed closing a live recorder (its number).
    void setBeforeRollover(std::function<void(RecorderWindow&)> hook)
    {
        m_beforeRollover = std::move(hook);
    }
    void setBeforeClose(std::function<void(RecorderWindow&)> hook)
    {
        m_beforeClose = std::move(hook);
    }
    void setOnForget(std::function<void(int number)> hook) { m_onForget = std::move(hook); }

signals:
    // After a window opened or closed.
    void windowCountChanged(int count);
    // After a window's fill placed its points (and the labels waiting for them).
    void filled(vostrand::recorders::ui::RecorderWindow* window);
    // The snapshots say polling started / stopped.
    void pollingStarted();
    void pollingStopped();

private:
    struct Fill;

    RecorderWindow* add(std::unique_ptr<RecorderModel> model);
    void fill(RecorderWindow* window);
    void fillReady(RecorderWindow* window, std::shared_ptr<const DataLines> lines);
    void fillFinished(RecorderWindow* window);
    void fileViewFilled(RecorderWindow* window, qint64 elapsedMs);
    void endFill(RecorderWindow* window);
    void rollover();
    void refillLiveRecorders();
    void feedWindow(RecorderWindow* window, const LivePass& pass);
    void activated(QMdiSubWindow* window);
    void closed(RecorderWindow* window);
    void arrange();
    bool askGap(RecorderWindow* window, LinesSource source);
    RecorderWindow* activeWindow() const;

    QMdiArea& m_area;
    QPointer<QMdiArea> m_areaAlive;
    core::ui::MessageAsker& m_asker;
    RecorderStation& m_station;
    RecorderEnvironment m_environment;
    acquisition::SnapshotPtr m_snapshot;
    int m_lastPass = -1;
    bool m_polling = false;
    bool m_locked = false;
    QString m_dataFile;
    bool m_tiled = false;
    std::map<RecorderWindow*, std::unique_ptr<Fill>> m_fills;
    QPointer<QMenu> m_windowList;
    std::function<void(RecorderWindow&)> m_beforeRollover;
    std::function<void(RecorderWindow&)> m_beforeClose;
    std::function<void(int)> m_onForget;
};

} // namespace vostrand::recorders::ui
