/*
 * Runs a user's command list against the listed devices as the steps of one Bus job. The
 * constructor plans every line up front: it looks up the address and link and decides whether the
 * line is sent or answered at once. `makeJob` turns each sent command into a step and adds a final
 * step for the leftovers and the maker's read. Steps run on the bus thread and advance the shared
 * `m_next`, and `publish` stores their answer lines under the mutex and emits them.
 */
#include "network/command_run.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/maker_exchange.h"
#include "comm/maker_protocol.h"

namespace vostrand::network {

namespace {

using core::ExchangeStatus;
using core::LinkProtocol;

// How a listed device is reached; null for the math device, which has no link.
std::optional<std::pair<std::optional<comm::SerialEndpoint>, comm::RawRoute>>
linkOf(const core::DeviceRecord& device)
{
    if (device.isMathDevice())
        return std::nullopt;
    comm::RawRoute route;
    if (device.YesRJ45) {
        // Over TCP, only Modbus RTU and Modbus TCP framing are kept; every other protocol goes out
        // as Modbus ASCII.
        route.tcp = comm::TcpEndpoint{device.IP.trimmed(), device.IPPort.trimmed().toUShort()};
        const auto protocol = device.protocol();
        route.protocol = protocol == LinkProtocol::ModbusRtu || protocol == LinkProtocol::ModbusTcp
                             ? *protocol
                             : LinkProtocol::ModbusAscii;
        return std::pair{std::optional<comm::SerialEndpoint>{}, route};
    }
    // The maker's protocol devices take Modbus ASCII text as it is written.
    route.protocol = device.protocol() == LinkProtocol::ModbusRtu ? LinkProtocol::ModbusRtu
                                                                  : LinkProtocol::ModbusAscii;
    return std::pair{std::optional(comm::SerialEndpoint{device.Port, device.BaudRate.toInt()}),
                     route};
}

// Addresses must be exactly two characters and are matched upper-cased, so "0a" finds device "0A".
std::optional<int> deviceAt(const core::DeviceTable& devices, QStringView address)
{
    if (address.size() != 2)
        return std::nullopt;
    return devices.FindDeviceByAddress(address.toString().toUpper());
}

} // namespace

// `m_answerTexts` is built from `m_setup.texts`, which works because `m_setup` is declared before
// it.
CommandRun::CommandRun(CommandRunSetup setup)
    : m_setup(std::move(setup))
    , m_answerTexts(m_setup.texts)
{
    plan(m_setup.lines);
}

CommandRun::~CommandRun() = default;

void CommandRun::plan(const QStringList& lines)
{
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue; // a comment
        Command command;
        command.text = line.mid(colon);
        // The two characters after the ':' are the device address.
        const auto index = deviceAt(m_setup.devices, QStringView(command.text).mid(1, 2));
        const auto link = index ? linkOf(m_setup.devices.at(*index)) : std::nullopt;
        // An unknown address, the math device, or text that `commandBytes` rejects gets its answer
        // now and is never sent.
        if (!index)
            command.answer = m_answerTexts.unknownAddress(command.text);
        else if (!link || !comm::RawExchange::commandBytes(command.text))
            command.answer = m_answerTexts.noReply(command.text);
        else {
            command.sent = true;
            command.serial = link->first;
            command.route = link->second;
        }
        m_commands.push_back(std::move(command));
    }
    // Only the last line of the list (blank lines after it aside) sends the maker's read.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        if (lines[i].startsWith(QLatin1Char('&')))
            m_makerLine = lines[i];
        break;
    }
}

std::shared_ptr<comm::BusJob> CommandRun::makeJob(std::shared_ptr<CommandRun> self)
{
    auto job =
        std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QStringLiteral("command line"));
    // A step ends with each command that is sent; the answers of those that are not come
    // along with the next one.
    const std::vector<Command>& commands = self->m_commands;
    // Each sent command i gets a step that also flushes the unsent lines before it. For example,
    // lines [unknown, sent, unknown] give a step up to 1 and a final step for 2.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].sent)
            job->addStep([self, i](comm::Bus& bus) { return self->runStep(bus, i, false); });
    }
    const std::size_t end = commands.size();
    job->addStep([self, end](comm::Bus& bus) { return self->runStep(bus, end, true); });
    return job;
}

QStringList CommandRun::answers() const
{
    const std::lock_guard lock(m_mutex);
    return m_answers;
}

bool CommandRun::allAnswered() const
{
    const std::lock_guard lock(m_mutex);
    return m_allAnswered;
}

bool CommandRun::runStep(comm::Bus& bus, std::size_t last, bool withMaker)
{
    QStringList lines;
    bool good = true;
    // `m_next` carries over between steps, so each command is answered once and in order,
    // whichever step reaches it.
    for (; m_next < m_commands.size() && m_next <= last; ++m_next) {
        const Command& command = m_commands[m_next];
        if (!command.sent) {
            lines << command.answer;
            good = false;
            continue;
        }
        const QStringList answer = exchange(bus, command);
        // A sent command counts as answered only when `forReply` gave the Команда line, which
        // happens for an interpretable good reply.
        good = good && answer.first().startsWith(QStringLiteral("Команда\t"));
        lines << answer;
    }
    if (withMaker && m_makerLine) {
        const QStringList answer = makerRead(bus);
        // The maker's read counts as good when it gave two lines, as `makerLines` does.
        good = good && answer.size() == 2;
        lines << answer;
    }
    publish(lines, good);
    return true;
}

QStringList CommandRun::exchange(comm::Bus& bus, const Command& command)
{
    // A serial command first switches the bus to that device's port; TCP commands have no serial
    // endpoint and skip this.
    if (command.serial && !bus.usePort(*command.serial)) {
        bus.showStatus(core::StatusKind::Activity, bus.texts().text(u"Err_Port2"));
        return {m_answerTexts.noReply(command.text)};
    }
    comm::RawExchange raw(bus);
    const comm::RawReply reply =
        raw.Exchange(command.text, command.route, bus.timing().replyTimeout);
    return m_answerTexts.forReply(command.text, reply, m_setup.hex);
}

QStringList CommandRun::makerRead(comm::Bus& bus)
{
    const QString& line = *m_makerLine;
    const QString address = line.mid(1, 2).toUpper();
    // The address must be two characters that `parseAddress` accepts before anything is sent.
    if (address.size() != 2 || !comm::ModbusCodec::parseAddress(address))
        return {m_answerTexts.noReply(line)};
    bool overTcp = false;
    // An address that is not in the list is still tried, with `overTcp` false and no port change.
    if (const auto index = m_setup.devices.FindDeviceByAddress(address)) {
        const core::DeviceRecord& device = m_setup.devices.at(*index);
        overTcp = device.YesRJ45;
        const comm::SerialEndpoint port{device.Port, device.BaudRate.toInt()};
        if (!overTcp && !bus.usePort(port)) {
            bus.showStatus(core::StatusKind::Activity, bus.texts().text(u"Err_Port2"));
            return {m_answerTexts.noReply(line)};
        }
    }
    comm::MakerExchange maker(bus);
    const comm::MakerReply reply =
        maker.Exchange(address, QChar(comm::MakerProtocol::kCurrentValues), overTcp);
    // Any status other than Good gives the no-reply line.
    if (reply.status != ExchangeStatus::Good)
        return {m_answerTexts.noReply(line)};
    return CommandAnswers::makerLines(reply.reply, m_setup.decimalSeparator);
}

void CommandRun::publish(const QStringList& lines, bool good)
{
    {
        const std::lock_guard lock(m_mutex);
        m_answers << lines;
        // `m_allAnswered` only ever goes from true to false; once a step fails it stays false.
        m_allAnswered = m_allAnswered && good;
    }
    // Empty batches are not emitted, for example a final step with no leftovers and no maker's
    // line.
    if (!lines.isEmpty())
        emit answered(lines);
}

} // namespace vostrand::network
