#pragma once

#include "core/regional_format.h"
#include "core/text_table.h"
#include "panel/channel_run_status.h"

#include <optional>
#include <vector>

#include <QString>

namespace vostrand::panel {

// The programs tab's texts about running programs: the overview table for all channels or
// one, and the channel list's items. Channels count from 1 in every text.
class RunOverview
{
public:
    // Up to here a remaining time is shown as a time of day, above it as whole minutes.
    static constexpr double kLongestTimeOfDay = 1439.9;

    RunOverview(core::TextTable texts, core::RegionalFormat regional);

    // The overview of `channels` (index = channel, from 0), only of `only` when given;
    // `selected` is the channel marked "[ n ]". A channel whose run state was not read
    // takes no part.
    QString text(const QString& deviceName, const QString& timeText,
                 const std::vector<ChannelRunStatus>& channels, std::optional<int> only,
                 int selected) const;
    // "1. Программа 3 работает".
    QString listItem(int channel, const ChannelRunStatus& status) const;
    // Minutes as a time of day ("1:30:00") up to 1439.9, else whole minutes + " мин".
    QString minutesText(double minutes) const;

private:
    QString programCell(const ChannelRunStatus& status) const;
    QString stepCell(const ChannelRunStatus& status) const;
    QString actionCell(const ChannelRunStatus& status) const;
    QString progressCell(const ChannelRunStatus& status) const;
    QString targetCell(const ChannelRunStatus& status) const;
    QString setpointCell(const ChannelRunStatus& status) const;
    QString leftCell(const ChannelRunStatus& status) const;
    QString scaledCell(qint16 word, int decimals, QStringView unitKey) const;
    // The read program's step the overview speaks of, when it was read that far.
    static const ProgramStep* programStep(const ChannelRunStatus& status);

    core::TextTable m_texts;
    core::RegionalFormat m_regional;
};

} // namespace vostrand::panel
