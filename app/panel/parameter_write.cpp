/*
 * Turns a page's values into an ordered list of register writes, performs them on the bus one
 * write per step with an optional read-back, and words the outcome. `ParameterWritePlan::profile`
 * or `cell` builds the plan. `ParameterWrite` consumes it through `step`, called repeatedly by the
 * job from `makeJob` or in a loop by `run`: all writes come first, then, when verifying, one read
 * of each outcome in the same order. The channel and dot counters are atomics so that progress can
 * be read from another thread while steps run. `ParameterWriteReport` turns the result into
 * failure tokens and messages.
 */
#include "panel/parameter_write.h"

#include "comm/bus.h"
#include "panel/parameter_read.h"
#include "panel/stepped_job.h"

#include <algorithm>

#include <QStringList>

namespace vostrand::panel {

namespace {

// Adds the write of `slot` holding `value`, or its skip; nothing for a register the device
// lacks.
void plan(ParameterWritePlan& plan, const ParameterSlot& slot, const core::DeviceRecord& device,
          int channel, int slotIndex, int value)
{
    // A device-wide item has channel -1, which is clamped to 0 for the address lookup, so
    // device-wide registers are addressed as they are on channel 0. The value is cast to 16 bits,
    // so -5 is sent as 65531.
    const std::optional<quint16> address = slotAddress(slot, device, std::max(channel, 0));
    if (!address)
        return;
    const ParameterWriteItem item{channel, slotIndex, *address, static_cast<quint16>(value),
                                  slot.token};
    (value == kUnknownValue ? plan.skipped : plan.items).push_back(item);
}

// Only device slots with a write condition other than `Never` and a non-empty key are planned,
// always as channel -1.
void planDevice(ParameterWritePlan& result, const ParameterPageTable& table,
                const core::DeviceRecord& device, const ParameterValues& values)
{
    for (std::size_t index = 0; index < table.deviceSlots.size(); ++index) {
        const ParameterSlot& slot = table.deviceSlots[index];
        if (slot.write != SlotCondition::Never && !slot.key.isEmpty())
            plan(result, slot, device, -1, static_cast<int>(index), values.device[index]);
    }
}

QString hex(quint16 address)
{
    return QString::number(address, 16).toUpper();
}

} // namespace

// A profile of 8 channels for a device with 4 writes 4 channels, and a negative `Canals` writes
// none. `deviceFirst` decides whether the device-wide writes come before or after all channel
// writes.
ParameterWritePlan ParameterWritePlan::profile(const ParameterPageTable& table,
                                               const core::DeviceRecord& device,
                                               const ParameterValues& values)
{
    ParameterWritePlan result;
    result.channelCount = std::min<int>(values.channelCount(), std::max<int>(device.Canals, 0));
    if (table.deviceFirst)
        planDevice(result, table, device, values);
    for (int channel = 0; channel < result.channelCount; ++channel) {
        const auto& record = values.channels[static_cast<std::size_t>(channel)];
        // Within a channel, slots go in the table's `writeOrder` and only when their write
        // condition holds on that channel's values.
        for (const int slot : table.writeOrder) {
            const ParameterSlot& definition = table.channelSlots[static_cast<std::size_t>(slot)];
            if (conditionHolds(definition.write, table, record))
                plan(result, definition, device, channel, slot, values.at(channel, slot));
        }
    }
    if (!table.deviceFirst)
        planDevice(result, table, device, values);
    return result;
}

// A negative channel picks device slots, any other picks channel slots. `.at` throws for a slot
// index outside the table.
ParameterWritePlan ParameterWritePlan::cell(const ParameterPageTable& table,
                                            const core::DeviceRecord& device, int channel,
                                            const std::vector<std::pair<int, int>>& slotValues)
{
    ParameterWritePlan result;
    result.channelCount = 1;
    for (const auto& [slot, value] : slotValues) {
        if (channel < 0)
            plan(result, table.deviceSlots.at(static_cast<std::size_t>(slot)), device, channel,
                 slot, value);
        else
            plan(result, table.channelSlots.at(static_cast<std::size_t>(slot)), device, channel,
                 slot, value);
    }
    return result;
}

// An empty outcome list counts as all written unless the port was unavailable.
bool ParameterWriteResult::allWritten() const
{
    return !portUnavailable &&
           std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.written; });
}

// Without verifying, `readBack` stays empty, so this is false whenever there is at least one
// outcome.
bool ParameterWriteResult::allVerified() const
{
    return !portUnavailable && std::all_of(outcomes.begin(), outcomes.end(),
                                           [](const auto& o) { return o.verified(); });
}

ParameterWrite::ParameterWrite(core::DeviceRecord device, ParameterWritePlan plan, bool verify)
    : m_link(std::move(device))
    , m_plan(std::move(plan))
    , m_verify(verify)
{
    // Starting at the first item's channel keeps the first write from resetting the dots.
    if (!m_plan.items.empty())
        m_channel.store(m_plan.items.front().channel);
}

std::shared_ptr<comm::BusJob> ParameterWrite::makeJob(std::shared_ptr<ParameterWrite> self)
{
    return steppedJob(std::move(self), QStringLiteral("parameter write"));
}

const ParameterWriteResult& ParameterWrite::run(comm::Bus& bus)
{
    while (step(bus)) {
    }
    return m_result;
}

// Checks run in this order: already finished, abort, port. An abort or an unready port ends the
// job without any further exchange.
bool ParameterWrite::step(comm::Bus& bus)
{
    if (m_finished.load())
        return false;
    if (m_abort.load()) {
        finish();
        return false;
    }
    if (!m_link.portReady(bus)) {
        m_result.portUnavailable = true;
        finish();
        return false;
    }
    if (m_next < m_plan.items.size()) {
        const ParameterWriteItem& item = m_plan.items[m_next++];
        // The dots count the writes of the current channel: they restart at each change of channel
        // and grow by one per write, whether or not it succeeded.
        if (item.channel != m_channel.load()) {
            m_channel.store(item.channel);
            m_dots.store(0);
        }
        const bool written = m_link.write(bus, item.address, item.value) == WindowReply::Good;
        m_result.outcomes.push_back({item, written, std::nullopt});
        m_dots.fetch_add(1);
    } else if (m_verify && m_nextCheck < m_result.outcomes.size()) {
        ParameterWriteOutcome& outcome = m_result.outcomes[m_nextCheck++];
        const WindowRead read = m_link.read(bus, outcome.item.address, 1);
        if (read.reply == WindowReply::Good)
            outcome.readBack = read.values.front();
    }
    // The exchange count is refreshed on every step so that the result stays current while the job
    // runs.
    m_result.exchanges = m_link.exchanges();
    const bool more =
        m_next < m_plan.items.size() || (m_verify && m_nextCheck < m_result.outcomes.size());
    if (!more)
        finish();
    return more;
}

void ParameterWrite::finish()
{
    m_result.exchanges = m_link.exchanges();
    m_finished.store(true);
}

ParameterWriteReport::ParameterWriteReport(const ParameterPageTable& table, core::TextTable texts)
    : m_table(table)
    , m_texts(std::move(texts))
{}

// Device-wide failures come first as " token.all", except on the Inputs page. Then each channel's
// failures come as " token.n" with n counted from 1, and "\r" after every channel, even one with
// no failures.
QString ParameterWriteReport::tokens(const ParameterWriteResult& result, int channelCount) const
{
    QString report;
    for (const ParameterWriteOutcome& outcome : result.outcomes) {
        if (outcome.item.isDevice() && !outcome.written && m_table.page != ParameterPage::Inputs)
            report += QLatin1Char(' ') + outcome.item.token.toString() + QStringLiteral(".all");
    }
    for (int channel = 0; channel < channelCount; ++channel) {
        for (const ParameterWriteOutcome& outcome : result.outcomes) {
            if (outcome.item.channel == channel && !outcome.written)
                report += QLatin1Char(' ') + outcome.item.token.toString() + QLatin1Char('.') +
                          QString::number(channel + 1);
        }
        report += QLatin1Char('\r');
    }
    return report;
}

QString ParameterWriteReport::message(const ParameterWriteResult& result, int channelCount) const
{
    const QString report = tokens(result, channelCount);
    QStringList lines;
    // The report always holds one "\r" per channel, so with 2 channels and no failure it is
    // "\r\r", of length 2. Only a longer report means some token was added.
    if (report.size() > channelCount)
        lines << m_texts.text(m_table.reportHeading) + report;
    // The inputs' archive period has its own message.
    for (const ParameterWriteOutcome& outcome : result.outcomes) {
        // Each failed device-wide write on the Inputs page gets its own line with the address in
        // uppercase hex: 0x1a2 shows as "1A2".
        if (outcome.item.isDevice() && !outcome.written && m_table.page == ParameterPage::Inputs)
            lines << m_texts.text(u"PnlInArcWriteFail").arg(hex(outcome.item.address));
    }
    return lines.isEmpty() ? m_texts.text(u"PnlProfSuccess") : lines.join(QLatin1Char('\r'));
}

// A negative dot count is drawn as no dots.
QString ParameterWriteReport::progress(int channel, int dots, const QString& deviceName) const
{
    return m_texts.text(u"PnlProfProgress").arg(channel + 1).arg(deviceName) +
           QString(std::max(dots, 0), QLatin1Char('.'));
}

QString ParameterWriteReport::question(const QString& deviceText) const
{
    return deviceText + QStringLiteral("\r\n\r\n") + m_texts.text(m_table.question);
}

} // namespace vostrand::panel
