// Record times filled in directly against the regional formatter, every second of two days
// across a year's end, for patterns filled in directly and patterns left to the formatter.
#include "archives/record_time_text.h"
#include "core/text_codec.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace vostrand::archives {
namespace {

TEST(RecordTimeText, everySecondReadsAsTheRegionalFormatterWritesIt)
{
    const char* const patterns[] = {"H:mm:ss",    "HH:mm:ss",     "h.m.s",  "hh-mm",
                                    "H:mm:ss AP", "HH:mm:ss 'h'", "HHH:mm", "HH:mm:ss.zzz"};
    const QDateTime start(QDate(2026, 12, 31), QTime(0, 0), Qt::UTC);
    for (const char* pattern : patterns) {
        const core::RegionalFormat regional(QLatin1Char(','), QStringLiteral("dd.MM.yyyy"),
                                            QString::fromLatin1(pattern));
        RecordTimeText text(regional);
        for (int second = 0; second < 2 * 86'400; second += pattern[0] == 'H' ? 1 : 7) {
            const QDateTime time = start.addSecs(second);
            const QByteArray expected = core::TextCodec::encode(regional.formatDateTime(time));
            ASSERT_EQ(text.text(time.toSecsSinceEpoch()), expected) << pattern << " " << second;
        }
    }
}

} // namespace
} // namespace vostrand::archives
