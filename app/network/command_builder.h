#pragma once

#include "core/link_protocol.h"
#include "core/text_table.h"

#include <optional>

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vostrand::network {

// The builder fields of the command line window.
struct CommandFields
{
    bool write = false;
    QString registerHex = QStringLiteral("0000"); // `Edit5`: the register, hexadecimal
    QString countOrChannel = QStringLiteral("1"); // `Edit6`: read count, or channel 1..64
    QString value = QStringLiteral("25");         // `Edit7`: the value written, decimal
};

// The lines "Добавить команду" appends, or the message that refuses them.
struct BuiltCommand
{
    QStringList lines;
    std::optional<QString> refusal;
};

// Composes a command for a device from the builder fields: a comment line and a Modbus
// ASCII command without check sum, or the maker's-protocol read for a device on that
// protocol. Register, count, channel and value must be numbers in range.
class CommandBuilder
{
public:
    static constexpr int kMaxChannel = 64;

    static BuiltCommand build(const CommandFields& fields, const QString& netAdress,
                              std::optional<core::LinkProtocol> protocol,
                              const core::TextTable& texts);
};

} // namespace vostrand::network
