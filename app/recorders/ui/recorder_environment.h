#pragma once

#include "comm/status_panel.h"
#include "core/regional_format.h"
#include "recorders/recorder_settings.h"

#include <functional>

#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class MessageAsker;
}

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
    std::function<void(comm::StatusPanel panel, const QString& text)> showStatus;

    // A window text or translatable constant in the current language.
    QString text(QStringView key) const;
    // A control's text by key, or `russian` where the language tables lack the key.
    QString text(QStringView key, const QString& russian) const;
    void status(comm::StatusPanel panel, const QString& text) const
    {
        if (showStatus)
            showStatus(panel, text);
    }
};

} // namespace vostrand::recorders::ui
