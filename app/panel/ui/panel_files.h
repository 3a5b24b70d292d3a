#pragma once

#include "core/text_table.h"
#include "core/ui/file_prompt.h"

#include <optional>

#include <QString>

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::panel::ui {

// The save dialog of the panel's files (programs and device parameters): the folder is made
// when missing, and a file that exists is replaced only after the panel's own question.
std::optional<QString> askPanelSaveFile(core::ui::FilePrompt& files, core::ui::MessageAsker& asker,
                                        QWidget* parent, const core::ui::FileQuestion& question,
                                        const core::TextTable& texts);

} // namespace vostrand::panel::ui
