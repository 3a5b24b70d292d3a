#pragma once

#include "core/regional_format.h"
#include "core/text_table.h"
#include "panel/program_step.h"
#include "panel/setpoint_program.h"

#include <QString>
#include <QStringList>

namespace vostrand::panel {

// The picture a step gets in the step list; the window maps it to its icons.
enum class StepIcon
{
    None, // constant power, and the single step of a new program
    Heat,
    Cool,
    Hold,
    Jump,
    Stop,
};

// Which description a step gets: the one written right after the user edited it, or the one
// written when steps are displayed (open, read from a device, add, delete).
enum class DescriptionLayout
{
    AfterEdit,
    AfterDisplay,
};

// The texts of the program editor, from a language's table. A value: made on the UI thread
// from the Lang's table, usable anywhere.
class ProgramTexts
{
public:
    explicit ProgramTexts(core::TextTable texts = {},
                          core::RegionalFormat regional = core::RegionalFormat::russian());

    const core::TextTable& table() const { return m_texts; }
    const core::RegionalFormat& regional() const { return m_regional; }

    // The action box's and the step list's name of an action code; "?" for no action.
    QString actionName(int ty) const;
    // The action box for a device's `Prtype`: 0 offers 0..3, 1 adds 4, 2 adds 5 and 6.
    QStringList actionChoices(int prtype) const;
    // The condition box, in `nextif` order.
    QStringList conditionChoices() const;
    // The PID box: "Общие", and "Частные" when the device's `Pidtype` is 1.
    QStringList pidChoices(int pidtype) const;
    // The own-coefficient grid's row names: Kp, Ki, Kd, KPw.
    QStringList coefficientRows() const;

    // "3.Выдержка".
    QString caption(int index, const ProgramStep& step) const;
    // The single step of a new program: "Останов программы регулирования".
    QString newProgramDescription() const;
    QString newProgramName() const; // "Новая"
    // "Шаг 3" above the fields.
    QString stepLabel(int index) const;

    // The field texts as the user typed them: an edited step's description quotes them.
    struct TypedFields
    {
        QString setpoint;
        QString second;
    };
    // The second column of the step list. Without `typed` the field texts are those the
    // editor shows for the stored step.
    QString description(const SetpointProgram& program, int index, DescriptionLayout layout,
                        const TypedFields* typed = nullptr) const;
    // A step's picture: a ramp heats, or cools when its setpoint is below the previous one.
    static StepIcon icon(const SetpointProgram& program, int index);

    // The labels of the two edit fields for an action; empty when the field is hidden.
    QString setpointLabel(int ty) const;
    QString secondLabel(int ty, DescriptionLayout layout) const;

    // The field texts of a stored step, as the editor fills them: the setpoint / 10 as a
    // whole number, the rate / 10, minutes, the program number + 1, the power.
    static QString setpointText(const ProgramStep& step);
    static QString secondText(const ProgramStep& step);
    // A duration in minutes as a time of day in the long time format; "?)" when it has none.
    QString durationText(float minutes) const;

    QString text(QStringView key) const { return m_texts.text(key); }

private:
    QString pidPart(const ProgramStep& step, bool localised) const;
    QString conditionText(const ProgramStep& step, DescriptionLayout layout) const;

    core::TextTable m_texts;
    core::RegionalFormat m_regional;
};

} // namespace vostrand::panel
