#pragma once

#include "core/text_codec.h"
#include "recorders/recorder_layout_store.h"

#include <QObject>
#include <QString>

class QWidget;

namespace vostrand::recorders::ui {

class RecorderWindow;
class RecorderWindows;

// What outlives a recorder window: the view companion a window writes as it closes and at a
// data-file rollover (a live recorder also writes its snapshot data file beside the current
// data file), and the layouts of the live recorders in the configuration's "Child" group,
// saved while saving is armed and made again when polling starts. Saving is armed by the
// start of polling and by "Добавить самописец": a run that does neither leaves the stored
// layouts as they were.
class RecorderPersistence : public QObject
{
    Q_OBJECT

public:
    // `configFile` empty: no layouts are kept (companions still are).
    RecorderPersistence(RecorderWindows& windows, QString configFile, QObject* parent = nullptr);

    bool armed() const { return m_armed; }
    void arm() { m_armed = true; }
    // `Label7Click`: every stored live recorder that is not open is made again and refilled
    // from the current data-line list. Returns the windows made.
    std::vector<RecorderWindow*> restoreLayouts();
    // `SaveRecorderLayouts`: the group is rewritten from the open live recorders (only while
    // armed).
    core::FileResult saveLayouts();
    // `N24Click`: restore, arm, the new-recorder dialog, then save.
    RecorderWindow* addLiveRecorder(QWidget* dialogParent);

    // Off: windows close without writing anything (a run that ends without saving).
    void setWriting(bool on) { m_writing = on; }
    // Writes the window's companion (and a live recorder's snapshot); `dataFile` is the data
    // file a live recorder belongs to (the old one at a rollover).
    void writeCompanion(RecorderWindow& window, const QString& dataFile, bool rollover);

    const RecorderLayoutStore& store() const { return m_store; }

signals:
    // A companion or snapshot could not be written; `message` names the file.
    void writeFailed(const QString& message);

private:
    void reportFailure(const core::FileResult& result);

    RecorderWindows& m_windows;
    RecorderLayoutStore m_store;
    bool m_keepsLayouts = false;
    bool m_armed = false;
    bool m_writing = true;
};

} // namespace vostrand::recorders::ui
