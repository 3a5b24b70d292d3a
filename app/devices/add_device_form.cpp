/*
 * Turns the add-device dialog's texts and indexes into a DeviceRequest, or into the text of an
 * error. The link index picks a serial line, IP or the math device, and each link has its own
 * protocol list whose item index protocolCode maps to a LinkProtocol. request checks the fields in
 * a fixed order and stops at the first bad one, so at most one error is reported.
 */
#include "devices/add_device_form.h"

#include "devices/device_add_texts.h"

#include <QRegularExpression>

namespace vostrand::devices {

namespace {

// Four dotted decimal numbers 0..255, as the IP field asks for.
bool isIpAddress(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral(
        R"(^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}$)"));
    return dotted.match(text).hasMatch();
}

} // namespace

DeviceLink AddDeviceForm::linkOf(int linkIndex)
{
    switch (linkIndex) {
    // Any index other than 1 or 2, including -1, is taken as the serial line.
    case 1:
        return DeviceLink::Tcp;
    case 2:
        return DeviceLink::Math;
    default:
        return DeviceLink::Serial;
    }
}

QStringList AddDeviceForm::protocolItems(DeviceLink link)
{
    switch (link) {
    case DeviceLink::Serial:
        return {QStringLiteral("Modbus ASCII"), QStringLiteral("Modbus RTU"),
                QStringLiteral("Vostrand")};
    case DeviceLink::Tcp:
        return {QStringLiteral("Modbus ASCII"), QStringLiteral("Modbus RTU"),
                QStringLiteral("Modbus TCP/IP")};
    case DeviceLink::Math:
        // The math device has no protocol choice, so its list is empty.
        break;
    }
    return {};
}

int AddDeviceForm::protocolIndexOnSwitch(DeviceLink link)
{
    return link == DeviceLink::Serial ? 1 : 0;
}

std::optional<core::LinkProtocol> AddDeviceForm::protocolCode(DeviceLink link, int index)
{
    if (index < 0 || index > 2 || link == DeviceLink::Math)
        return std::nullopt;
    // Only the third item differs between the links: index 2 is the maker's protocol on a serial
    // line and Modbus TCP over IP.
    if (index == 2)
        return link == DeviceLink::Serial ? core::LinkProtocol::Maker
                                          : core::LinkProtocol::ModbusTcp;
    // Indexes 0 and 1 mean the same on both links and are mapped by core::linkProtocolOf.
    return core::linkProtocolOf(index);
}

AddDeviceFormResult AddDeviceForm::request(const AddDeviceFields& fields,
                                           const core::TextTable& texts)
{
    AddDeviceFormResult result;
    DeviceRequest request;
    request.link = linkOf(fields.linkIndex);

    // The math device skips the address, protocol and port checks; it gets the fixed kMathAddress
    // and Modbus ASCII.
    if (request.isMath()) {
        request.address = DeviceRequest::kMathAddress;
        request.protocol = core::LinkProtocol::ModbusAscii;
        const std::optional<int> count = DeviceRequest::parseFormulaCount(fields.formulas);
        // A math device without formulas would only take a place in the list.
        if (count && *count >= 1) {
            request.formulaCount = *count;
        } else {
            // A count that does not parse or is below one still gives a request, with one formula,
            // plus a notice quoting the field.
            request.formulaCount = 1;
            result.notice = DeviceAddTexts::badFormulaCount(fields.formulas, texts);
        }
        result.request = request;
        return result;
    }

    bool ok = false;
    // Whitespace around the address is ignored. A non-number, or a value outside
    // kMinAddress..kMaxAddress, stops here with DevAddrRange.
    const int address = fields.address.trimmed().toInt(&ok);
    if (!ok || address < DeviceRequest::kMinAddress || address > DeviceRequest::kMaxAddress) {
        result.error = texts.text(u"DevAddrRange");
        return result;
    }
    request.address = address;
    const std::optional<core::LinkProtocol> code = protocolCode(request.link, fields.protocolIndex);
    if (!code) {
        result.error = texts.text(u"DevNoProtocol");
        return result;
    }
    request.protocol = *code;

    if (request.link == DeviceLink::Serial) {
        const QString port = fields.portName.trimmed();
        if (port.isEmpty()) {
            result.error = texts.text(u"DevNoPort");
            return result;
        }
        const int baud = fields.baudRate.trimmed().toInt(&ok);
        // A baud rate that does not parse or is not positive becomes 9600 rather than an error; ""
        // or "-5" both give 9600.
        request.serial = {port, ok && baud > 0 ? baud : 9600};
    } else {
        const QString host = fields.ipAddress.trimmed();
        // The port is parsed here, but its error is reported only after both host checks have
        // passed.
        const int port = fields.ipPort.trimmed().toInt(&ok);
        if (host.isEmpty()) {
            result.error = texts.text(u"DevNoIp");
            return result;
        }
        if (!isIpAddress(host)) {
            // The field is appended as the user typed it, untrimmed.
            result.error = texts.text(u"DevBadIp") + fields.ipAddress;
            return result;
        }
        // The range 1..65535 fits quint16, so the cast below cannot wrap.
        if (!ok || port < 1 || port > 65535) {
            result.error = texts.text(u"DevBadIpPort") + fields.ipPort;
            return result;
        }
        request.tcp = {host, static_cast<quint16>(port)};
    }
    result.request = request;
    return result;
}

} // namespace vostrand::devices
