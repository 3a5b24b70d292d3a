/*
 * Turns a click on Start/Stop, Pause/Resume or program selection into a RunCommandRequest. It asks
 * through RunAnswers and checks typed numbers with RunQuestions before returning anything. Each
 * path returns null on a cancel, a No, a refused number (after telling the user), or a run state
 * that allows no command. Otherwise request() fills in the common fields.
 */
#include "panel/run_control.h"

#include "panel/run_questions.h"

namespace vostrand::panel {

RunControl::RunControl(core::DeviceRecord device, core::TextTable texts, QString boxText)
    : m_device(std::move(device))
    , m_texts(std::move(texts))
    , m_boxText(std::move(boxText))
{}

RunCommandRequest RunControl::request(RunCommandKind kind, int channel, int program) const
{
    RunCommandRequest request;
    request.device = m_device;
    request.kind = kind;
    request.channel = channel;
    request.program = program;
    request.texts = m_texts;
    return request;
}

std::optional<RunCommandRequest> RunControl::startStop(int channel, const ChannelRunStatus& status,
                                                       RunAnswers& answers) const
{
    const auto state = status.runState();
    // An unread program number falls back to 0, which shows as program 1 in the prompts.
    const int program = status.programNumber().value_or(0);
    if (state == RunState::Paused)
        return std::nullopt;
    // Stopping asks nothing, and the step keeps its default of 1.
    if (state == RunState::Running)
        return request(RunCommandKind::Stop, channel, program);
    const RunQuestions questions(m_texts);
    const auto typed =
        answers.text(m_boxText, questions.startPrompt(program, channel), QStringLiteral("1"));
    if (!typed)
        return std::nullopt;
    // The step is checked against the read program's step count, so 0 or a number above that count
    // is refused.
    const RunNumberAnswer step = questions.startStep(*typed, status.program.stepCount());
    if (!step.number) {
        answers.tell(step.error);
        return std::nullopt;
    }
    RunCommandRequest start = request(RunCommandKind::Start, channel, program);
    start.step = *step.number;
    return start;
}

std::optional<RunCommandRequest>
RunControl::pauseResume(int channel, const ChannelRunStatus& status, RunAnswers& answers) const
{
    const auto state = status.runState();
    if (state != RunState::Running && state != RunState::Paused)
        return std::nullopt;
    // Running pauses and Paused resumes; any other state was already turned away above.
    const bool pause = state == RunState::Running;
    const int program = status.programNumber().value_or(0);
    if (!answers.yes(RunQuestions(m_texts).pauseQuestion(m_boxText, pause, program, channel)))
        return std::nullopt;
    return request(pause ? RunCommandKind::Pause : RunCommandKind::Resume, channel, program);
}

std::optional<RunCommandRequest> RunControl::select(int channel, RunAnswers& answers) const
{
    const RunQuestions questions(m_texts);
    const auto typed = answers.text(m_boxText, questions.selectPrompt(channel, m_device.Prcount),
                                    QStringLiteral("1"));
    if (!typed)
        return std::nullopt;
    const RunNumberAnswer number = questions.selectedProgram(*typed, m_device.Prcount);
    if (!number.number) {
        answers.tell(number.error);
        return std::nullopt;
    }
    // The typed number counts from 1 and the request's program from 0, so 3 becomes 2.
    return request(RunCommandKind::Select, channel, *number.number - 1);
}

} // namespace vostrand::panel
