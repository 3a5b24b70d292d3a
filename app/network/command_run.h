#pragma once

#include "comm/modbus_codec.h"
#include "comm/raw_exchange.h"
#include "core/device_table.h"
#include "core/text_table.h"
#include "network/command_answers.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::network {

// What a run of the command list needs.
struct CommandRunSetup
{
    QStringList lines;         // the command list
    core::DeviceTable devices; // the device list as it was when the run began
    bool hex = false;          // also show read registers in hexadecimal
    QChar decimalSeparator = QLatin1Char(',');
    core::TextTable texts{};
};

// Runs a command list: every line with ":" goes, from the ":" on, to the listed device of its
// address over that device's own link; a last line starting with "&" then sends the maker's
// read. A Bus job of one exchange a step, so that a polling pass never interleaves with a
// command; the answer lines are told in batches as they come.
class CommandRun : public QObject
{
    Q_OBJECT

public:
    explicit CommandRun(CommandRunSetup setup);
    ~CommandRun() override;

    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<CommandRun> self);

    // Any thread: the answer lines so far.
    QStringList answers() const;
    // Any thread: whether every command so far had an answer that could be shown.
    bool allAnswered() const;

signals:
    // Bus thread: the answer lines of one step.
    void answered(const QStringList& lines);

private:
    // A command line and, when it goes to a device, how.
    struct Command
    {
        QString text; // from the ":" on
        bool sent = false;
        std::optional<comm::SerialEndpoint> serial; // a serial device's port
        comm::RawRoute route;
        QString answer; // the line of a command that is not sent
    };

    void plan(const QStringList& lines);
    // Answers the commands up to `last` (inclusive), then the maker's read when asked.
    bool runStep(comm::Bus& bus, std::size_t last, bool withMaker);
    QStringList exchange(comm::Bus& bus, const Command& command);
    QStringList makerRead(comm::Bus& bus);
    void publish(const QStringList& lines, bool good);

    CommandRunSetup m_setup;
    CommandAnswers m_answerTexts;
    std::vector<Command> m_commands;
    std::optional<QString> m_makerLine;
    std::size_t m_next = 0; // Bus thread

    mutable std::mutex m_mutex;
    QStringList m_answers;
    bool m_allAnswered = true;
};

} // namespace vostrand::network
