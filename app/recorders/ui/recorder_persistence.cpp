/*
 * Writes what outlives recorder windows and brings stored live recorders back. The constructor
 * hooks RecorderWindows so each window writes its companion before it closes or rolls over, and
 * forgets a stored layout when a recorder number is forgotten. Starting polling restores the
 * stored layouts and arms saving; stopping polling saves them. writeCompanion writes the .ini
 * companion for both live and file views. For live views it also hands the .vst snapshot write to
 * the station, whose callback reports failures only while this object still exists.
 */
#include "recorders/ui/recorder_persistence.h"

#include "core/date_time.h"
#include "recorders/data_file_loader.h"
#include "recorders/data_file_rows.h"
#include "recorders/live_snapshot.h"
#include "recorders/recorder_station.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "recorders/view_companion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>

namespace vostrand::recorders::ui {

RecorderPersistence::RecorderPersistence(RecorderWindows& windows, QString configFile,
                                         QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_store(configFile)
    , m_keepsLayouts(!configFile.isEmpty())
{
    windows.setBeforeClose(
        [this](RecorderWindow& window) { writeCompanion(window, m_windows.dataFile(), false); });
    windows.setBeforeRollover(
        [this](RecorderWindow& window) { writeCompanion(window, m_windows.dataFile(), true); });
    windows.setOnForget([this](int number) {
        // The stored layout is removed only when a configuration file is in use.
        if (m_keepsLayouts)
            reportFailure(m_store.forget(number));
    });
    connect(&windows, &RecorderWindows::pollingStarted, this, [this] {
        // Restoring comes before arming, so the restore itself never triggers a save.
        restoreLayouts();
        arm();
    });
    connect(&windows, &RecorderWindows::pollingStopped, this, [this] { saveLayouts(); });
}

std::vector<RecorderWindow*> RecorderPersistence::restoreLayouts()
{
    std::vector<RecorderWindow*> made;
    if (!m_keepsLayouts)
        return made;
    RecorderLayoutStore::Context context;
    context.settings = m_windows.environment().settings;
    context.texts = m_windows.environment().table();
    context.now = core::DateTime::now();
    for (const int number : m_store.storedNumbers()) {
        // Numbers of 0 or less are not recorders and are skipped.
        if (number <= 0)
            continue;
        // The list of live numbers is read again on each pass, because openRecorder adds to it.
        const std::vector<int> open = m_windows.liveNumbers();
        if (std::find(open.begin(), open.end(), number) != open.end())
            continue; // an open recorder keeps what it shows
        std::unique_ptr<RecorderModel> model = m_store.load(number, context);
        if (!model || model->number() <= 0)
            continue;
        // Checks again against the number the loaded model carries, which may differ from the
        // stored one.
        const std::vector<int> again = m_windows.liveNumbers();
        if (std::find(again.begin(), again.end(), model->number()) != again.end())
            continue;
        if (RecorderWindow* window = m_windows.openRecorder(std::move(model)))
            made.push_back(window);
    }
    return made;
}

core::FileResult RecorderPersistence::saveLayouts()
{
    if (!m_armed || !m_keepsLayouts)
        return core::FileResult::success(QString()); // nothing to keep yet
    // From the window at the back to the one in front: the restore makes them in this order,
    // so the front one ends in front again.
    std::vector<const RecorderModel*> recorders;
    for (QMdiSubWindow* sub : m_windows.area().subWindowList(QMdiArea::StackingOrder)) {
        auto* window = qobject_cast<RecorderWindow*>(sub);
        if (!window || !window->isLive())
            continue;
        // storeLook runs first, so the model carries the window's current look when it is saved.
        window->storeLook();
        recorders.push_back(&window->model());
    }
    const core::FileResult result = m_store.save(recorders);
    reportFailure(result);
    return result;
}

RecorderWindow* RecorderPersistence::addLiveRecorder(QWidget* dialogParent)
{
    // Restores and arms first, so the save afterwards writes every stored recorder and the new
    // one.
    restoreLayouts();
    arm();
    RecorderWindow* made = m_windows.newLiveRecorder(dialogParent);
    saveLayouts();
    return made;
}

void RecorderPersistence::reportFailure(const core::FileResult& result)
{
    if (result.ok)
        return;
    // The message reads like "dir\file.ini: reason", with separators native to the platform.
    const QString message =
        QDir::toNativeSeparators(result.fileName) + QStringLiteral(": ") + result.error;
    m_windows.environment().status(core::StatusKind::Activity, message);
    emit writeFailed(message);
}

void RecorderPersistence::writeCompanion(RecorderWindow& window, const QString& dataFile,
                                         bool rollover)
{
    RecorderModel& model = window.model();
    // Nothing is written while writing is off, or when the view does not ask for a companion.
    if (!m_writing || !model.view().writesCompanion)
        return;
    QString base;
    if (window.isLive()) {
        if (dataFile.isEmpty())
            return; // no data file yet: nowhere the recorder belongs to
        base = LiveSnapshot::basePath(model.view().caption, dataFile);
    } else {
        // A file view that has not shown its file yet has nothing of it to keep: its
        // companion would replace the one the file has.
        if (model.view().filePath.isEmpty() || m_windows.isFilling(&window))
            return;
        // A file view keeps its companion beside its own data file.
        base = DataFileRows::sidePath(model.view().filePath, u"");
    }
    // Brings the model up to date with the window before anything is written.
    window.storeLook();

    if (window.isLive()) {
        const std::vector<QByteArray> addresses = LiveSnapshot::addresses(model.rows());
        const core::RegionalFormat regional = m_windows.environment().regional;
        const QString snapshotFile = base + QStringLiteral(".vst");
        // The write finishes later through done; the QPointer turns the report into a no-op if
        // this object is gone by then.
        const QPointer<RecorderPersistence> self(this);
        auto done = [self](const core::FileResult& result) {
            if (self)
                self->reportFailure(result);
        };
        if (rollover) {
            // The list holds the new file's lines by now: the old file has them all.
            m_windows.station().writeWithDataLines(
                [dataFile, snapshotFile, addresses, regional](const DataLines&) {
                    // At a rollover the old data file is read back from disk and split into lines,
                    // in place of the list.
                    QFile file(dataFile);
                    if (!file.open(QIODevice::ReadOnly))
                        return core::FileResult::failure(dataFile, file.errorString());
                    const QByteArray bytes = file.readAll();
                    return LiveSnapshot(regional).write(
                        snapshotFile, DataFileLoader::splitLines(bytes), addresses);
                },
                done);
        } else {
            m_windows.station().writeWithDataLines(
                [snapshotFile, addresses, regional](const DataLines& lines) {
                    return LiveSnapshot(regional).write(snapshotFile, lines, addresses);
                },
                done);
        }
    }
    // The companion names its snapshot by the base file name plus ".vst", and is written to base +
    // ".ini".
    const QString caption = QFileInfo(base).fileName() + QStringLiteral(".vst");
    const core::IniDocument companion =
        ViewCompanion::make(model, caption, m_windows.environment().regional);
    reportFailure(companion.write(base + QStringLiteral(".ini")));
}

} // namespace vostrand::recorders::ui
