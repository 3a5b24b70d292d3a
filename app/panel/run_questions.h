#pragma once

#include "core/device_record.h"
#include "core/text_table.h"

#include <optional>

#include <QString>

namespace vostrand::panel {

// A number typed into one of the programs tab's input boxes, decided.
struct RunNumberAnswer
{
    std::optional<int> number; // from 1
    QString error;             // the message box's text when refused
};

// The programs tab's questions and refusals; channels count from 0 here and from 1 in the
// texts, programs from 0 here and from 1 in the texts.
class RunQuestions
{
public:
    explicit RunQuestions(core::TextTable texts);

    // " не поддерживает управление программами" after the name, when `MPrN017B` is absent.
    std::optional<QString> noControl(const core::DeviceRecord& device) const;
    // The probe of `MPrN017B` got no reply or no value.
    QString noLink(const core::DeviceRecord& device) const;

    QString startPrompt(int program, int channel) const;
    // The start step typed: 1 .. the number of steps read for the channel.
    RunNumberAnswer startStep(const QString& text, int stepCount) const;
    // Yes/No, caption "Внимание"; `boxText` is the device box's text.
    QString pauseQuestion(const QString& boxText, bool pause, int program, int channel) const;
    QString selectPrompt(int channel, int programCount) const;
    RunNumberAnswer selectedProgram(const QString& text, int programCount) const;
    QString brokenSensor(int channel) const;

private:
    core::TextTable m_texts;
};

} // namespace vostrand::panel
