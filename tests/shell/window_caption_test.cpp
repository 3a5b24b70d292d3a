#include "core/lang.h"
#include "core/program_version.h"
#include "shell/recording_warning.h"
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

// While recorded lines cannot be written the title and the lasting warning say so, with the
// file and the system's reason in the window's language; a write that succeeds clears them.
TEST(WindowCaption, recordingThatFailsIsSeenInTheWindowsLanguage)
{
    core::Lang lang;
    const acquisition::FileCaption caption{true, QStringLiteral("10_12_2026")};
    EXPECT_EQ(WindowCaption::text(caption, lang, true),
              QStringLiteral("VostrandNet 5.10 - запись в файл не удаётся : 10_12_2026"));
    const core::FileResult failed = core::FileResult::failure(
        QStringLiteral("/data/10_12_2026.vst"), QStringLiteral("Permission denied"));
    EXPECT_EQ(RecordingWarning::text(failed, lang),
              QStringLiteral("Записи не попадают в файл /data/10_12_2026.vst: нет прав на запись"));
    EXPECT_TRUE(RecordingWarning::text(core::FileResult::success(QString()), lang).isEmpty());
    // A reason the tables do not know comes as the system gave it.
    const core::FileResult stale = core::FileResult::failure(QStringLiteral("/data/10_12_2026.vst"),
                                                             QStringLiteral("Stale file handle"));
    EXPECT_EQ(RecordingWarning::text(stale, lang),
              QStringLiteral("Записи не попадают в файл /data/10_12_2026.vst: Stale file handle"));

    ASSERT_EQ(lang.loadFolder(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang")), 1);
    ASSERT_TRUE(lang.setCurrentIndex(1));
    EXPECT_EQ(RecordingWarning::text(failed, lang),
              QStringLiteral("Records do not reach the file /data/10_12_2026.vst: no permission "
                             "to write"));
    EXPECT_EQ(WindowCaption::text(caption, lang, true),
              QStringLiteral("VostrandNet 5.10 - the data file cannot be written : 10_12_2026"));
}

} // namespace
} // namespace vostrand::shell
