/*
 * Parses a device URI text into a DeviceRequest, or into a failure carrying a readable message.
 * parse trims the text, splits it at its first colon and hands the rest to the serial, tcp or math
 * parser, matching the scheme without regard to case. The serial and tcp parsers share
 * protocolAndAddress, which takes "PROTOCOL/ADDRESS" off the end and leaves the link part
 * (PORT@BAUD or HOST:PORT) for the caller to split at its last separator. The math parser turns a
 * semicolon list of formulas into a request at the math address. Every number passes through
 * decimal, which accepts ASCII digits only.
 */
#include "devices/device_uri.h"

#include "acquisition/formula_syntax.h"
#include "core/device_record.h"
#include "core/sensor_record.h"

#include <algorithm>

#include <QStringList>

namespace vostrand::devices {

namespace {

// A host of digits and dots is meant as an IPv4 address and must be one; a name is left to
// the resolver.
bool validHost(QStringView host)
{
    // An empty host would count as numeric and fail the four-part test, but parseTcp rejects an
    // empty host before calling this.
    const bool numeric = std::all_of(host.begin(), host.end(),
                                     [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
    if (!numeric)
        return true;
    const auto parts = host.split(u'.');
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](QStringView part) {
               bool ok = false;
               const int value = part.toInt(&ok);
               // The size limit rejects zero-padded parts such as "0001", even though they read as
               // 1.
               return ok && part.size() <= 3 && value >= 0 && value <= 255;
           });
}

// A math device gets one formula channel per formula, so the formula count is capped at the
// channel count a device record allows.
constexpr int kMaxFormulas = static_cast<int>(core::DeviceRecord::kMaxChannels);

struct ProtocolName
{
    QStringView name;
    core::LinkProtocol protocol;
};

// The part after the last `separator`, and what comes before it; null without one.
std::optional<std::pair<QStringView, QStringView>> splitLast(QStringView text, QChar separator)
{
    // Splitting at the last separator leaves earlier ones in the prefix. For example,
    // "COM3@9600/rtu/5" gives "COM3@9600/rtu" and "5".
    const qsizetype at = text.lastIndexOf(separator);
    if (at < 0)
        return std::nullopt;
    return std::pair{text.left(at), text.mid(at + 1)};
}

std::optional<core::LinkProtocol> protocolNamed(QStringView name,
                                                std::initializer_list<ProtocolName> names)
{
    for (const ProtocolName& known : names) {
        if (name.compare(known.name, Qt::CaseInsensitive) == 0)
            return known.protocol;
    }
    return std::nullopt;
}

// Nine digits at most keep toInt within int range (999999999 < 2^31). The ASCII test rejects
// digits from other scripts that isDigit accepts.
std::optional<int> decimal(QStringView text)
{
    // Digits only: no sign, no blanks, no "0x".
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 0x7F)
            return std::nullopt;
    }
    return text.toInt();
}

std::optional<int> deviceAddress(QStringView text, QString& error)
{
    const auto value = decimal(text);
    // Serial and tcp links stop at kMaxAddress; only parseAddress admits kMathAddress.
    if (!value || *value < DeviceRequest::kMinAddress || *value > DeviceRequest::kMaxAddress) {
        error = QStringLiteral("device address \"%1\" is not a number 1..254").arg(text);
        return std::nullopt;
    }
    return value;
}

// "PROTOCOL/ADDRESS" at the end of a link URI; what comes before them goes to `before`.
std::optional<std::pair<core::LinkProtocol, int>>
protocolAndAddress(QStringView rest, std::initializer_list<ProtocolName> names, QStringView link,
                   QStringView usage, QStringView& before, QString& error)
{
    // Two slashes are needed. "COM3@9600/rtu/5" gives address "5", protocol "rtu" and link part
    // "COM3@9600". "COM3@9600/5" has no second slash and gets the usage message.
    const auto address = splitLast(rest, u'/');
    const auto protocol = address ? splitLast(address->first, u'/') : std::nullopt;
    if (!protocol) {
        error = QStringLiteral("expected %1").arg(usage);
        return std::nullopt;
    }
    // The address first: with a field missing, the last one is what reads wrong.
    const auto value = deviceAddress(address->second, error);
    if (!value)
        return std::nullopt;
    const auto code = protocolNamed(protocol->second, names);
    if (!code) {
        // The message lists the protocol names this link accepts, in the order they were given.
        QStringList known;
        for (const ProtocolName& name : names)
            known << name.name.toString();
        error = QStringLiteral("protocol \"%1\" is not one of %2 on a %3 link")
                    .arg(protocol->second, known.join(QStringLiteral(", ")), link);
        return std::nullopt;
    }
    // `before` is written only on success, so callers read it only when fields came back.
    before = protocol->first;
    return std::pair{*code, *value};
}

} // namespace

DeviceUriResult DeviceUri::parse(QStringView uri)
{
    const QStringView text = uri.trimmed();
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return failure(
            QStringLiteral("device URI \"%1\" has no scheme (serial:, tcp: or math:)").arg(text));
    const QStringView scheme = text.left(colon);
    const QStringView rest = text.mid(colon + 1);
    if (scheme.compare(u"serial", Qt::CaseInsensitive) == 0)
        return parseSerial(rest);
    if (scheme.compare(u"tcp", Qt::CaseInsensitive) == 0)
        return parseTcp(rest);
    if (scheme.compare(u"math", Qt::CaseInsensitive) == 0)
        return parseMath(rest);
    return failure(
        QStringLiteral("unknown device URI scheme \"%1\" (serial:, tcp: or math:)").arg(scheme));
}

// Unlike the link parsers, this accepts the math address and trims blanks. The error text is
// written only when a pointer is given.
std::optional<int> DeviceUri::parseAddress(QStringView text, QString* error)
{
    const auto value = decimal(text.trimmed());
    if (value && *value >= DeviceRequest::kMinAddress && *value <= DeviceRequest::kMathAddress)
        return value;
    if (error)
        *error = QStringLiteral("device address \"%1\" is not a number 1..255").arg(text);
    return std::nullopt;
}

DeviceUriResult DeviceUri::parseSerial(QStringView rest)
{
    QString error;
    QStringView portAndBaud;
    const auto fields =
        protocolAndAddress(rest,
                           {{u"ascii", core::LinkProtocol::ModbusAscii},
                            {u"rtu", core::LinkProtocol::ModbusRtu},
                            {u"vostrand", core::LinkProtocol::Maker}},
                           u"serial", u"serial:PORT@BAUD/PROTOCOL/ADDRESS", portAndBaud, error);
    if (!fields)
        return failure(error);
    // "COM3@9600" splits into port "COM3" and rate 9600. An empty port name or a missing '@' is
    // refused.
    const auto baud = splitLast(portAndBaud, u'@');
    if (!baud || baud->first.isEmpty())
        return failure(QStringLiteral("expected PORT@BAUD, not \"%1\"").arg(portAndBaud));
    const auto rate = decimal(baud->second);
    // decimal never returns a negative value, so this test rejects only 0.
    if (!rate || *rate <= 0)
        return failure(
            QStringLiteral("serial speed \"%1\" is not a positive number").arg(baud->second));
    DeviceRequest request;
    request.link = DeviceLink::Serial;
    request.protocol = fields->first;
    request.address = fields->second;
    request.serial = {baud->first.toString(), *rate};
    return {request, {}};
}

DeviceUriResult DeviceUri::parseTcp(QStringView rest)
{
    QString error;
    QStringView hostAndPort;
    const auto fields =
        protocolAndAddress(rest,
                           {{u"ascii", core::LinkProtocol::ModbusAscii},
                            {u"rtu", core::LinkProtocol::ModbusRtu},
                            {u"tcp", core::LinkProtocol::ModbusTcp}},
                           u"tcp", u"tcp:HOST:PORT/PROTOCOL/ADDRESS", hostAndPort, error);
    if (!fields)
        return failure(error);
    // The port is taken after the last colon.
    const auto port = splitLast(hostAndPort, u':');
    if (!port || port->first.isEmpty())
        return failure(QStringLiteral("expected HOST:PORT, not \"%1\"").arg(hostAndPort));
    // The device record keeps 15 characters: a longer host would be cut to another one.
    if (port->first.size() > core::DeviceRecord::kIpLength)
        return failure(QStringLiteral("host \"%1\" is longer than %2 characters")
                           .arg(port->first)
                           .arg(core::DeviceRecord::kIpLength));
    if (!validHost(port->first))
        return failure(QStringLiteral("\"%1\" is not a valid IP address").arg(port->first));
    const auto number = decimal(port->second);
    if (!number || *number < 1 || *number > 65535)
        return failure(
            QStringLiteral("TCP port \"%1\" is not a number 1..65535").arg(port->second));
    DeviceRequest request;
    request.link = DeviceLink::Tcp;
    request.protocol = fields->first;
    request.address = fields->second;
    // The cast cannot lose bits, because the range check above bounds the port at 65535.
    request.tcp = {port->first.toString(), static_cast<quint16>(*number)};
    return {request, {}};
}

DeviceUriResult DeviceUri::parseMath(QStringView rest)
{
    QStringList formulas;
    // A trailing ';' or a bare "math:" produces an empty part, which is refused below, so a
    // request always has at least one formula.
    for (const QStringView part : rest.split(u';')) {
        const QStringView formula = part.trimmed();
        if (formula.isEmpty())
            return failure(QStringLiteral("math device: empty formula in \"%1\"").arg(rest));
        // The formula is the sensor's name, which keeps 64 characters.
        if (formula.size() > core::SensorRecord::kNameLength)
            return failure(QStringLiteral("math device: formula \"%1\" is longer than %2 "
                                          "characters")
                               .arg(formula)
                               .arg(core::SensorRecord::kNameLength));
        const QString text = formula.toString();
        // Each formula must pass FormulaSyntax's check, with '.' passed as the separator, before
        // it is kept. The checker's message is quoted in the failure.
        if (const auto error =
                acquisition::FormulaSyntax::errorWithAnySeparator(text, QLatin1Char('.'), {}))
            return failure(
                QStringLiteral("math device: formula \"%1\" does not parse: %2").arg(text, *error));
        formulas << text;
    }
    // The count is checked only after every formula has parsed, so a syntax error is reported
    // before a count that is too high.
    if (formulas.size() > kMaxFormulas)
        return failure(QStringLiteral("math device: %1 formulas, at most %2")
                           .arg(formulas.size())
                           .arg(kMaxFormulas));
    DeviceRequest request;
    request.link = DeviceLink::Math;
    request.address = DeviceRequest::kMathAddress;
    request.protocol = core::LinkProtocol::ModbusAscii;
    request.formulaCount = static_cast<int>(formulas.size());
    request.formulas = formulas;
    return {request, {}};
}

} // namespace vostrand::devices
