/*
 * Checks the table of command states chosen by data source and lock, how an Unchanged state is
 * applied, and the label and status texts for each source. commandStates gives one
 * DataSourceCommands per source and lock state. Each field is compared with its row in kRows
 * through a pointer to member, so adding a command means adding a row.
 */
#include "core/lang.h"
#include "shell/data_source_commands.h"

#include <gtest/gtest.h>

namespace vostrand::shell {
namespace {

using core::DataSource;
// Short aliases keep each row of kRows compact; Same stands for Unchanged, which leaves the
// widget's state as it is.
constexpr CommandState On = CommandState::On;
constexpr CommandState Off = CommandState::Off;
constexpr CommandState Same = CommandState::Unchanged;

// One row per command: its state for the devices, the server and no source, unlocked then
// locked.
struct Row
{
    // The widget's name, used only to label a failure.
    const char* name;
    // Pointer to the field of DataSourceCommands that this row checks.
    CommandState DataSourceCommands::*member;
    // Index 0 is unlocked and 1 is locked, matching the bool used as the index below.
    CommandState devices[2];
    CommandState server[2];
    CommandState none[2];
};

// CheckBox33 is the only row left Unchanged for devices. Under the lock the server device list
// goes off, while the server choice button stays on.
const Row kRows[] = {
    {"TntToolButton1", &DataSourceCommands::serverChoiceButton, {Off, Off}, {On, On}, {Off, Off}},
    {"nn9", &DataSourceCommands::serverDeviceList, {Off, Off}, {On, Off}, {Off, Off}},
    {"LED", &DataSourceCommands::portIndicator, {On, On}, {Off, Off}, {Off, Off}},
    {"TntToolButton3",
     &DataSourceCommands::archiveDownloadButton,
     {On, On},
     {Off, Off},
     {Same, Same}},
    {"TntToolButton5", &DataSourceCommands::searchButton, {On, Off}, {Off, Off}, {Off, Off}},
    {"N25", &DataSourceCommands::search, {On, Off}, {Off, Off}, {Off, Off}},
    {"N30", &DataSourceCommands::controlPanel, {On, Off}, {Off, Off}, {Same, Same}},
    {"TntToolButton9",
     &DataSourceCommands::controlPanelButton,
     {On, Off},
     {Off, Off},
     {Same, Same}},
    {"ToolButton11", &DataSourceCommands::addDeviceButton, {On, Off}, {Off, Off}, {Off, Off}},
    {"N15", &DataSourceCommands::addDevice, {On, Off}, {Off, Off}, {Off, Off}},
    {"N4", &DataSourceCommands::addDeviceFromList, {On, On}, {Off, Off}, {Same, Same}},
    {"N3", &DataSourceCommands::deleteSelected, {On, Off}, {Off, Off}, {Same, Same}},
    {"N10", &DataSourceCommands::deleteDevices, {On, Off}, {Off, Off}, {Off, Off}},
    {"N16", &DataSourceCommands::changeSetpoint, {On, On}, {Off, Off}, {Same, Same}},
    {"N23", &DataSourceCommands::archiveDownload, {On, On}, {Off, Off}, {Same, Same}},
    {"N27", &DataSourceCommands::commandLine, {On, Off}, {Off, Off}, {Off, Off}},
    {"SpinEdit3G", &DataSourceCommands::replyTimeout, {On, On}, {Off, Off}, {Same, Same}},
    {"SpinEdit1", &DataSourceCommands::delayAfterReply, {On, On}, {Off, Off}, {Same, Same}},
    {"CheckBox33", &DataSourceCommands::localServer, {Same, Same}, {Off, Off}, {Same, Same}},
};

TEST(DataSourceCommands, everyCommandFollowsTheSourceAndTheLock)
{
    // The bool serves directly as the column index of each pair.
    for (const bool locked : {false, true}) {
        const DataSourceCommands devices = commandStates(DataSource::Devices, locked);
        const DataSourceCommands server = commandStates(DataSource::Server, locked);
        const DataSourceCommands none = commandStates(DataSource::None, locked);
        for (const Row& row : kRows) {
            // Names the row and the lock state in any failure from the three checks below.
            SCOPED_TRACE(std::string(row.name) + (locked ? " locked" : ""));
            EXPECT_EQ(devices.*row.member, row.devices[locked]);
            EXPECT_EQ(server.*row.member, row.server[locked]);
            EXPECT_EQ(none.*row.member, row.none[locked]);
        }
    }
}

TEST(DataSourceCommands, anUnchangedCommandKeepsItsState)
{
    // The second argument is the current state: Unchanged returns it, while On and Off override
    // it.
    EXPECT_TRUE(appliedState(Same, true));
    EXPECT_FALSE(appliedState(Same, false));
    EXPECT_TRUE(appliedState(On, false));
    EXPECT_FALSE(appliedState(Off, true));
}

TEST(DataSourceCommands, labelAndStatusTexts)
{
    const core::Lang lang;
    EXPECT_EQ(sourceLabelText(DataSource::Devices, lang), QStringLiteral("из приборов"));
    // The first letter is a Latin c.
    EXPECT_EQ(sourceLabelText(DataSource::Server, lang),
              QLatin1Char('c') + QStringLiteral(" сервера"));
    EXPECT_EQ(sourceLabelText(DataSource::None, lang), QStringLiteral("без приборов"));

    // No status text is given while a source is chosen.
    EXPECT_FALSE(noSourceStatus(DataSource::Devices, lang));
    EXPECT_FALSE(noSourceStatus(DataSource::Server, lang));
    const auto status = noSourceStatus(DataSource::None, lang);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->messages, QStringLiteral(" Для опроса приборов выберите "));
    // The doubled backslash in the literal is a single backslash in the text.
    EXPECT_EQ(status->records, QStringLiteral(" Настройка\\Опрос.. Источник данных"));
}

} // namespace
} // namespace vostrand::shell
