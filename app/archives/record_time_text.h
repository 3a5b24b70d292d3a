#pragma once

#include "core/regional_format.h"

#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace vostrand::archives {

// "⟨date⟩ ⟨time⟩" of a record in the regional short date and long time, in the file's
// encoding. A merge writes one per record: the date is formatted once per day, and a time
// pattern of hour, minute and second fields with separators between them is filled in
// directly; any other pattern goes through the regional formatter.
class RecordTimeText
{
public:
    explicit RecordTimeText(core::RegionalFormat regional);

    // The text of `secondsUtc` (seconds since 1970-01-01 00:00 UTC, as the fragments keep
    // their clocks); valid until the next call.
    QByteArrayView text(qint64 secondsUtc);

private:
    // One piece of a time pattern: a field (h, m or s, one or two digits) or literal text.
    struct Piece
    {
        char field = 0; // 0 for the literal
        bool twoDigits = false;
        QByteArray literal;
    };
    static std::vector<Piece> piecesOf(const QString& pattern);
    bool piecesMatchTheFormatter() const;
    char* writeTime(char* out, int secondOfDay) const;

    core::RegionalFormat m_regional;
    std::vector<Piece> m_pieces; // empty: the pattern is left to the formatter
    int m_maxTime = 0;
    qint64 m_day = -1;
    qsizetype m_dateLength = 0; // the date and the blank after it, at the start of m_text
    QByteArray m_text;
};

} // namespace vostrand::archives
