#pragma once

#include "core/device_record.h"
#include "core/text_table.h"
#include "panel/setpoint_program.h"

#include <optional>
#include <vector>

#include <QString>
#include <QStringView>

namespace vostrand::panel {

// How step types are sent to a device that lacks some of them. The program itself never
// changes; only what is sent does.
enum class StepSubstitution
{
    None,
    RampAsHeat,     // every 0 is sent as 5
    HeatCoolAsRamp, // every 5 and 6 is sent as 0
};

// A program number typed into the read or write question, decided.
struct ProgramNumberAnswer
{
    std::optional<int> number; // from 1, ready to use
    QString error;             // the number is refused with this message
    // The number is above the device's programs: ask this (Yes/No, caption "Внимание");
    // Yes writes into `askedNumber`.
    QString question;
    int askedNumber = 0;
};

// What the device's actions make of a program before it is written.
struct CompatibilityCheck
{
    enum class Kind
    {
        Fine,
        Refused,  // show `message` (OK only) and write nothing
        Question, // ask `message` (Yes/No); Yes writes with `substitution`
    };
    Kind kind = Kind::Fine;
    QString message;
    StepSubstitution substitution = StepSubstitution::None;
};

// The decisions taken before a program is read from or written into a device, and the texts
// of the questions: pure functions, so that a window asks them before the job starts and the
// headless verb turns them into refusals.
class ProgramTransferPlan
{
public:
    explicit ProgramTransferPlan(core::TextTable texts = {});

    // 20 or 80 programs (`Prcount`); 20 for a device that did not say.
    static int programCount(const core::DeviceRecord& device);
    // 10 steps a program on an 80-program device, else 20.
    static int stepsPerProgram(const core::DeviceRecord& device);
    // False when `MPrg0160` is absent: the device offers neither read nor write.
    static bool hasProgramWindow(const core::DeviceRecord& device);
    // The device box's entry: name + "/" + address + "/" + channels.
    static QString deviceBoxText(const core::DeviceRecord& device);
    // The type a step is sent with.
    static quint16 sentType(quint16 ty, StepSubstitution substitution);
    // The steps a write sends: the first `stepsPerProgram` with the substitution applied.
    static std::vector<ProgramStep> stepsToSend(const SetpointProgram& program,
                                                const core::DeviceRecord& device,
                                                StepSubstitution substitution);

    // Read: "… не поддерживает чтение программ из прибора" when there is no window.
    std::optional<QString> readRefusal(const core::DeviceRecord& device) const;
    QString readCaption(const core::DeviceRecord& device) const;
    QString readPrompt(const core::DeviceRecord& device) const;
    // Only exactly one of 1..programs is taken.
    ProgramNumberAnswer readNumber(QStringView text, const core::DeviceRecord& device) const;
    // " Программа 5": the title and default file name of a program read.
    QString readTitle(int number) const;

    // Write: "Прибор … не поддерживает запись программ" when there is no window.
    std::optional<QString> writeRefusal(const core::DeviceRecord& device) const;
    QString writeCaption(const QString& programTitle, const core::DeviceRecord& device) const;
    QString writePrompt(const core::DeviceRecord& device) const;
    // A whole number from 1; above the device's programs a question offers the last one.
    ProgramNumberAnswer writeNumber(QStringView text, const core::DeviceRecord& device) const;
    CompatibilityCheck compatibility(const SetpointProgram& program,
                                     const core::DeviceRecord& device) const;
    // The 10-step question of an 80-program device for a longer program; null when the
    // program fits.
    std::optional<QString> truncationQuestion(const SetpointProgram& program,
                                              const core::DeviceRecord& device) const;

    const core::TextTable& texts() const { return m_texts; }

private:
    QString deviceName(const core::DeviceRecord& device) const { return device.Name; }

    core::TextTable m_texts;
};

} // namespace vostrand::panel
