/*
 * Widget-free rules for the main window. They cover splitter widths for the sensor panel, the kind
 * of a handed-over file judged by its suffix, first-start detection from the INI file, and whether
 * closing must ask.
 */
#include "shell/main_window_rules.h"

#include <algorithm>

#include <QFileInfo>
#include <QSettings>

namespace vostrand::shell {

int SensorPanelWidth::whileDragging(int newWidth, int currentWidth)
{
    // Only a narrowing drag below kMinimum collapses. For example, a drag from the sliver (1) to
    // 50 is a widening, so the next rule snaps it to 400.
    if (newWidth < kMinimum && newWidth < currentWidth)
        return kCollapsed;
    // Widths 0 and 1 pass through unchanged, which keeps the collapsed sliver reachable.
    if (newWidth >= 2 && newWidth < kMinimum)
        return kMinimum;
    return newWidth;
}

int SensorPanelWidth::afterDrag(int position)
{
    return std::max(position, kMinimum);
}

int SensorPanelWidth::onResize(int clientWidth, int storedWidth, bool recorderWindowsOpen)
{
    if (recorderWindowsOpen)
        return storedWidth;
    return std::max(clientWidth - kFrameMargin, kCollapsed);
}

int SensorPanelWidth::unchosen(int clientWidth)
{
    // For example, a 1000-pixel client gives 450, 800 gives 360 (raised to 400), and 1600 gives
    // 720 (capped at 600).
    return std::clamp(clientWidth * 9 / 20, kMinimum, kFirstMost);
}

HandOverKind handOverKindOf(const QString& path)
{
    if (path.trimmed().isEmpty())
        return HandOverKind::None;
    // The suffix is lower-cased, so "DATA.VST" opens as a data file. Only the part after the last
    // dot counts.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vst"))
        return HandOverKind::DataFile;
    if (suffix == QLatin1String("vsa"))
        return HandOverKind::TextArchive;
    if (suffix == QLatin1String("vsb"))
        return HandOverKind::BinaryArchive;
    if (suffix == QLatin1String("csv"))
        return HandOverKind::Table;
    return HandOverKind::Unknown;
}

bool isFirstStart(const QString& iniFilePath)
{
    if (!QFileInfo::exists(iniFilePath))
        return true;
    const QSettings settings(iniFilePath, QSettings::IniFormat);
    const QStringList groups = settings.childGroups();
    // An INI file with no "Sensors" group in any letter case still counts as a first start.
    return std::none_of(groups.begin(), groups.end(), [](const QString& group) {
        return group.compare(QLatin1String("Sensors"), Qt::CaseInsensitive) == 0;
    });
}

bool closeNeedsQuestion(bool polling, bool askWhenIdle)
{
    return polling || askWhenIdle;
}

} // namespace vostrand::shell
