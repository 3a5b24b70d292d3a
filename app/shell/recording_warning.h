#pragma once

#include "core/text_codec.h"

#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::shell {

// The lasting warning while recorded lines cannot be written: the file and the system's
// reason, in the window's language.
class RecordingWarning
{
public:
    // Empty while writes succeed.
    static QString text(const core::FileResult& failure, const core::Lang& lang);
};

} // namespace vostrand::shell
