#pragma once

#include "core/settings.h"

#include <optional>

#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::shell {

// What choosing a data source does to one command: enable (or show) it, disable (or hide)
// it, or leave it as it is.
enum class CommandState
{
    Unchanged,
    On,
    Off,
};

// The commands that follow the data source, one member per control (its object name beside it).
// `portIndicator` is the serial port LED (On: shown); `localServer` is the local data server
// (Off: switched off, since a copy reading from a server does not serve itself).
struct DataSourceCommands
{
    CommandState serverChoiceButton = CommandState::Unchanged;    // TntToolButton1
    CommandState serverDeviceList = CommandState::Unchanged;      // nn9
    CommandState portIndicator = CommandState::Unchanged;         // the serial port LED
    CommandState archiveDownloadButton = CommandState::Unchanged; // TntToolButton3
    CommandState searchButton = CommandState::Unchanged;          // TntToolButton5
    CommandState search = CommandState::Unchanged;                // N25
    CommandState controlPanel = CommandState::Unchanged;          // N30
    CommandState controlPanelButton = CommandState::Unchanged;    // TntToolButton9
    CommandState addDeviceButton = CommandState::Unchanged;       // ToolButton11
    CommandState addDevice = CommandState::Unchanged;             // N15
    CommandState addDeviceFromList = CommandState::Unchanged;     // N4, sensor list pop-up
    CommandState deleteSelected = CommandState::Unchanged;        // N3, sensor list pop-up
    CommandState deleteDevices = CommandState::Unchanged;         // N10
    CommandState changeSetpoint = CommandState::Unchanged;        // N16, sensor list pop-up
    CommandState archiveDownload = CommandState::Unchanged;       // N23
    CommandState commandLine = CommandState::Unchanged;           // N27
    CommandState replyTimeout = CommandState::Unchanged;          // SpinEdit3G
    CommandState delayAfterReply = CommandState::Unchanged;       // SpinEdit1
    CommandState localServer = CommandState::Unchanged;           // CheckBox33

    bool operator==(const DataSourceCommands&) const = default;
};

// The status bar texts shown while no data source is chosen.
struct NoSourceStatus
{
    QString messages; // the status bar's first panel
    QString records;  // its second
};

// `locked`: the settings lock (`N13`) is on.
DataSourceCommands commandStates(core::DataSource source, bool locked);

// The state a command takes: `current` when the source leaves it unchanged.
bool appliedState(CommandState state, bool current);

// `TntLabel1`: "из приборов", "c сервера" (with a Latin c, as the window has always shown
// it) or "без приборов".
QString sourceLabelText(core::DataSource source, const core::Lang& lang);

// Set only for "no source".
std::optional<NoSourceStatus> noSourceStatus(core::DataSource source, const core::Lang& lang);

} // namespace vostrand::shell
