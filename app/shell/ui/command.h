#pragma once

#include <cstddef>

namespace vostrand::shell::ui {

// The main window's commands, each a menu item and, for most, a tool button too. The command
// table in main_commands.cpp gives each its object names and texts.
enum class Command
{
    OpenDataFile,
    OpenArchiveCopy,
    OpenContainerFolder,
    ArchiveDownload,
    MergeDataFiles,
    DatabaseView,
    Exit,
    Polling,
    SensorPanel,
    AddDevice,
    SearchDevices,
    ServerDeviceList,
    DeleteDevices,
    ControlPanel,
    CommandLine,
    NewRecorder,
    Synchronise,
    WindowList,
    Tile,
    Cascade,
    Settings,
    Lock,
    SaveSensorNames,
    RestoreSensorNames,
    SettingsDump,
    // The sensor list's own commands, made by the sensor panel and governed here.
    AddDeviceFromList,
    DeleteSelected,
    ServiceZone,
    Help,
    About,
};

inline constexpr std::size_t kCommandCount = static_cast<std::size_t>(Command::About) + 1;

// Which control of a command: the menu item or the tool button.
enum class CommandControl
{
    MenuItem,
    ToolButton,
};

} // namespace vostrand::shell::ui
