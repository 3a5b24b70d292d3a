#include "core/date_time.h"
#include "fixture_text.h"
#include "storage/database_extract.h"
#include "storage/database_writer.h"
#include "test_application.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include <QTemporaryDir>

namespace vostrand::storage {
namespace {

using namespace std::chrono_literals;

ViewRow viewRow(int adress, int canal, StoredKind kind)
{
    ViewRow row;
    row.address = QStringLiteral("%1.%2").arg(adress).arg(canal);
    row.adress = adress;
    row.canal = canal;
    row.kind = kind;
    row.checked = true;
    return row;
}

// The record lines of a database view of a small store with every kind of stored value in it,
// against the lines the view made of it before its reading was made faster.
TEST(DatabaseExtractTest, theViewsLinesAreTheLinesItMadeBefore)
{
    testing_support::ensureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto location = DatabaseLocation::sqliteFile(folder.filePath(QStringLiteral("v.db")));
    const double day = core::DateTime::toDays(QDate(2026, 12, 10));
    constexpr double kSecond = 1.0 / 86400.0;
    const float odd[] = {0.0f,         -0.0f,
                         1e-12f,       123456.789f,
                         -98765.4321f, 3.4e38f,
                         1e25f,        32767.0f,
                         32766.5f,     32767.9f,
                         -32767.0f,    0.1f,
                         2.5e-7f,      std::numeric_limits<float>::infinity(),
                         7.0f};
    {
        DatabaseWriter writer({}, {});
        StorageBatch batch;
        batch.target = location;
        // Twenty minutes of three sensors, around midnight; a sensor not chosen; rows of
        // one time that come apart; times off the whole second.
        for (int s = 0; s < 1200; ++s) {
            const double time =
                day - 600 * kSecond + s * kSecond + (s % 97 == 0 ? 0.3 / 86.4e6 : 0);
            for (int canal = 1; canal <= 3; ++canal) {
                ValueRow row;
                row.time = time;
                row.adress = 4;
                row.canal = canal;
                row.result = s % 11 == 0 ? odd[(s / 11 + canal) % std::size(odd)]
                                         : float((s * 7 + canal * 13) % 9000) / 10.0f;
                row.setpoint = canal == 2 ? odd[s % std::size(odd)] : 250.0f;
                row.power = s % 5 == 0 ? 32767.0f : 40.0f + float(s % 3);
                batch.values.push_back(row);
            }
            if (s % 301 == 0)
                batch.values.push_back({time, 5, 1, 1.0f, 2.0f, 3.0f});
            if (s % 503 == 0)
                batch.values.push_back({time, 4, 1, 55.5f, 1.0f, 1.0f}); // the same sensor again
        }
        writer.enqueue(batch);
        ASSERT_TRUE(writer.waitWritten(60s));
    }
    const std::vector<ViewRow> chosen = {
        viewRow(4, 1, StoredKind::Value), viewRow(4, 2, StoredKind::Value),
        viewRow(4, 2, StoredKind::Setpoint), viewRow(4, 3, StoredKind::Power),
        viewRow(4, 3, StoredKind::Value)};
    // One read, and the span read in parts at once.
    for (const int parts : {1, 3}) {
        QByteArray text;
        for (const core::RegionalFormat& regional :
             {core::RegionalFormat::russian(), core::RegionalFormat::dotDecimal()}) {
            const DatabaseExtract::Extracted read = DatabaseExtract::read(
                location, day - 500 * kSecond, day + 500 * kSecond, chosen, regional, parts);
            ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
            text += "matched " + QByteArray::number(read.matched) + '\n';
            for (const QByteArray& line : read.lines)
                text += line + '\n';
        }
        SCOPED_TRACE(parts);
        testing_support::expectFixtureText(QStringLiteral("storage/database_view_lines.txt"), text);
    }
}

} // namespace
} // namespace vostrand::storage
