#pragma once

#include "comm/raw_exchange.h"
#include "core/text_table.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vostrand::network {

// The answer lines of the command line for each outcome of a command.
class CommandAnswers
{
public:
    // Commands are echoed at most this long: a longer one cannot be a Modbus frame anyway.
    static constexpr qsizetype kMaxShownCommand = 520;

    explicit CommandAnswers(core::TextTable texts);

    // "05 прибора с таким адресом нет в списке": the two characters after ":".
    QString unknownAddress(QStringView command) const;
    // `No_Make` + " " + the command.
    QString noReply(QStringView command) const;
    // The lines for what came back: Команда, Ответ and, for a read, DEC (and HEX) lines; the
    // check-sum line; or the line of a reply that cannot be interpreted.
    QStringList forReply(QStringView command, const comm::RawReply& reply, bool hex) const;
    // The maker's-protocol read: the reply line, then its values with the regional decimal
    // separator, a TAB between them.
    static QStringList makerLines(const QString& reply, QChar decimalSeparator);

    // Whether a good reply can be shown as one: address, function, check sum and, for a
    // read, every register its byte count announces.
    static bool interpretable(QStringView reply);

private:
    static QString shown(QStringView command);

    core::TextTable m_texts;
};

} // namespace vostrand::network
