#pragma once

#include "panel/program_texts.h"
#include "panel/setpoint_program.h"

#include <optional>

#include <QChar>
#include <QString>
#include <QStringView>

namespace vostrand::panel {

// The two edit fields of the step editor.
enum class StepField
{
    Setpoint,
    Second, // rate, minutes, target program or power by the action
};

// What one field's text gives: the stored value, or the message its label shows, or nothing
// (text that is no number is neither stored nor reported).
struct FieldCheck
{
    std::optional<int> value; // in the step's units
    QString message;          // non-empty: out of range; the field takes back its old text

    bool accepted() const { return value.has_value(); }
};

// What the editor's fields hold when an edit is stored.
struct StepEdit
{
    int ty = 3;
    QString setpoint;
    QString second;
    int nextif = 0;
    int localpid = 0;
    // The own-coefficient grid as shown: Kp and Kd divided by 10.
    QString kp;
    QString ki;
    QString kd;
    QString kpw;
};

// An edit checked: the step to store, or the label messages that stopped it.
struct StepEditOutcome
{
    std::optional<ProgramStep> step;
    QString setpointMessage; // empty: the label shows its normal text
    QString secondMessage;
};

// The rules of the editor's fields, without the widgets: what a typed text stores, which
// keys a field takes, and the step an edit makes. The window shows the messages only.
class StepFields
{
public:
    static constexpr int kMinSetpoint = -270;
    static constexpr int kMaxSetpoint = 2500;
    static constexpr int kMinRateTenths = 1;     // 0.1 °C per hour
    static constexpr int kMaxRateTenths = 65000; // 6500 °C per hour
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 2880;
    static constexpr int kMaxPower = 100;
    static constexpr int kMaxProgramNumber = 80;
    static constexpr QChar kBackspace = QChar(0x08);

    explicit StepFields(ProgramTexts texts = ProgramTexts());

    // A typed decimal number times 10, rounded to the nearest integer with ties to even,
    // exactly as written ("12.35" gives 124); "." or "," separates the decimals. Null for
    // text that is no plain decimal number.
    static std::optional<qint64> tenthsOf(QStringView text);
    // A whole number; null otherwise.
    static std::optional<qint64> wholeOf(QStringView text);

    FieldCheck checkSetpoint(QStringView text) const;
    FieldCheck checkSecond(int ty, QStringView text) const;
    // Null when the field takes the key; else the message its label shows.
    std::optional<QString> rejectedKey(StepField field, int ty, QChar key) const;

    // The step an edit stores into the current step of `program`: validated fields, the
    // duration, and constant power never waiting for the computed setpoint (condition 0
    // becomes 2). No step while a shown field is empty or fails.
    StepEditOutcome apply(const SetpointProgram& program, const StepEdit& edit) const;

private:
    ProgramTexts m_texts;
};

} // namespace vostrand::panel
