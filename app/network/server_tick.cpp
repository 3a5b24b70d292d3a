/*
 * Runs one polling tick against a data server in place of the local bus. run asks for "allmodbus",
 * and goes on to "gstat" only when that reply starts with '1' and applyAllModbus can place its
 * groups. applyAllModbus clears, then refills, the three reply strings of each device by position.
 * applyGstat decodes hexadecimal words into the arrays that monitoringWords selects. The server
 * state character and the last elapsed time live in the tick object between calls; pollingSource
 * keeps one object alive inside the callable it returns.
 */
#include "network/server_tick.h"

#include "core/date_time.h"
#include "network/server_client.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <QElapsedTimer>

namespace vostrand::network {

using core::DeviceRecord;

namespace {

// Fields 0, 2 and 3 are the state flag, the device count and the cycle time, so device replies
// begin at field 4.
constexpr int kFirstReplyField = 4;
// Each channel takes four hex characters in a "gstat" field, so channel c starts at character c *
// 4.
constexpr int kHexDigits = 4;

// Surrounding spaces are ignored. Empty or unreadable text gives nullopt, not 0, so callers can
// tell a missing count from a zero count.
std::optional<int> integerOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Either separator: the server writes its own regional one.
std::optional<QDateTime> cycleTimeOf(QString text)
{
    text = text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double days = text.toDouble(&ok);
    // NaN or infinite day counts are refused before they reach the date conversion.
    if (!ok || !std::isfinite(days))
        return std::nullopt;
    const QDateTime time = core::DateTime::toDateTime(days);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

// Exactly four hexadecimal digits, as a 16-bit two's-complement word.
std::optional<qint16> wordAt(const QString& field, int channel)
{
    // Example: channel 2 reads characters 8 .. 11, so a 10-character field has no channel 2 and
    // gives nullopt.
    const qsizetype from = qsizetype(channel) * kHexDigits;
    if (from + kHexDigits > field.size())
        return std::nullopt;
    quint16 value = 0;
    for (qsizetype i = from; i < from + kHexDigits; ++i) {
        const char16_t c = field.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        // Any character that is not a hex digit, such as a sign or a space, rejects the whole
        // word.
        if (digit < 0)
            return std::nullopt;
        value = static_cast<quint16>(value << 4 | digit);
    }
    // The 16 bits are taken as signed: "FFFE" builds 65534 and returns -2, while "7FFF" stays
    // 32767.
    return static_cast<qint16>(value);
}

} // namespace

// Array index k in "gstat" order maps as follows: 0 is RunState, 1 .. kStatusWordCount is
// StatusWords[k − 1], and any larger k is ProgramIcon. Callers pass k in 0 .. kMonitoringArrays −
// 1.
DeviceRecord::ChannelWords& ServerTick::monitoringWords(DeviceRecord& device, int k)
{
    if (k == 0)
        return device.RunState;
    if (k <= static_cast<int>(DeviceRecord::kStatusWordCount))
        return device.StatusWords.at(static_cast<std::size_t>(k - 1));
    return device.ProgramIcon;
}

// Empties the T, Sp and Pw replies of every device in the table, so the later decoding finds no
// reply for a device that is not refilled.
void ServerTick::clearReplies(core::DeviceTable& devices)
{
    for (int i = 0; i < devices.Devcount(); ++i) {
        devices.edit(i, [](DeviceRecord& d) {
            d.TReply.clear();
            d.SpReply.clear();
            d.PwReply.clear();
        });
    }
}

// Layout example with count D = 3: 1, f1, 3, time, T0, T1, T2, Sp0, Sp1, Sp2, Pw0, Pw1, Pw2.
// Device p takes T from 4+p, Sp from 7+p and Pw from 10+p.
ServerTick::AllModbus ServerTick::applyAllModbus(const QString& reply, core::DeviceTable& devices)
{
    // Clearing comes before any check, so a rejected reply also leaves every device with empty
    // replies.
    clearReplies(devices);
    const QStringList fields = ServerClient::replyFields(reply);
    AllModbus result;
    if (fields.isEmpty() || fields.first() != QLatin1String("1") ||
        fields.size() < kFirstReplyField)
        return result;
    // The server's count places the groups; only as many devices as both tables hold get one.
    const auto count = integerOf(fields.at(2));
    // A count that is unreadable, negative, above the table capacity, or larger than the remaining
    // fields can hold rejects the reply. A count of 0 is accepted: taken is true and no device is
    // written.
    if (!count || *count < 0 || *count > core::DeviceTable::kCapacity ||
        fields.size() < kFirstReplyField + *count)
        return result;
    const int d = *count;
    result.taken = true;
    // taken can be true while cycleTime is empty, when field 3 is not a readable day count.
    result.cycleTime = cycleTimeOf(fields.at(3));
    // Example: if the server sends 5 groups and the local table has 3 devices, devices 0 .. 2 are
    // filled, but the groups are still placed using 5.
    const int local = std::min(d, devices.Devcount());
    // An index past the end gives an empty string, so a short Sp or Pw group leaves the later
    // devices empty.
    const auto field = [&fields](qsizetype index) {
        return index < fields.size() ? fields.at(index) : QString();
    };
    for (int p = 0; p < local; ++p) {
        devices.edit(p, [&](DeviceRecord& device) {
            device.TReply = field(kFirstReplyField + p);
            // The groups are told apart by count alone, as the server sends them.
            if (fields.size() > kFirstReplyField + d)
                device.SpReply = field(kFirstReplyField + d + p);
            if (fields.size() > kFirstReplyField + 2 * d)
                device.PwReply = field(kFirstReplyField + 2 * d + p);
        });
    }
    return result;
}

// Layout: a group count, then for each group a device index followed by kMonitoringArrays fields
// in monitoringWords order. Example: "1, 2, f0 .. f8" writes device 2 from f0 .. f8.
void ServerTick::applyGstat(const QString& reply, core::DeviceTable& devices)
{
    const QStringList fields = ServerClient::replyFields(reply);
    if (fields.isEmpty())
        return;
    // An unreadable count reads as 0 groups, so nothing is written.
    const int count = integerOf(fields.first()).value_or(0);
    qsizetype current = 1;
    // The loop also ends when the fields run out before the count is reached.
    for (int g = 0; g < count && current < fields.size(); ++g) {
        const auto index = integerOf(fields.at(current));
        // An unreadable device index ends the parse; groups already stored stay.
        if (!index)
            return;
        ++current;
        // A device index outside the local table is skipped: its fields are stepped over without
        // being read.
        if (devices.isValidIndex(*index)) {
            bool readable = true;
            devices.edit(*index, [&](DeviceRecord& device) {
                const int channels =
                    std::clamp<int>(device.Canals, 0, static_cast<int>(DeviceRecord::kMaxChannels));
                // Channels form the outer loop, so all arrays of channel 0 are written before
                // channel 1.
                for (int c = 0; c < channels && readable; ++c) {
                    for (int k = 0; k < kMonitoringArrays && readable; ++k) {
                        const auto word = current + k < fields.size()
                                              ? wordAt(fields.at(current + k), c)
                                              : std::nullopt;
                        // A word that cannot be read (short field, missing field, bad digit) stops
                        // both loops and then the whole reply. Words already written, even for
                        // this device, are kept.
                        if (word)
                            monitoringWords(device, k)[static_cast<std::size_t>(c)] = *word;
                        readable = word.has_value();
                    }
                }
            });
            if (!readable)
                return;
        }
        current += kMonitoringArrays;
    }
}

// "SrvOff" is shown when the connection fails, when the state is not '1', or when the reply cannot
// be placed. A failed "gstat" still returns the cycle time from "allmodbus".
std::optional<QDateTime> ServerTick::run(core::Station& station, const StatusSink& showStatus)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const core::Settings& settings = station.settings();
    // The client is rebuilt from the current settings at each tick, so an address or port change
    // takes effect on the next tick.
    const ServerClient client(settings.clientServerIp(),
                              settings.value(core::SettingKey::SourceServerPort).toString(),
                              ServerClient::Timing::fromReplyTimeout(settings.replyTimeoutMs()));
    const auto show = [&showStatus](const QString& text) {
        if (showStatus)
            showStatus(core::StatusKind::Activity, text);
    };

    const ServerReply all = client.request(QStringLiteral("allmodbus"));
    if (all.ok())
        m_serverState = all.line.isEmpty() ? QChar() : all.line.front();
    AllModbus taken;
    if (all.ok() && m_serverState == QLatin1Char('1'))
        taken = applyAllModbus(all.line, station.devices());
    if (!taken.taken) {
        // Cleared again here because, when the connection failed or the state was not '1',
        // applyAllModbus never ran and old replies would remain.
        clearReplies(station.devices());
        show(m_texts.text(u"SrvOff"));
        // The elapsed time is recorded on both the off path and the full path, and it covers every
        // request made in the tick.
        m_lastElapsedMs = elapsed.elapsed();
        return std::nullopt;
    }
    show(m_texts.text(u"SrvReceiving"));
    const ServerReply words = client.request(QStringLiteral("gstat"));
    // A failed "gstat" leaves the monitoring words as they were and does not change what the tick
    // returns.
    if (words.ok())
        applyGstat(words.line, station.devices());
    m_lastElapsedMs = elapsed.elapsed();
    return taken.cycleTime;
}

ServerTick::ServerTick(core::TextTable texts)
    : m_texts(std::move(texts))
{}

// Each call makes its own tick. Copies of the returned callable share it, so the server state
// persists across ticks.
acquisition::PollingCycle::ServerSource ServerTick::pollingSource(core::TextTable texts)
{
    auto tick = std::make_shared<ServerTick>(std::move(texts));
    return [tick](core::Station& station, const StatusSink& showStatus) {
        return tick->run(station, showStatus);
    };
}

} // namespace vostrand::network
