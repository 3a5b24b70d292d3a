#include "core/lang.h"
#include "shell/window_caption.h"

#include <gtest/gtest.h>

namespace vostrand::shell {
namespace {

TEST(WindowCaption, tellsTheFilePollingWritesOrThatItWritesNone)
{
    const core::Lang russian;
    EXPECT_EQ(WindowCaption::text({true, QStringLiteral("10_12_2026")}, russian),
              QStringLiteral("VostrandNet 5.10 - Накопление в файл : 10_12_2026"));
    EXPECT_EQ(WindowCaption::text({false, QStringLiteral("10_12_2026")}, russian),
              QStringLiteral("VostrandNet 5.10 - опрос без записи в файл"));
}

} // namespace
} // namespace vostrand::shell
