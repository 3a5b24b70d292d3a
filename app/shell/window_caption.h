#pragma once

#include "acquisition/station_snapshot.h"

#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::shell {

// The main window's caption: the program's name, and the data file polling records to, or
// that it cannot be written.
class WindowCaption
{
public:
    static const QString kProgramTitle; // "VostrandNet " and the build's version

    static QString text(const acquisition::FileCaption& caption, const core::Lang& lang,
                        bool writeFailing = false);
};

} // namespace vostrand::shell
