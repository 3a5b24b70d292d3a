/*
 * Checks the main window's pure rules: the sensor panel's width while and after dragging and on
 * resize, the kind of a handed-over file by its extension, whether a configuration file means a
 * first start, and when closing asks a question. Each rule is a free function or a static member
 * taking plain values, so the cases pass numbers and strings directly.
 */
#include "shell/main_window_rules.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace vostrand::shell {
namespace {

TEST(SensorPanelWidth, draggingNarrowerThanTheMinimumCollapsesOtherwiseSnapsOpen)
{
    // Each case gives the width dragged to, the width before the drag and the expected result.
    const struct
    {
        int newWidth;
        int currentWidth;
        int expected;
    } cases[] = {
        {399, 400, SensorPanelWidth::kCollapsed}, // narrowing below the minimum
        {150, 600, SensorPanelWidth::kCollapsed},
        {50, 1, SensorPanelWidth::kMinimum},    // pulled out of the collapsed state
        {399, 399, SensorPanelWidth::kMinimum}, // not narrower: snaps to the minimum
        {2, 1, SensorPanelWidth::kMinimum},
        {1, 1, 1},
        {400, 600, 400},
        {750, 600, 750},
    };
    // The failure message shows both widths.
    for (const auto& c : cases)
        EXPECT_EQ(SensorPanelWidth::whileDragging(c.newWidth, c.currentWidth), c.expected)
            << c.newWidth << " from " << c.currentWidth;
}

TEST(SensorPanelWidth, keptWidthAndResizeFollowTheRecorderWindows)
{
    // A width under the minimum after a drag comes back as 400; a wider one is kept.
    EXPECT_EQ(SensorPanelWidth::afterDrag(120), 400);
    EXPECT_EQ(SensorPanelWidth::afterDrag(520), 520);
    // With the third argument true the chosen width is kept; with it false the panel takes the
    // window width less 6, so 1200 gives 1194.
    EXPECT_EQ(SensorPanelWidth::onResize(1200, 520, true), 520);
    EXPECT_EQ(SensorPanelWidth::onResize(1200, 520, false), 1194);
    // Before the user chose a width: room for the names beside the values.
    EXPECT_EQ(SensorPanelWidth::unchosen(800), 400);
    // 1280 gives 576, which is 45 % of it, and 1024 gives 460, which is 45 % cut to whole pixels;
    // 800 and 1920 land on 400 and 600.
    EXPECT_EQ(SensorPanelWidth::unchosen(1024), 460);
    EXPECT_EQ(SensorPanelWidth::unchosen(1280), 576);
    EXPECT_EQ(SensorPanelWidth::unchosen(1920), 600);
    // A window too small for the panel collapses it.
    EXPECT_EQ(SensorPanelWidth::onResize(3, 520, false), SensorPanelWidth::kCollapsed);
}

TEST(HandOverKind, theExtensionDecidesWithoutRegardToCase)
{
    // A null or blank path means nothing was handed over.
    EXPECT_EQ(handOverKindOf(QString()), HandOverKind::None);
    EXPECT_EQ(handOverKindOf(QStringLiteral("  ")), HandOverKind::None);
    EXPECT_EQ(handOverKindOf(QStringLiteral("/d/12.10.2026.vst")), HandOverKind::DataFile);
    EXPECT_EQ(handOverKindOf(QStringLiteral("C:\\a\\COPY.VSA")), HandOverKind::TextArchive);
    EXPECT_EQ(handOverKindOf(QStringLiteral("copy.Vsb")), HandOverKind::BinaryArchive);
    EXPECT_EQ(handOverKindOf(QStringLiteral("/u/DI_5/table.csv")), HandOverKind::Table);
    // Only the part after the last dot counts, so notes.vst.txt is Unknown, and so is a bare vst
    // with no dot.
    EXPECT_EQ(handOverKindOf(QStringLiteral("notes.vst.txt")), HandOverKind::Unknown);
    EXPECT_EQ(handOverKindOf(QStringLiteral("vst")), HandOverKind::Unknown);
}

TEST(FirstStart, onlyAConfigurationWithASensorTableCountsAsKnown)
{
    testing::TempFolder folder;
    const QString file = QString::fromStdString((folder / "Vostrandnet.ini").string());
    EXPECT_TRUE(isFirstStart(file)); // no file at all
    {
        // Each QSettings lives in its own scope, so its values reach the file on destruction
        // before isFirstStart reads it.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("GA/AutoRun"), 1);
    }
    EXPECT_TRUE(isFirstStart(file));
    {
        QSettings settings(file, QSettings::IniFormat);
        // The sensor count key alone makes the configuration known, even when its value is zero.
        settings.setValue(QStringLiteral("sensors/SensCount"), 0);
    }
    EXPECT_FALSE(isFirstStart(file));
}

TEST(CloseQuestion, askedWhilePollingOrWhenTheUserWantsIt)
{
    // Either polling or the user's wish makes closing ask; with neither, closing asks nothing.
    EXPECT_FALSE(closeNeedsQuestion(false, false));
    EXPECT_TRUE(closeNeedsQuestion(true, false));
    EXPECT_TRUE(closeNeedsQuestion(false, true));
}

} // namespace
} // namespace vostrand::shell
