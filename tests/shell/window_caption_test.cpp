#include "core/lang.h"
#include "core/program_version.h"
#include "shell/window_caption.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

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

// The title, the archive listing's header and --version all tell the project's VERSION.
TEST(WindowCaption, tellsTheVersionTheBuildWasMadeWith)
{
    QFile project(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/CMakeLists.txt"));
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch version =
        QRegularExpression(QStringLiteral(R"(project\(VostrandNet VERSION ([0-9.]+))"))
            .match(QString::fromUtf8(project.readAll()));
    ASSERT_TRUE(version.hasMatch());
    EXPECT_EQ(core::programVersion(), version.captured(1));
    EXPECT_EQ(WindowCaption::kProgramTitle, QStringLiteral("VostrandNet ") + version.captured(1));
    EXPECT_EQ(core::programTitle(), WindowCaption::kProgramTitle);
}

} // namespace
} // namespace vostrand::shell
