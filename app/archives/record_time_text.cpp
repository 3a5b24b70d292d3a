/*
 * Formats record timestamps with a date cached per day and, where possible, a time written
 * directly. The constructor parses the long time format into pieces and sizes the longest time
 * text. It then drops the pieces unless they reproduce the regional formatter at four probe times.
 * `text` keeps the date at the start of m_text and writes the time after it, or asks the formatter
 * when there are no pieces.
 */
#include "archives/record_time_text.h"

#include "core/text_codec.h"

#include <cstring>

#include <QDate>
#include <QTime>

namespace vostrand::archives {

namespace {

constexpr int kSecondsPerDay = 86'400;

QTime timeOf(int secondOfDay)
{
    return QTime(0, 0).addSecs(secondOfDay);
}

} // namespace

RecordTimeText::RecordTimeText(core::RegionalFormat regional)
    : m_regional(std::move(regional))
    , m_pieces(piecesOf(m_regional.longTimeFormat()))
{
    for (const Piece& piece : m_pieces)
        m_maxTime += piece.field != 0 ? 2 : int(piece.literal.size());
    // The probes cover midnight, single-digit fields, two-digit fields and the last second of the
    // day; any mismatch leaves every time to the formatter.
    if (!m_pieces.empty() && !piecesMatchTheFormatter())
        m_pieces.clear();
}

std::vector<RecordTimeText::Piece> RecordTimeText::piecesOf(const QString& pattern)
{
    std::vector<Piece> pieces;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'h' || c == u'H' || c == u'm' || c == u's') {
            qsizetype run = 1;
            while (i + run < pattern.size() && pattern[i + run] == c)
                ++run;
            // A run of three or more of one letter is not a plain field, so the whole pattern goes
            // to the formatter.
            if (run > 2)
                return {};
            pieces.push_back({char(c.toLower().toLatin1()), run == 2, {}});
            i += run;
            continue;
        }
        // Letters and quotes mean more than a separator to the formatter.
        if (c.isLetter() || c == u'\'' || c.unicode() > 0x7F)
            return {};
        // Consecutive separator characters collect into one literal piece.
        if (pieces.empty() || pieces.back().field != 0)
            pieces.push_back({});
        pieces.back().literal += char(c.toLatin1());
        ++i;
    }
    return pieces;
}

bool RecordTimeText::piecesMatchTheFormatter() const
{
    const int probes[] = {0, 5 * 3600 + 7 * 60 + 9, 12 * 3600 + 34 * 60 + 56, kSecondsPerDay - 1};
    for (const int second : probes) {
        QByteArray ours(m_maxTime, '\0');
        ours.truncate(writeTime(ours.data(), second) - ours.constData());
        if (ours != core::TextCodec::encode(m_regional.formatTime(timeOf(second))))
            return false;
    }
    return true;
}

char* RecordTimeText::writeTime(char* out, int secondOfDay) const
{
    const int fields[] = {secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
    for (const Piece& piece : m_pieces) {
        if (piece.field == 0) {
            std::memcpy(out, piece.literal.constData(), std::size_t(piece.literal.size()));
            out += piece.literal.size();
            continue;
        }
        const int value = fields[piece.field == 'h' ? 0 : piece.field == 'm' ? 1 : 2];
        // A one-digit field writes a tens digit only when the value has one: 5 as "5", 12 as "12".
        if (piece.twoDigits || value >= 10)
            *out++ = char('0' + value / 10);
        *out++ = char('0' + value % 10);
    }
    return out;
}

QByteArrayView RecordTimeText::text(qint64 secondsUtc)
{
    // Floor division puts times before 1970 in the earlier day: -1 gives day -1 and second 86399.
    const qint64 day =
        secondsUtc >= 0 ? secondsUtc / kSecondsPerDay : -((-secondsUtc - 1) / kSecondsPerDay) - 1;
    const int secondOfDay = int(secondsUtc - day * kSecondsPerDay);
    // The date text is rebuilt only when the day changes.
    if (day != m_day) {
        m_day = day;
        m_text = core::TextCodec::encode(m_regional.formatDate(QDate(1970, 1, 1).addDays(day)));
        m_text += ' ';
        m_dateLength = m_text.size();
    }
    if (m_pieces.empty()) {
        m_text.truncate(m_dateLength);
        m_text += core::TextCodec::encode(m_regional.formatTime(timeOf(secondOfDay)));
        return m_text;
    }
    // The buffer is sized for the longest time and the view is cut at what was written; m_text
    // keeps that room for the next call.
    m_text.resize(m_dateLength + m_maxTime);
    const char* end = writeTime(m_text.data() + m_dateLength, secondOfDay);
    return QByteArrayView(m_text.constData(), end - m_text.constData());
}

} // namespace vostrand::archives
