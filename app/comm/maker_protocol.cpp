/*
 * Builds maker-protocol requests and pulls numbers out of their replies. value() scans from the
 * first '+' and splits fields at '_' or CR, so the address digits before it are never read as a
 * number.
 */
#include "comm/maker_protocol.h"

#include <cmath>

namespace vostrand::comm {

namespace {

// A comma becomes a point so both decimal separators read; a result that is not finite counts as
// no number.
std::optional<double> readNumber(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString MakerProtocol::request(std::uint8_t address, QChar command)
{
    // Example: address 5 and command '1' give "&051" followed by CR.
    return QStringLiteral("&%1").arg(int(address), 2, 10, QLatin1Char('0')) + command +
           QLatin1Char('\r');
}

std::optional<double> MakerProtocol::value(QStringView reply, int k)
{
    const qsizetype start = reply.indexOf(QLatin1Char('+'));
    if (k < 1 || start < 0)
        return std::nullopt;
    // The reply ends like every field does, so its last number is closed too.
    const QString text = reply.sliced(start).toString() + QLatin1Char('\r');
    QString collected;
    // Example: "05+23.5_-1.2" with k = 2: '+' clears, "23.5" closes field 1, "-1.2" closes field 2
    // at the appended CR and is returned.
    int ended = 0;
    for (const QChar c : text) {
        // The '+' is dropped, so it never reaches the number, while a '-' is collected as the
        // sign.
        if (c == QLatin1Char('+')) {
            collected.clear();
        } else if (c == QLatin1Char('_') || c == QLatin1Char('\r')) {
            ++ended;
            const auto number = readNumber(collected);
            collected.clear();
            if (number && ended == k)
                return number;
            // Once field k has closed without a readable number, later fields are not tried.
            if (ended >= k)
                return std::nullopt;
        } else if (!isBlank(c)) {
            collected += c;
        }
    }
    return std::nullopt;
}

int MakerProtocol::channelCount(QStringView reply)
{
    // Example: "05+23.5_-1.2_+100" holds two '_', so three channels; a reply without '_' counts as
    // one.
    return static_cast<int>(reply.count(QLatin1Char('_'))) + 1;
}

} // namespace vostrand::comm
