/*
 * Turns one pass of the station into MQTT messages. Each active sensor with a valid address gets
 * one message, on a topic joined from the prefix, its device address and its channel number. A
 * final PREFIX/pass message holds the same bodies in its "sensors" array. JSON is assembled by
 * hand as bytes: jsonString escapes text, jsonNumber turns unusable values into null, and isoTime
 * writes the time with its UTC offset.
 */
#include "publishing/pass_messages.h"

#include "acquisition/headless_program.h"
#include "core/sensor_address.h"
#include "core/station.h"
#include "publishing/topic_name.h"

#include <cmath>

namespace vostrand::publishing {

namespace {

using comm::ValueColumn;

constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;

// The fields of one sensor without its time: shared by its own message and the pass's.
QByteArray sensorBody(const core::Station& station, int index, const core::SensorAddress& address,
                      const PassMessages::Options& options)
{
    // A sensor with no owning device gets Lumirex 0, an empty device name and the state "no
    // device".
    const core::SensorRecord& sensor = station.sensors().at(index);
    const auto owner = station.sensors().ownerOf(index, station.devices());
    const core::DeviceRecord* device = owner ? &station.devices().at(*owner) : nullptr;
    const int lumirex = device ? device->Lumirex : 0;
    // Each value is formatted by ValueText for its column, the sensor's CanType, the device's
    // Lumirex and the chosen format. A format that yields no text gives null.
    const auto number = [&](float value, ValueColumn column) {
        return PassMessages::jsonNumber(
            comm::ValueText::format(value, column, sensor.CanType, lumirex, options.format));
    };
    QByteArray body;
    body.reserve(256);
    body += "\"address\":\"" + address.text().toLatin1() + '"';
    body += ",\"value\":" + number(sensor.T, ValueColumn::Signal);
    if (options.setpoint)
        body += ",\"setpoint\":" + number(sensor.SP, ValueColumn::Setpoint);
    if (options.power)
        body += ",\"power\":" + number(sensor.Pw, ValueColumn::PowerInFile);
    body += ",\"unit\":" + PassMessages::jsonString(sensor.Dimension);
    body += ",\"sensor\":" + PassMessages::jsonString(sensor.Name.trimmed());
    body += ",\"device\":" + PassMessages::jsonString(device ? device->Name.trimmed() : QString());
    body += ",\"state\":" + PassMessages::jsonString(
                                device ? acquisition::HeadlessProgram::deviceStatusText(*device)
                                       : QStringLiteral("no device"));
    // A program regulator's channel says what its program does.
    if (options.programs && device && device->Regtype == core::DeviceRecord::kProgramRegulator &&
        !sensor.StatusText.trimmed().isEmpty())
        body += ",\"program\":" + PassMessages::jsonString(sensor.StatusText.trimmed());
    // The body has neither braces nor time, so build can wrap it as its own message or as an array
    // element.
    return body;
}

} // namespace

std::vector<MqttMessage> PassMessages::build(const core::Station& station, const QDateTime& time,
                                             qint64 sequence, const Options& options)
{
    const core::SensorTable& sensors = station.sensors();
    // Built once, so every message of a pass carries the same time.
    const QByteArray timeField = "{\"time\":\"" + isoTime(time) + "\",";
    std::vector<MqttMessage> messages;
    // One message per sensor at most, plus the pass message.
    messages.reserve(static_cast<std::size_t>(sensors.SensCount()) + 1);
    QByteArray pass = timeField + "\"pass\":" + QByteArray::number(sequence) + ",\"sensors\":[";
    bool first = true;
    for (int s = 0; s < sensors.SensCount(); ++s) {
        const core::SensorRecord& sensor = sensors.at(s);
        // Inactive sensors, sensors without Can and addresses that cannot be formed are left out
        // of both their own message and the pass.
        if (!sensor.Aktiv || !sensor.Can)
            continue;
        const auto address = core::SensorAddress::fromRecord(sensor.Adr, *sensor.Can);
        if (!address)
            continue;
        const QByteArray body = sensorBody(station, s, *address, options);
        MqttMessage message;
        message.topic = TopicName::join(options.prefix, {QString::number(address->deviceAddress()),
                                                         QString::number(address->channelNumber())})
                            .toUtf8();
        message.payload = timeField + body + '}';
        messages.push_back(std::move(message));
        // Commas go only between elements. A pass with no published sensor ends in "sensors":[].
        if (!first)
            pass += ',';
        first = false;
        pass += '{' + body + '}';
    }
    pass += "]}";
    // The pass message comes last and is not retained.
    messages.push_back({passTopic(options.prefix), pass, false});
    return messages;
}

QByteArray PassMessages::isoTime(const QDateTime& time)
{
    // Example: an offset of -12600 s gives -210 minutes and the suffix "-03:30", and UTC gives
    // "+00:00". Leftover seconds of an offset are truncated.
    const int offsetMinutes = time.offsetFromUtc() / kSecondsPerMinute;
    const int magnitude = std::abs(offsetMinutes);
    QByteArray text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    text += offsetMinutes < 0 ? '-' : '+';
    text += QByteArray::number(magnitude / kMinutesPerHour).rightJustified(2, '0') + ':' +
            QByteArray::number(magnitude % kMinutesPerHour).rightJustified(2, '0');
    return text;
}

QByteArray PassMessages::jsonString(QStringView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

QByteArray PassMessages::jsonNumber(const std::optional<QString>& text)
{
    // Infinities are no JSON numbers, and no measurement either.
    if (!text || text->contains(u'N') || text->contains(u'I'))
        return QByteArrayLiteral("null");
    return text->toLatin1();
}

QByteArray PassMessages::statusTopic(const QString& prefix)
{
    // The topic of the retained "online"/"offline" status that MqttPublisher publishes.
    return (prefix + QStringLiteral("/status")).toUtf8();
}

QByteArray PassMessages::passTopic(const QString& prefix)
{
    return (prefix + QStringLiteral("/pass")).toUtf8();
}

} // namespace vostrand::publishing
