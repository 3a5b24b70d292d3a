// The replies a client takes from a data server on each polling tick, "allmodbus" and
// "gstat", two ways:
// - any two lines, into a device table from the input: the table keeps its size, replies stay
//   within their length, no word lands past a device's channels, and a reply that carries no
//   data clears every device;
// - the replies our own server gives for a station from the input, read back over the wire
//   into the same table: every device gets its own replies, words and the server's cycle time.
#include "core/date_time.h"
#include "core/text_codec.h"
#include "fuzz_input.h"
#include "network/data_server_replies.h"
#include "network/server_tick.h"

#include <algorithm>

namespace {

using namespace vostrand;
using core::DeviceRecord;
using core::DeviceTable;
using network::ServerTick;

constexpr int kMonitoringArrays = ServerTick::kMonitoringArrays;
constexpr int kMostDevices = 6;

int channelsOf(const DeviceRecord& device)
{
    return std::clamp<int>(device.Canals, 0, static_cast<int>(DeviceRecord::kMaxChannels));
}

// The program-monitoring arrays in the order "gstat" sends them.
const DeviceRecord::ChannelWords& wordsOf(const DeviceRecord& device, int k)
{
    if (k == 0)
        return device.RunState;
    if (k <= static_cast<int>(DeviceRecord::kStatusWordCount))
        return device.StatusWords.at(static_cast<std::size_t>(k - 1));
    return device.ProgramIcon;
}

// Devices with every channel count a record can hold, the senseless ones too; with replies
// and words when they are to be sent.
DeviceTable devicesFrom(fuzzing::FuzzInput& in, bool withContent)
{
    DeviceTable devices;
    const int count = in.choice(kMostDevices + 1);
    for (int d = 0; d < count; ++d) {
        DeviceRecord device;
        device.NetAdress = QString::number(d + 1).rightJustified(2, u'0');
        device.Canals = static_cast<qint16>(static_cast<std::int8_t>(in.byte()));
        if (withContent) {
            device.TReply = in.text(160);
            device.SpReply = in.text(160);
            device.PwReply = in.text(160);
            for (int k = 0; k < kMonitoringArrays; ++k)
                for (int c = 0; c < channelsOf(device); ++c)
                    ServerTick::monitoringWords(device, k)[static_cast<std::size_t>(c)] =
                        static_cast<qint16>(in.word());
        }
        if (!devices.append(device))
            break;
    }
    return devices;
}

// The table as a client holds it before a tick: the same devices, nothing received yet.
DeviceTable clientCopy(const DeviceTable& server)
{
    DeviceTable client;
    for (const DeviceRecord& device : server.records()) {
        DeviceRecord copy;
        copy.NetAdress = device.NetAdress;
        copy.Canals = device.Canals;
        if (!client.append(copy))
            break;
    }
    return client;
}

// One reply line as the client reads it: up to the line end, in the wire's code page.
QString overTheWire(const QByteArray& replyBytes)
{
    QByteArray line = replyBytes.left(replyBytes.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    return core::TextCodec::decode(line);
}

// A device's reply as the server puts it on the wire.
QString transmitted(const QString& text)
{
    return core::TextCodec::decode(
        core::TextCodec::encode(network::DataServerReplies::wireText(text)));
}

bool wordsBeyondChannelsUntouched(const DeviceRecord& device)
{
    const DeviceRecord fresh;
    const auto from = static_cast<std::size_t>(channelsOf(device));
    for (int k = 0; k < kMonitoringArrays; ++k) {
        const auto& words = wordsOf(device, k);
        if (!std::equal(words.begin() + from, words.end(), wordsOf(fresh, k).begin() + from))
            return false;
    }
    return true;
}

void anyReplies(fuzzing::FuzzInput& in)
{
    const DeviceTable original = devicesFrom(in, false);
    DeviceTable devices = original;
    const QString rest = core::TextCodec::decode(in.rest());
    const qsizetype lineEnd = rest.indexOf(u'\n');
    const QString allModbus = rest.left(lineEnd);
    const QString gstat = lineEnd < 0 ? QString() : rest.mid(lineEnd + 1);

    const ServerTick::AllModbus taken = ServerTick::applyAllModbus(allModbus, devices);
    ServerTick::applyGstat(gstat, devices);
    FUZZ_CHECK(devices.Devcount() == original.Devcount());
    for (const DeviceRecord& device : devices.records()) {
        FUZZ_CHECK(device.TReply.size() <= DeviceRecord::kReplyLength &&
                   device.SpReply.size() <= DeviceRecord::kReplyLength &&
                   device.PwReply.size() <= DeviceRecord::kReplyLength);
        if (!taken.taken)
            FUZZ_CHECK(device.TReply.isEmpty() && device.SpReply.isEmpty() &&
                       device.PwReply.isEmpty());
        FUZZ_CHECK(wordsBeyondChannelsUntouched(device));
    }
}

void ownServerReplies(fuzzing::FuzzInput& in)
{
    acquisition::StationSnapshot snapshot;
    snapshot.state = acquisition::PollingState::Polling;
    const bool setpoints = in.flag();
    const bool power = in.flag();
    snapshot.settings.set(core::SettingKey::ReadSetpoint, setpoints);
    snapshot.settings.set(core::SettingKey::ReadPower, power);
    snapshot.timerIntervalMs = in.word();
    const qint64 base = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    snapshot.passTime =
        QDateTime::fromMSecsSinceEpoch(base + (qint64(in.word()) << 24 | in.word()));
    snapshot.devices = devicesFrom(in, true);
    const network::DataServerReplies server(in.flag() ? core::RegionalFormat::russian()
                                                      : core::RegionalFormat::dotDecimal());
    network::ScanListing listing;

    DeviceTable devices = clientCopy(snapshot.devices);
    const ServerTick::AllModbus taken = ServerTick::applyAllModbus(
        overTheWire(server.replyBytes("allmodbus", snapshot, listing)), devices);
    ServerTick::applyGstat(overTheWire(server.replyBytes("gstat", snapshot, listing)), devices);

    FUZZ_CHECK(taken.taken && taken.cycleTime.has_value());
    FUZZ_CHECK(std::abs(taken.cycleTime->msecsTo(snapshot.passTime)) <= 1);
    for (int p = 0; p < devices.Devcount(); ++p) {
        const DeviceRecord& sent = snapshot.devices.at(p);
        const DeviceRecord& got = devices.at(p);
        // The groups are told apart by count: without setpoints the power replies come second.
        QStringList groups{sent.TReply};
        if (setpoints)
            groups << sent.SpReply;
        if (power)
            groups << sent.PwReply;
        FUZZ_CHECK(got.TReply == transmitted(groups.value(0)));
        FUZZ_CHECK(got.SpReply == transmitted(groups.value(1)));
        FUZZ_CHECK(got.PwReply == transmitted(groups.value(2)));
        for (int k = 0; k < kMonitoringArrays; ++k)
            FUZZ_CHECK(std::equal(wordsOf(got, k).begin(),
                                  wordsOf(got, k).begin() + channelsOf(got),
                                  wordsOf(sent, k).begin()));
        FUZZ_CHECK(wordsBeyondChannelsUntouched(got));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzInput in(data, size);
    if (in.flag())
        ownServerReplies(in);
    else
        anyReplies(in);
    return 0;
}
