/*
 * Composes the texts of the programs tab's questions and messages from the text table, and checks
 * the numbers typed in answer. whole() trims the text and reads an integer. startStep() and
 * selectedProgram() each return either the number or an error text. Channels and programs are
 * shown counting from 1.
 */
#include "panel/run_questions.h"

#include "core/register_map.h"

namespace vostrand::panel {

namespace {

const QString kBreak = QStringLiteral("\r\n\r\n");

QString cellText(quint16 address)
{
    // Addresses are shown in upper-case hex followed by 'h', so 300 becomes 12Ch.
    return QString::number(address, 16).toUpper() + QLatin1Char('h');
}

std::optional<int> whole(const QString& text)
{
    bool ok = false;
    // Spaces around the number are allowed. Anything else that is not an integer gives null.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

RunQuestions::RunQuestions(core::TextTable texts)
    : m_texts(std::move(texts))
{}

std::optional<QString> RunQuestions::noControl(const core::DeviceRecord& device) const
{
    // A device whose map has MPrN017B takes run commands and gets no message. Otherwise the
    // message names the device.
    if (device.registers.has(core::RegisterMap::MPrN017B))
        return std::nullopt;
    return device.Name + m_texts.text(u"PnlRunNoControl");
}

QString RunQuestions::noLink(const core::DeviceRecord& device) const
{
    const core::RegisterMap& map = device.registers;
    return m_texts.text(u"PnlRunNoLink") + device.Name + m_texts.text(u"PnlRunNoCells") +
           cellText(map.at(core::RegisterMap::MPrN017B)) + QStringLiteral(", ") +
           cellText(map.at(core::RegisterMap::MPrS017C));
}

QString RunQuestions::startPrompt(int program, int channel) const
{
    return m_texts.text(u"PnlRunProgram") + QString::number(program + 1) + kBreak +
           m_texts.text(u"PnlRunStartOn") + QString::number(channel + 1) + kBreak +
           m_texts.text(u"PnlRunFromStep");
}

RunNumberAnswer RunQuestions::startStep(const QString& text, int stepCount) const
{
    const auto step = whole(text);
    // A non-number gets the bare message, with its trailing space trimmed.
    if (!step)
        return {std::nullopt, m_texts.text(u"PnlRunBadStep").trimmed()};
    // The step counts from 1: with 5 steps, 1 to 5 pass, while 0 or 6 fail and the message ends
    // with what was typed.
    if (*step - 1 < 0 || *step - 1 >= stepCount)
        return {std::nullopt, m_texts.text(u"PnlRunBadStep") + text.trimmed()};
    return {step, {}};
}

QString RunQuestions::pauseQuestion(const QString& boxText, bool pause, int program,
                                    int channel) const
{
    return boxText + kBreak + m_texts.text(pause ? u"PnlRunPause" : u"PnlRunResume") +
           QString::number(program + 1) + kBreak + m_texts.text(u"PnlRunOnChannel") +
           QString::number(channel + 1);
}

QString RunQuestions::selectPrompt(int channel, int programCount) const
{
    return m_texts.text(u"PnlRunSelectPrompt") + QString::number(channel + 1) + kBreak +
           m_texts.text(u"PnlRunSelectRange") + QString::number(programCount);
}

RunNumberAnswer RunQuestions::selectedProgram(const QString& text, int programCount) const
{
    const auto number = whole(text);
    // Programs count from 1 to programCount inclusive. A non-number and an out-of-range number get
    // the same message, ending with what was typed.
    if (!number || *number < 1 || *number > programCount)
        return {std::nullopt, m_texts.text(u"PrgBadNumber") + text.trimmed()};
    return {number, {}};
}

QString RunQuestions::brokenSensor(int channel) const
{
    return m_texts.text(u"PnlRunBroken") + QString::number(channel + 1) +
           m_texts.text(u"PnlRunBrokenTail");
}

} // namespace vostrand::panel
