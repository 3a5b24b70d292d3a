/*
 * Builds the programs tab's texts about running programs from ChannelRunStatus reads. text() picks
 * the channels that take part and writes one line per row: a label, then one tab-ended cell per
 * channel from a cell method. listItem() gives a one-line summary for the channel list. An active
 * channel's cells show the read status words. Otherwise they fall back to the read program's
 * current step through programStep(). Value words are tenths, an unavailable word shows "?", and
 * times go through minutesText().
 */
#include "panel/run_overview.h"

#include <cmath>
#include <functional>

#include <QTime>

namespace vostrand::panel {

namespace {

// Every cell ends with two tabs, and an empty cell is just these.
const QString kCellEnd = QStringLiteral("\t\t");
const QString kUnknownCell = QStringLiteral("?\t\t");
// A rate word above this is shown as unknown in the progress cell.
constexpr double kMaxStatusRate = 65000.0;

// Ramp, heat and cool have a rate and a time to reach their target.
bool moving(int action)
{
    return action == int(StepAction::Ramp) || action == int(StepAction::Heat) ||
           action == int(StepAction::Cool);
}

} // namespace

RunOverview::RunOverview(core::TextTable texts, core::RegionalFormat regional)
    : m_texts(std::move(texts))
    , m_regional(std::move(regional))
{}

QString RunOverview::text(const QString& deviceName, const QString& timeText,
                          const std::vector<ChannelRunStatus>& channels, std::optional<int> only,
                          int selected) const
{
    std::vector<int> taking;
    for (int channel = 0; channel < static_cast<int>(channels.size()); ++channel) {
        // A channel appears when it matches `only` (or `only` is absent) and its status takes
        // part.
        if ((!only || *only == channel) && channels[std::size_t(channel)].takesPart())
            taking.push_back(channel);
    }
    using Cell = std::function<QString(const ChannelRunStatus&)>;
    QString text = m_texts.text(u"PnlRunHeader") + deviceName + m_texts.text(u"PnlRunHeaderAt") +
                   timeText + QStringLiteral("\r\n\r\n");
    // A row starts with its label, or an empty cell when the label is empty, then one cell per
    // taking channel in order.
    const auto row = [&](QStringView label, const Cell& cell) {
        QString line = label.isEmpty() ? kCellEnd : m_texts.text(label);
        for (const int channel : taking)
            line += cell(channels[std::size_t(channel)]);
        text += line + QStringLiteral("\r\n");
    };
    // The channel cell needs the channel number, not its status, so it counts columns in the order
    // row() calls it. With taking {0, 2} and selected 2 it gives "1\t\t[ 3 ]\t\t".
    int column = 0;
    row(u"PnlRunRowChannel", [&](const ChannelRunStatus&) {
        const int channel = taking[std::size_t(column++)];
        const QString number = QString::number(channel + 1);
        return (channel == selected ? QStringLiteral("[ ") + number + QStringLiteral(" ]")
                                    : number) +
               kCellEnd;
    });
    row(u"PnlRunRowProgram", [this](const auto& s) { return programCell(s); });
    row(u"PnlRunRowStep", [this](const auto& s) { return stepCell(s); });
    row(u"PnlRunRowAction", [this](const auto& s) { return actionCell(s); });
    row(u"", [this](const auto& s) { return progressCell(s); });
    row(u"PnlRunRowTarget", [this](const auto& s) { return targetCell(s); });
    row(u"PnlRunRowSetpoint", [this](const auto& s) { return setpointCell(s); });
    row(u"PnlRunRowLeft", [this](const auto& s) { return leftCell(s); });
    row(u"PnlRunRowTemperature",
        [this](const auto& s) { return scaledCell(s.temperature, 1, u"PnlRunDegrees"); });
    row(u"PnlRunRowPower",
        [this](const auto& s) { return scaledCell(s.power, 0, u"PnlRunPercent"); });
    return text;
}

QString RunOverview::listItem(int channel, const ChannelRunStatus& status) const
{
    const auto number = status.programNumber();
    QString item = QString::number(channel + 1) + m_texts.text(u"PnlRunItem") +
                   (number ? QString::number(*number + 1) : QStringLiteral("?"));
    // An unread state maps to a value outside the enum, so the switch falls through to the unknown
    // text.
    switch (status.runState().value_or(static_cast<RunState>(-1))) {
    case RunState::Running:
        return item + m_texts.text(u"PnlRunItemRunning");
    case RunState::Paused:
        return item + m_texts.text(u"PnlRunItemPaused");
    case RunState::Stopped:
        return item + m_texts.text(u"PnlRunItemStopped");
    }
    return item + m_texts.text(u"PnlRunItemUnknown");
}

QString RunOverview::minutesText(double minutes) const
{
    minutes = std::max(0.0, minutes);
    // Above the limit, minutes are cut to whole numbers: 1500.7 shows as 1500 plus the minutes
    // text.
    if (minutes > kLongestTimeOfDay)
        return QString::number(static_cast<qint64>(minutes)) + m_texts.text(u"PnlRunMinutes");
    // Below it, minutes are rounded to whole seconds and shown as a time from midnight: 90.25
    // minutes is 5415 s, shown as 1:30:15.
    const auto milliseconds = static_cast<int>(std::lround(minutes * 60.0) * 1000);
    return m_regional.formatTime(QTime(0, 0).addMSecs(milliseconds));
}

QString RunOverview::programCell(const ChannelRunStatus& status) const
{
    const auto number = status.programNumber();
    if (!number)
        return kUnknownCell;
    const QString prefix = QString::number(*number + 1);
    // Here an unread state is shown as stopped, unlike in listItem().
    switch (status.runState().value_or(RunState::Stopped)) {
    case RunState::Running:
        return prefix + m_texts.text(u"PnlRunCellRunning");
    case RunState::Paused:
        return prefix + m_texts.text(u"PnlRunCellPaused");
    case RunState::Stopped:
        break;
    }
    return prefix + m_texts.text(u"PnlRunCellStopped");
}

QString RunOverview::stepCell(const ChannelRunStatus& status) const
{
    // The step is shown from 1, out of the read program's step count.
    return QString::number(status.currentStep() + 1) + m_texts.text(u"PnlRunOf") +
           QString::number(status.program.stepCount()) + kCellEnd;
}

QString RunOverview::actionCell(const ChannelRunStatus& status) const
{
    const auto action = status.action();
    if (!action || *action < 0 || *action >= kActionCount)
        return kUnknownCell;
    return m_texts.text(QStringLiteral("PnlRunAction%1").arg(*action));
}

const ProgramStep* RunOverview::programStep(const ChannelRunStatus& status)
{
    const int step = status.currentStep();
    // A current step past the read steps gives null.
    return step < status.program.stepCount() ? &status.program.step(step) : nullptr;
}

QString RunOverview::progressCell(const ChannelRunStatus& status) const
{
    const auto action = status.action();
    if (!action)
        return kUnknownCell;
    const ProgramStep* step = programStep(status);
    // For a hold, an active channel shows the read remaining hold. An inactive one shows the
    // step's ti_v_n_pw as minutes.
    if (*action == int(StepAction::Hold)) {
        if (status.active()) {
            const auto remaining = status.remainingHold();
            return remaining ? minutesText(*remaining) + kCellEnd : kUnknownCell;
        }
        return step ? minutesText(step->ti_v_n_pw) + kCellEnd : kUnknownCell;
    }
    // Actions with neither a rate nor a hold time leave the cell empty.
    if (!moving(*action) && *action != int(StepAction::ConstantPower))
        return kCellEnd;
    std::optional<double> rate;
    if (status.active()) {
        // While active, the rate comes from the status word read unsigned. It is unknown when
        // unavailable or above kMaxStatusRate. Otherwise the rate is the step's ti_v_n_pw.
        const auto word = static_cast<quint16>(status.status(ChannelRunStatus::kRate));
        if (ChannelRunStatus::available(status.status(ChannelRunStatus::kRate)) &&
            word <= kMaxStatusRate)
            rate = word;
    } else if (step) {
        rate = step->ti_v_n_pw;
    }
    if (!rate)
        return kUnknownCell;
    // The rate is in tenths, so 125 shows as 12.5 with the per-hour unit.
    return m_regional.formatNumber(*rate / 10.0, 1) + m_texts.text(u"PnlRunPerHour");
}

QString RunOverview::targetCell(const ChannelRunStatus& status) const
{
    // An active channel's target comes from the status word; otherwise it is the current step's
    // sp. Both show no decimals.
    if (status.active())
        return scaledCell(status.status(ChannelRunStatus::kTarget), 0, u"PnlRunDegrees");
    const ProgramStep* step = programStep(status);
    return step ? scaledCell(step->sp, 0, u"PnlRunDegrees") : kUnknownCell;
}

QString RunOverview::setpointCell(const ChannelRunStatus& status) const
{
    // Only an active channel has a computed setpoint to show.
    if (!status.active())
        return kCellEnd;
    return scaledCell(status.status(ChannelRunStatus::kSetpoint), 1, u"PnlRunDegrees");
}

QString RunOverview::leftCell(const ChannelRunStatus& status) const
{
    const auto action = status.action();
    // A time left is shown only for an active channel whose action is ramp, heat or cool.
    if (!status.active() || !action || !moving(*action))
        return kCellEnd;
    const qint16 target = status.status(ChannelRunStatus::kTarget);
    const qint16 setpoint = status.status(ChannelRunStatus::kSetpoint);
    const qint16 rateWord = status.status(ChannelRunStatus::kRate);
    const auto rate = static_cast<quint16>(rateWord);
    // A rate of 0 never reaches SP: no time to show, rather than a division by zero.
    if (!ChannelRunStatus::available(target) || !ChannelRunStatus::available(setpoint) ||
        !ChannelRunStatus::available(rateWord) || rate == 0)
        return kUnknownCell;
    // A difference of 600 at rate 1200 gives 30 minutes, then capped at the step's tim when that
    // is finite.
    double minutes = std::fabs((double(target) - double(setpoint)) * 60.0 / double(rate));
    if (const ProgramStep* step = programStep(status); step && std::isfinite(step->tim))
        minutes = std::min(minutes, double(step->tim));
    return minutesText(minutes) + kCellEnd;
}

QString RunOverview::scaledCell(qint16 word, int decimals, QStringView unitKey) const
{
    if (!ChannelRunStatus::available(word))
        return kUnknownCell;
    // The word is divided by ten and formatted with the given decimals: 253 at 1 decimal shows
    // 25.3.
    return m_regional.formatNumber(word / 10.0, decimals) + m_texts.text(unitKey);
}

} // namespace vostrand::panel
