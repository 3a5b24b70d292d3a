#pragma once

#include "core/regional_format.h"
#include "core/status_kind.h"
#include "core/text_table.h"
#include "recorders/recorder_settings.h"

#include <functional>
#include <memory>

#include <QMarginsF>
#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class MessageAsker;
}

class QWidget;

namespace vostrand::recorders::ui {

// What every recorder window reads from the program: texts, questions, the regional format and
// the settings as the last snapshot carried them. The controller owns it and keeps it current.
struct RecorderEnvironment
{
    const core::Lang* lang = nullptr;
    core::ui::MessageAsker* asker = nullptr;
    core::RegionalFormat regional = core::RegionalFormat::russian();
    RecorderSettings settings;
    // The main window's status panels; may be empty.
    std::function<void(core::StatusKind kind, const QString& text)> showStatus;
    // Opens a data table file in a new file view, fitted (the spectrum); may be empty.
    std::function<void(const QString& path)> openDataFile;
    // Hands a written file to the desktop's default application; false when none took it.
    // Empty: QDesktopServices.
    std::function<bool(const QString& path)> openDocument;
    // The file name to save to, or empty when cancelled. Empty: the save dialog.
    std::function<QString(QWidget* parent, const QString& caption, const QString& start,
                          const QString& filter)>
        chooseSaveFile;
    // What the windows keep together for the run.
    struct RunState
    {
        QMarginsF printMargins; // the chart's, millimetres, from one preview to the next
        bool templateNoticeGiven = false;
    };
    std::shared_ptr<RunState> run = std::make_shared<RunState>();

    // A window text or translatable constant in the current language.
    QString text(QStringView key) const;
    // The current language's texts, for work off the UI thread.
    core::TextTable table() const;
    void status(core::StatusKind kind, const QString& text) const
    {
        if (showStatus)
            showStatus(kind, text);
    }
};

} // namespace vostrand::recorders::ui
