// Any request line against a small station whose tables come from the input too. The replies
// must keep their shape: the "ipscan" count is the listing's line count, every listing line
// can be read back, nothing past it can.
#include "fuzz_input.h"
#include "network/data_server_replies.h"

#include <cstdlib>
#include <cstring>

#include <QByteArray>

namespace {

using namespace vostrand;

// Fields are read in a fixed order, and an exhausted input gives zeros, so every input yields a
// snapshot; the request is whatever bytes remain afterwards.
acquisition::StationSnapshot stationFrom(fuzzing::FuzzInput& in)
{
    acquisition::StationSnapshot s;
    // The whole byte modulo 3 picks the polling state, while bits 2, 3 and 4 switch setpoint
    // reading, power reading and the pass time.
    const uint8_t flags = in.byte();
    s.state = static_cast<acquisition::PollingState>(flags % 3);
    s.settings.set(core::SettingKey::ReadSetpoint, (flags & 0x04) != 0);
    s.settings.set(core::SettingKey::ReadPower, (flags & 0x08) != 0);
    s.settings.set(core::SettingKey::PollingPeriod, in.byte());
    // From 0 to 25500 ms in steps of 100 ms.
    s.timerIntervalMs = in.byte() * 100;
    if (flags & 0x10)
        s.passTime = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(in.byte()) << 32 |
                                                    static_cast<qint64>(in.byte()) << 16);
    s.lastRecordLine = in.text(16);
    // At most three devices; if the table refuses one, the rest are not read.
    const int devices = in.byte() % 4;
    for (int d = 0; d < devices; ++d) {
        core::DeviceRecord device;
        device.Name = in.text(8);
        device.NetAdress = in.text(2);
        device.Canals = static_cast<qint16>(static_cast<int8_t>(in.byte())); // negative too
        device.TReply = in.text(16);
        device.SpReply = in.text(16);
        device.PwReply = in.text(16);
        device.RunState[0] = static_cast<qint16>(in.byte() << 8 | in.byte());
        if (!s.devices.append(device))
            break;
    }
    const int sensors = in.byte() % 5;
    for (int i = 0; i < sensors; ++i) {
        core::SensorRecord sensor;
        sensor.Name = in.text(8);
        sensor.Adr = in.text(2);
        sensor.Sluj = static_cast<qint16>(in.byte() << 8 | in.byte());
        uint32_t bits = 0;
        // The first byte read ends up as the highest byte of the float's bit pattern.
        for (int b = 0; b < 4; ++b)
            bits = bits << 8 | in.byte();
        std::memcpy(&sensor.Mas, &bits, sizeof(bits)); // NaN, infinities, denormals too
        // An odd byte gives the sensor a channel from the next byte; an even one leaves Can unset.
        if (in.byte() & 1)
            sensor.Can = static_cast<qint16>(in.byte());
        // Unlike devices, every sensor of the at most four must be accepted.
        FUZZ_CHECK(s.sensors.append(sensor));
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzInput in(data, size);
    const bool comma = in.byte() & 1;
    const acquisition::StationSnapshot snapshot = stationFrom(in);
    const network::DataServerReplies replies(comma ? core::RegionalFormat::russian()
                                                   : core::RegionalFormat::dotDecimal());
    network::ScanListing listing;
    const QByteArray request = in.rest();
    // Any request, however malformed, must come back without a crash; its reply is not checked.
    replies.replyBytes(request, snapshot, listing);

    const QStringList count = replies.reply(u"ipscan", snapshot, listing);
    // Two listing lines per device and per sensor plus three: two devices and three sensors give 4
    // + 6 + 3 = 13.
    const qsizetype lines = 2 * snapshot.devices.Devcount() + 2 * snapshot.sensors.SensCount() + 3;
    if (count != QStringList{QString::number(lines)})
        std::abort();
    // Each index from 0 to one less than the count must give exactly one line.
    for (qsizetype n = 0; n < lines; ++n)
        if (replies.reply(QStringLiteral("ipscan%1").arg(n), snapshot, listing).size() != 1)
            std::abort();
    if (!replies.reply(QStringLiteral("ipscan%1").arg(lines), snapshot, listing).isEmpty())
        std::abort();
    return 0;
}
