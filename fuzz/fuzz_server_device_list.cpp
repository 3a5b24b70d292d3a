// The replies a client reads when it takes a data server's device and sensor lists:
// "dttimer", "ipscan" and the listing lines "ipscan" + k, two ways:
// - any reply lines, accepted into a station from the input: an accepted list leaves every
//   sensor linked to a device of its address or switched off, a refused one leaves the tables
//   as they were and saves the lines for a look;
// - the listing our own server gives for a station from the input, read back over the wire:
//   it is accepted and gives the server's tables.
#include "core/station.h"
#include "core/text_codec.h"
#include "fuzz_input.h"
#include "network/data_server_replies.h"
#include "network/server_device_list.h"
#include "station_checks.h"
#include "temp_folder.h"

#include <bit>
#include <cmath>

namespace {

using namespace vostrand;
using core::DeviceRecord;
using core::SensorRecord;
using core::Station;
using network::ServerDeviceList;

constexpr int kMostDevices = 4;
constexpr int kMostSensors = 6;
constexpr qint16 kUnusedZone = 32000;

QString folderText(const vostrand::testing::TempFolder& folder)
{
    return QString::fromStdString(folder.path().string());
}

// A text that the wire's code page holds, without line ends or TABs (a table cell has none),
// but with the "^" of a formula or a unit.
QString textFrom(fuzzing::FuzzInput& in, std::size_t most)
{
    QString text = core::TextCodec::decode(in.bytes(most));
    text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    return text;
}

// Tables as a loaded configuration leaves them: every sensor linked to the first device of
// its address, or linked to nothing and switched off.
void tablesFrom(fuzzing::FuzzInput& in, Station& station)
{
    const int devices = in.choice(kMostDevices + 1);
    for (int d = 0; d < devices; ++d) {
        DeviceRecord device;
        device.Name = textFrom(in, DeviceRecord::kNameLength);
        device.NetAdress = textFrom(in, DeviceRecord::kNetAdressLength);
        device.Prot = static_cast<qint16>(in.word());
        device.Canals = static_cast<qint16>(in.choice(DeviceRecord::kMaxChannels + 1));
        device.Lumirex = static_cast<qint16>(in.word());
        device.Regtype = static_cast<qint16>(in.word());
        if (!station.devices().append(device))
            break;
    }
    const int sensors = in.choice(kMostSensors + 1);
    for (int s = 0; s < sensors; ++s) {
        SensorRecord sensor;
        sensor.Name = textFrom(in, SensorRecord::kNameLength);
        const std::uint8_t owner = in.byte();
        sensor.Adr = owner < devices ? station.devices().at(owner).NetAdress
                                     : textFrom(in, SensorRecord::kAdrLength);
        sensor.Ind = station.devices().FindDeviceByAddress(sensor.Adr);
        if (in.flag())
            sensor.Can = static_cast<qint16>(in.choice(DeviceRecord::kMaxChannels));
        sensor.Protocol = static_cast<qint16>(in.word());
        sensor.Dimension = textFrom(in, SensorRecord::kDimensionLength);
        sensor.Sluj = static_cast<qint16>(in.word());
        sensor.Dopusk = static_cast<qint16>(in.word());
        sensor.Aktiv = sensor.Ind && in.flag();
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits = bits << 8 | in.byte();
        const float mas = std::bit_cast<float>(bits);
        sensor.Mas = std::isfinite(mas) ? mas : 0.1f; // a loaded scale is finite
        sensor.CanType = in.byte();
        FUZZ_CHECK(station.sensors().append(sensor));
    }
}

QStringList namesOf(const Station& station)
{
    QStringList names;
    for (const DeviceRecord& device : station.devices().records())
        names << device.Name;
    for (const SensorRecord& sensor : station.sensors().records())
        names << sensor.Name;
    return names;
}

void anyReplies(fuzzing::FuzzInput& in)
{
    Station station{QString()};
    tablesFrom(in, station);
    const QStringList before = namesOf(station);
    const QStringList replies = core::TextCodec::decode(in.rest()).split(u'\n');

    if (const auto period = ServerDeviceList::pollingPeriodOf(replies.value(0)))
        FUZZ_CHECK(*period >= 0);
    const int count = ServerDeviceList::listingLineCount(replies.value(1));
    FUZZ_CHECK(count >= 0 && count <= ServerDeviceList::kMaxListingLines);
    QStringList memo;
    for (qsizetype k = 2; k < replies.size() && k - 2 < count; ++k)
        memo << ServerDeviceList::memoLinesOf(replies.at(k));

    const vostrand::testing::TempFolder folder;
    const network::ServerListAccept accepted =
        ServerDeviceList::accept(memo, station, folderText(folder));
    if (accepted.ok) {
        fuzzing::checkSensorLinks(station);
        return;
    }
    FUZZ_CHECK(namesOf(station) == before);
    const core::TextFileLines saved = core::TextCodec::readLines(accepted.savedListFile);
    FUZZ_CHECK(saved.result.ok && saved.lines == memo);
}

void checkDevice(const DeviceRecord& got, const DeviceRecord& sent)
{
    FUZZ_CHECK(got.Name == sent.Name && got.NetAdress == sent.NetAdress && got.Prot == sent.Prot &&
               got.Canals == sent.Canals && got.Lumirex == sent.Lumirex &&
               got.Regtype == sent.Regtype);
}

void checkSensor(const SensorRecord& got, const SensorRecord& sent)
{
    FUZZ_CHECK(got.Name == sent.Name && got.Adr == sent.Adr && got.Can == sent.Can &&
               got.Protocol == sent.Protocol && got.Dimension == sent.Dimension &&
               got.Ind == sent.Ind && got.Dopusk == sent.Dopusk && got.Aktiv == sent.Aktiv &&
               got.Mas == sent.Mas && got.CanType == sent.CanType);
    // A zone of 0 is how the listing writes "no zone".
    FUZZ_CHECK(got.Sluj == (sent.Sluj == 0 ? kUnusedZone : sent.Sluj));
}

void ownServerListing(fuzzing::FuzzInput& in)
{
    acquisition::StationSnapshot snapshot;
    snapshot.settings.set(core::SettingKey::PollingPeriod, in.word());
    Station server{QString()};
    tablesFrom(in, server);
    snapshot.devices = server.devices();
    snapshot.sensors = server.sensors();
    const network::DataServerReplies replies(in.flag() ? core::RegionalFormat::russian()
                                                       : core::RegionalFormat::dotDecimal());
    network::ScanListing listing;
    // Each reply as the client reads it: one line in the wire's code page.
    const auto request = [&](const QString& line) {
        const QStringList lines = replies.reply(line, snapshot, listing);
        FUZZ_CHECK(lines.size() == 1);
        return core::TextCodec::decode(core::TextCodec::encode(lines.first()));
    };

    FUZZ_CHECK(ServerDeviceList::pollingPeriodOf(request(QStringLiteral("dttimer"))) ==
               snapshot.settings.pollingPeriodS());
    const int count = ServerDeviceList::listingLineCount(request(QStringLiteral("ipscan")));
    QStringList memo;
    for (int k = 0; k < count; ++k)
        memo << ServerDeviceList::memoLinesOf(request(QStringLiteral("ipscan%1").arg(k)));

    Station client{QString()};
    const vostrand::testing::TempFolder folder;
    FUZZ_CHECK(ServerDeviceList::accept(memo, client, folderText(folder)).ok);
    FUZZ_CHECK(client.devices().Devcount() == server.devices().Devcount() &&
               client.sensors().SensCount() == server.sensors().SensCount());
    for (int d = 0; d < client.devices().Devcount(); ++d)
        checkDevice(client.devices().at(d), server.devices().at(d));
    for (int s = 0; s < client.sensors().SensCount(); ++s)
        checkSensor(client.sensors().at(s), server.sensors().at(s));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzInput in(data, size);
    if (in.flag())
        ownServerListing(in);
    else
        anyReplies(in);
    return 0;
}
