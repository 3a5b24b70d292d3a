#pragma once

#include "core/text_table.h"

#include <QString>

namespace vostrand::archives {

struct ArchiveFragment;

// The label of a fragment's event: its event text, else the text of its code, else "?".
QString eventLabel(const ArchiveFragment& fragment, const core::TextTable& texts);
// "Файл " + number + " - ошибка в параметре " + parameter + ". Файл пропущен".
QString skipMessage(const ArchiveFragment& fragment, const QString& parameter,
                    const core::TextTable& texts);

} // namespace vostrand::archives
