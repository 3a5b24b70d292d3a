/*
 * Turns the run-monitoring words of one program regulator channel into the SP column's status text
 * and icon. ProgramWords::ofChannel gathers the run word and the status words S0 to S6 from the
 * device record. text, icon and computedSetpointText then read those words, treat kNotRead as
 * unknown, and scale S5 and S6 by `mas`.
 */
#include "acquisition/program_status.h"

#include <cstdlib>

namespace vostrand::acquisition {

namespace {

constexpr int kScaledDigits = 4;
enum Word
{
    S0 = 0,
    S1,
    S2,
    S3,
    S4,
    S5,
    S6,
};
constexpr qint16 kRunning = 1;
constexpr qint16 kStopped = 0;
constexpr qint16 kPaused = 2;
constexpr qint16 kActionHold = 1;
constexpr qint16 kActionStop = 3;

// Actions that move the setpoint towards a target (ramp, step, heat or cool at a rate).
bool moving(qint16 action)
{
    // Action 0 and actions 4 to 6 count as moving; hold (1) and stop (3) are handled separately by
    // the callers.
    return action == 0 || (action >= 4 && action <= 6);
}

} // namespace

ProgramWords ProgramWords::ofChannel(const core::DeviceRecord& device, int can)
{
    ProgramWords words;
    // A channel outside the arrays leaves every word unread, so text gives "? (Pr?) ?" and icon
    // gives kIconUnknown.
    if (can < 0 || static_cast<std::size_t>(can) >= core::DeviceRecord::kMaxChannels) {
        words.status.fill(core::DeviceRecord::kNotRead);
        return words;
    }
    const auto channel = static_cast<std::size_t>(can);
    words.run = device.RunState[channel];
    // StatusWords is indexed by word first and channel second.
    for (std::size_t i = 0; i < words.status.size(); ++i)
        words.status[i] = device.StatusWords[i][channel];
    return words;
}

QString ProgramStatus::scaled(qint16 word, double mas)
{
    return comm::ValueText::fixed(word * mas, 0, kScaledDigits, QLatin1Char('.'));
}

QString ProgramStatus::stepPart(const ProgramWords& words)
{
    const auto& s = words.status;
    if (s[S0] == kNotRead)
        return QStringLiteral("? (Pr?)");
    // Program and step are counted from 1; for example, S0 = 2 and S1 = 0 give "1(Pr3)".
    const QString step = s[S1] == kNotRead ? QStringLiteral("?") : QString::number(s[S1] + 1);
    return step + QStringLiteral("(Pr") + QString::number(s[S0] + 1) + QLatin1Char(')');
}

QString ProgramStatus::text(const ProgramWords& words, double mas, const QString& setpointText)
{
    const auto& s = words.status;
    const QString p = stepPart(words);
    QString status;
    // When the regulator is not running or no program was read, only the step part and " ?" are
    // shown.
    if (words.run != kRunning || s[S0] == kNotRead) {
        status = p + QStringLiteral(" ?");
    } else if (s[S2] == kNotRead || s[S5] == kNotRead || s[S6] == kNotRead) {
        status = QStringLiteral("?");
    } else if (moving(s[S2])) {
        QString minutesText;
        if (s[S4] != 0) {
            const int minutes = std::abs(s[S5] - s[S6]) * 60 / s[S4];
            minutesText = minutes < 1 ? QStringLiteral("<1m") : QString::number(minutes) + 'm';
        }
        status = p + ' ' + minutesText + ' ' + scaled(s[S5], mas) + '(' + scaled(s[S6], mas) + ')';
    }
    // Stop and hold replace whatever the branches above produced, even when the run word is not
    // running.
    if (s[S2] == kActionStop && s[S0] != kNotRead) {
        status = QStringLiteral("Pr") + QString::number(s[S0] + 1);
    } else if (s[S2] == kActionHold) {
        // Hold with S3 of at least 1 shows S3 minutes and the scaled S5; below 1 it shows "<1m"
        // followed by the plain setpoint text.
        status = s[S3] >= 1
                     ? p + ' ' + QString::number(s[S3]) + QStringLiteral("m ") + scaled(s[S5], mas)
                     : p + QStringLiteral(" <1m") + setpointText;
    }
    // A running action that is neither moving, hold nor stop leaves the text empty, and every
    // result is cut to the record's status length.
    return status.left(core::SensorRecord::kStatusTextLength);
}

QString ProgramStatus::computedSetpointText(const ProgramWords& words, double mas, int canType,
                                            const comm::ValueTextFormat& format)
{
    const qint16 s5 = words.status[S5];
    // An unread S5 gives " ?", and so does a value the formatter returns nothing for.
    if (s5 == kNotRead)
        return QStringLiteral(" ?");
    const auto text = comm::ValueText::format(static_cast<float>(s5 * mas),
                                              comm::ValueColumn::Setpoint, canType, 0, format);
    return text ? QLatin1Char(' ') + *text : QStringLiteral(" ?");
}

std::optional<qint16> ProgramStatus::icon(const ProgramWords& words)
{
    const auto& s = words.status;
    // An unread S0 gives the unknown icon whatever the run state is.
    if (s[S0] == kNotRead)
        return kIconUnknown;
    switch (words.run) {
    case kRunning:
        if (moving(s[S2]))
            return s[S6] > s[S5] ? kIconRising : kIconLevel;
        if (s[S2] == kActionHold)
            return kIconHold;
        if (s[S2] == kActionStop)
            return kIconStopped;
        // Any other action while running gives no icon, and so does an unknown run word, so the
        // row keeps its earlier icon.
        return std::nullopt;
    case kStopped:
        return kIconStopped;
    case kPaused:
        return kIconPaused;
    default:
        return std::nullopt;
    }
}

QString ProgramStatus::runStateText(qint16 run, const core::TextTable& texts)
{
    switch (run) {
    case 0:
        return texts.text(u"PrgStopped");
    case 1:
        return texts.text(u"PrgRunning");
    case 2:
        return texts.text(u"PrgPaused");
    default:
        return texts.text(u"PrgUnknown");
    }
}

QString ProgramStatus::numberText(qint16 word)
{
    // Example: 0 gives "1", and an unread word gives "?".
    return word == kNotRead ? QStringLiteral("?") : QString::number(word + 1);
}

} // namespace vostrand::acquisition
