/*
 * Decides, for each data source, which main-window commands are switched on, off or left alone,
 * and the label and status texts that go with that source. commandStates() picks one of three
 * builders. Each starts from a DataSourceCommands whose members are all Unchanged and sets only
 * the ones that source controls. appliedState() later turns each member into the final enabled
 * flag, keeping the control's current flag for Unchanged.
 */
#include "shell/data_source_commands.h"

#include "core/lang.h"

namespace vostrand::shell {

namespace {

// The settings lock turns off only the commands routed through here. A locked Devices source, for
// example, still keeps the port indicator, the archive download and setpoint changes on.
CommandState onUnless(bool locked)
{
    return locked ? CommandState::Off : CommandState::On;
}

// Sets every member except localServer, which stays Unchanged.
DataSourceCommands fromDevices(bool locked)
{
    DataSourceCommands c;
    c.serverChoiceButton = CommandState::Off;
    c.serverDeviceList = CommandState::Off;
    c.portIndicator = CommandState::On;
    c.archiveDownloadButton = CommandState::On;
    c.searchButton = c.search = onUnless(locked);
    c.controlPanel = c.controlPanelButton = onUnless(locked);
    c.addDeviceButton = c.addDevice = onUnless(locked);
    c.addDeviceFromList = CommandState::On;
    c.deleteSelected = onUnless(locked);
    c.deleteDevices = onUnless(locked);
    c.changeSetpoint = CommandState::On;
    c.archiveDownload = CommandState::On;
    c.commandLine = onUnless(locked);
    c.replyTimeout = c.delayAfterReply = CommandState::On;
    return c;
}

// Everything that talks to instruments is off; the server commands are on.
DataSourceCommands fromServer(bool locked)
{
    constexpr CommandState off = CommandState::Off;
    DataSourceCommands c;
    c.serverChoiceButton = CommandState::On;
    // With the Server source, the lock affects only the server device list.
    c.serverDeviceList = onUnless(locked);
    c.portIndicator = off;
    c.archiveDownloadButton = off;
    c.searchButton = c.search = off;
    c.controlPanel = c.controlPanelButton = off;
    c.addDeviceButton = c.addDevice = off;
    c.addDeviceFromList = c.deleteSelected = c.deleteDevices = off;
    c.changeSetpoint = c.archiveDownload = c.commandLine = off;
    c.replyTimeout = c.delayAfterReply = off;
    c.localServer = off;
    return c;
}

// Files only: what adds or finds devices is off, the rest stays as it was.
DataSourceCommands withoutSource()
{
    constexpr CommandState off = CommandState::Off;
    DataSourceCommands c;
    c.serverChoiceButton = c.serverDeviceList = off;
    c.portIndicator = off;
    c.searchButton = c.search = off;
    c.addDeviceButton = c.addDevice = off;
    c.deleteDevices = off;
    c.commandLine = off;
    return c;
}

} // namespace

DataSourceCommands commandStates(core::DataSource source, bool locked)
{
    // None, and any value not listed, falls through to the files-only set, where the lock is
    // ignored.
    switch (source) {
    case core::DataSource::Devices:
        return fromDevices(locked);
    case core::DataSource::Server:
        return fromServer(locked);
    case core::DataSource::None:
        break;
    }
    return withoutSource();
}

// Example: Unchanged with current true yields true, and Off yields false whatever current is.
bool appliedState(CommandState state, bool current)
{
    switch (state) {
    case CommandState::On:
        return true;
    case CommandState::Off:
        return false;
    case CommandState::Unchanged:
        break;
    }
    return current;
}

QString sourceLabelText(core::DataSource source, const core::Lang& lang)
{
    switch (source) {
    case core::DataSource::Devices:
        return lang.text(u"TForm1.TntLabel1.Devices");
    case core::DataSource::Server:
        return lang.text(u"TForm1.TntLabel1.Server");
    case core::DataSource::None:
        break;
    }
    // None and any unlisted source get the "none" label.
    return lang.text(u"TForm1.TntLabel1.None");
}

std::optional<NoSourceStatus> noSourceStatus(core::DataSource source, const core::Lang& lang)
{
    if (source != core::DataSource::None)
        return std::nullopt;
    return NoSourceStatus{lang.text(u"TForm1.NoSource.Messages"),
                          lang.text(u"TForm1.NoSource.Records")};
}

} // namespace vostrand::shell
