#pragma once

#include "core/device_record.h"
#include "core/text_table.h"
#include "panel/channel_run_status.h"
#include "panel/run_command.h"

#include <optional>

#include <QString>

namespace vostrand::panel {

// Whoever answers the programs tab's questions: the window's message boxes, or a test.
class RunAnswers
{
public:
    virtual ~RunAnswers() = default;
    // An input box; null when cancelled.
    virtual std::optional<QString> text(const QString& caption, const QString& prompt,
                                        const QString& preset) = 0;
    // Yes/No with the caption "Внимание".
    virtual bool yes(const QString& question) = 0;
    // A message box.
    virtual void tell(const QString& message) = 0;
};

// Turns the user's command on a channel into the command to run, asking first: every
// question is answered before a job starts, and a cancel or a No makes no job at all.
class RunControl
{
public:
    // `boxText` is the device box's text, the caption of the input boxes.
    RunControl(core::DeviceRecord device, core::TextTable texts, QString boxText);

    // "Старт" / "Стоп": a stopped channel asks for the start step, a running one stops
    // from step 1, a paused one does nothing.
    std::optional<RunCommandRequest> startStop(int channel, const ChannelRunStatus& status,
                                               RunAnswers& answers) const;
    // "На паузу" / "Снять с паузы" by the run state; only a running or paused channel.
    std::optional<RunCommandRequest> pauseResume(int channel, const ChannelRunStatus& status,
                                                 RunAnswers& answers) const;
    // "Выбор программы для этого канала": 1 .. `Prcount`.
    std::optional<RunCommandRequest> select(int channel, RunAnswers& answers) const;

    // A command on this device without a question (program from 0).
    RunCommandRequest request(RunCommandKind kind, int channel, int program) const;

private:
    core::DeviceRecord m_device;
    core::TextTable m_texts;
    QString m_boxText;
};

} // namespace vostrand::panel
