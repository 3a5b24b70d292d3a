#pragma once

#include "recorders/data_file_loader.h"

#include <memory>
#include <thread>

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace vostrand::recorders::ui {

class RecorderWindow;
class RecorderWindows;

// `MenuOpenClick`: a data table file opened into a new file view. The file is read and scanned
// on a worker thread while the new window shows the progress (its "Прервать" stops it); the
// rows come from the view companion ⟨name⟩.ini, else the names file ⟨name⟩.nm, else the
// reference line; a labels file ⟨name⟩.lab is taken once and deleted; then the window is
// filled off the user-interface thread like any file view. A file larger than one block shows
// the points of its first block as soon as they are read, while the rest is read and filled.
class DataFileOpener : public QObject
{
    Q_OBJECT

public:
    // Lines × rows beyond this would not fit a fill's memory: such a file is refused.
    static constexpr qint64 kMaxCells = 400'000'000;

    enum class Mode
    {
        Dialog, // the command: caption "Файл - " + name
        Preset, // a file named on the command line or handed over: caption = the name
    };

    explicit DataFileOpener(RecorderWindows& windows, QObject* parent = nullptr);
    ~DataFileOpener() override;

    // The file dialog, starting in the folder of the last opened data file (or the data
    // folder); the chosen folder is remembered. Null when cancelled.
    RecorderWindow* openWithDialog(QWidget* parent);
    // Opens `path`; the window comes at once and fills as the file is read. Null when the
    // file cannot be opened at all. A `leftAxisTitle` (an archive's unit) stands for the
    // settings' title in this window only.
    RecorderWindow* open(const QString& path, Mode mode, const QString& leftAxisTitle = {});
    // Readings still under way.
    int pending() const { return static_cast<int>(m_openings.size()); }

signals:
    // The window shows the points of the file's first block while the rest is read.
    void firstPoints(vostrand::recorders::ui::RecorderWindow* window);
    // The window shows the file's points (filled, labels and limits applied).
    void opened(vostrand::recorders::ui::RecorderWindow* window);
    // The file gave no window; `message` was told to the user.
    void failed(const QString& path, const QString& message);

private:
    struct Opening;
    struct Head;

    void headLoaded(Opening* opening, Head head);
    void previewFilled(Opening* opening);
    void loaded(Opening* opening);
    // The window's rows from `lines`; the whole file's also take the labels file and start the
    // fill, a first block's only show the rows.
    void makeRows(Opening& opening, const DataFileSummary& summary,
                  const std::shared_ptr<const DataLines>& lines, bool whole);
    void filled(RecorderWindow* window);
    void fail(Opening& opening, const QString& caption, const QString& message);
    void finish(Opening* opening);

    RecorderWindows& m_windows;
    std::vector<std::unique_ptr<Opening>> m_openings;
    QHash<RecorderWindow*, QElapsedTimer> m_started;
    QTimer m_progress;
};

} // namespace vostrand::recorders::ui
