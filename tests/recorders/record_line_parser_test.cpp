#include "recorders/record_line_parser.h"
#include "recorders/series_column.h"

#include <gtest/gtest.h>

namespace vostrand::recorders {
namespace {

// A line read as a whole gives every token the value the token alone has, whether the quick
// reading of the usual form or the full one decides it.
TEST(RecordLineParserTest, aTokenInALineReadsAsTheTokenAlone)
{
    const RecordLineParser parser({{QStringLiteral("1.1"), SignalKind::Measured}},
                                  core::RegionalFormat::russian());
    const char* const tokens[] = {"12,5",
                                  "-3",
                                  "X",
                                  "5,",
                                  ",5",
                                  "1234567890123456",
                                  "+3",
                                  "1e3",
                                  "--1",
                                  "-",
                                  "3,4,5",
                                  "32767",
                                  "-0",
                                  "7,25",
                                  "0,001",
                                  "1,5x",
                                  "999999999999999",
                                  "123456789012345678901",
                                  "4,5E-2"};
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        float read = 0.0f;
        parser.values(QByteArray("1 10.12.2026 9:00:00 ^1.1 ") + token + " 2 3 ",
                      std::span<float>(&read, 1));
        const std::optional<float> alone = parser.value(token);
        if (alone)
            EXPECT_EQ(read, *alone);
        else
            EXPECT_TRUE(SeriesColumn::isNoPoint(read));
    }
}

} // namespace
} // namespace vostrand::recorders
