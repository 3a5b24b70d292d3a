/*
 * Builds the shown version and title from the VOSTRAND_VERSION macro that the build defines.
 */
#include "core/program_version.h"

namespace vostrand::core {

QString programVersion()
{
    return QStringLiteral(VOSTRAND_VERSION);
}

QString programTitle()
{
    return QStringLiteral("VostrandNet ") + programVersion();
}

} // namespace vostrand::core
