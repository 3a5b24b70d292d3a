// The rules of the database that need no database: where the field points, the password
// file, the name of a new database, which sensors a tick stores and what the names table says.
#include "core/date_time.h"
#include "core/no_value.h"
#include "core/station.h"
#include "storage/current_value_sampler.h"
#include "storage/database_location.h"
#include "storage/database_maintenance.h"
#include "storage/name_rows.h"
#include "storage/password_file.h"
#include "storage/stored_value.h"

#include <cmath>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace vostrand::storage {
namespace {

TEST(DatabaseLocationTest, readsFilesAndServerUrls)
{
    struct Case
    {
        QString text;
        bool valid;
        DatabaseEngine engine;
        QString host;
        int port;
        QString user;
        QString password;
        QString database;
        QString display;
    };
    const Case cases[] = {
        {"/data/Plant.db", true, DatabaseEngine::Sqlite, "", 5432, "", "", "", "/data/Plant.db"},
        {"  C:\\base\\DataVost.db ", true, DatabaseEngine::Sqlite, "", 5432, "", "", "",
         "C:\\base\\DataVost.db"},
        {"postgresql://op@db.plant:5433/vostrand", true, DatabaseEngine::Postgres, "db.plant", 5433,
         "op", "", "vostrand", "postgresql://op@db.plant:5433/vostrand"},
        {"postgresql://op:se%3Acret@10.0.0.5/store", true, DatabaseEngine::Postgres, "10.0.0.5",
         5432, "op", "se:cret", "store", "postgresql://op@10.0.0.5/store"},
        {"postgres://op@/store?host=/run/pg&sslmode=disable", true, DatabaseEngine::Postgres,
         "/run/pg", 5432, "op", "", "store", "postgresql://op@/store?host=/run/pg&sslmode=disable"},
        {"", false, DatabaseEngine::Sqlite, "", 0, "", "", "", ""},
        {"postgresql://op@host/", false, DatabaseEngine::Postgres, "", 0, "", "", "", ""},
        {"postgresql://op@host:99999/db", false, DatabaseEngine::Postgres, "", 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto location = DatabaseLocation::parse(c.text);
        ASSERT_EQ(location.has_value(), c.valid);
        if (!location)
            continue;
        EXPECT_EQ(location->engine(), c.engine);
        EXPECT_EQ(location->displayText(), c.display);
        if (c.engine == DatabaseEngine::Sqlite)
            continue;
        EXPECT_EQ(location->host(), c.host);
        EXPECT_EQ(location->port(), c.port);
        EXPECT_EQ(location->user(), c.user);
        EXPECT_EQ(location->password(), c.password);
        EXPECT_EQ(location->databaseName(), c.database);
        // What the configuration keeps reads back as the same server, without the password.
        EXPECT_EQ(DatabaseLocation::parse(c.display), location->withoutPassword());
    }
}

TEST(PasswordFileTest, keepsOneEntryPerServerReadableByTheUserAlone)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("pgpass"));
    {
        QFile other(file);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("elsewhere:5432:*:someone:x\n");
    }
    const auto first = DatabaseLocation::parse(QStringLiteral("postgresql://op:old@db:5433/st"));
    const auto second =
        DatabaseLocation::parse(QStringLiteral("postgresql://op:n%3Aew%5C@db:5433/st"));
    ASSERT_TRUE(PasswordFile::keep(*first, file).ok);
    ASSERT_TRUE(PasswordFile::keep(*second, file).ok);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("elsewhere:5432:*:someone:x\ndb:5433:st:op:n\\:ew\\\\\n"));
    EXPECT_EQ(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST(DatabaseMaintenanceTest, aNewDatabaseIsNamedWithoutWhatFollowsTheFirstDot)
{
    const std::pair<QString, QString> cases[] = {
        {"Plant.2026", "Plant"},
        {" DataVost ", "DataVost"},
        {"a.b.c", "a"},
        {".hidden", ""},
    };
    for (const auto& [typed, name] : cases)
        EXPECT_EQ(DatabaseMaintenance::baseName(typed), name) << typed.toStdString();
    EXPECT_EQ(DatabaseMaintenance::newFilePath(QStringLiteral("/data/base/"),
                                               QStringLiteral("Plant.2026")),
              QStringLiteral("/data/base/Plant.db"));
}

TEST(DatabaseMaintenanceTest, compactionMessageGivesThePercentAndTheNewSize)
{
    Compaction compaction;
    compaction.ok = true;
    compaction.oldBytes = 400 * 1024;
    compaction.newBytes = 300 * 1024;
    EXPECT_EQ(DatabaseMaintenance::compactionMessage(QStringLiteral("База данных"),
                                                     QStringLiteral("/d/Plant.db"),
                                                     QStringLiteral("сжата на"), compaction),
              QStringLiteral("База данных /d/Plant.db сжата на 25% - 300 Kb  "));
}

TEST(StoredValueTest, aSingleIsKeptAsTheDecimalItPrints)
{
    EXPECT_EQ(StoredValue::ofSingle(21.3f), 21.3);
    EXPECT_EQ(StoredValue::ofSingle(32767.0f), 32767.0);
    EXPECT_EQ(StoredValue::ofSingle(-0.05f), -0.05);
}

// A station of device 10 ("0A") with three channels, polled every `pollingS` seconds.
core::Station stationOf(int pollingS, const std::vector<qint32>& periods)
{
    core::Station station{QString()};
    station.settings().set(core::SettingKey::PollingPeriod, pollingS);
    core::DeviceRecord device;
    device.Name = QStringLiteral("Печь");
    device.NetAdress = QStringLiteral("0A");
    device.Canals = qint16(periods.size());
    device.PollTime = QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7));
    EXPECT_TRUE(station.devices().append(device));
    for (std::size_t c = 0; c < periods.size(); ++c) {
        core::SensorRecord sensor;
        sensor.Name = QStringLiteral("Зона %1").arg(c + 1);
        sensor.Aktiv = true;
        sensor.AktivBase = true;
        sensor.Adr = device.NetAdress;
        sensor.Can = qint16(c);
        sensor.Ind = 0;
        sensor.Period = periods[c];
        sensor.T = 20.5f;
        sensor.SP = core::NO_VALUE;
        sensor.Pw = std::nanf("");
        EXPECT_TRUE(station.sensors().append(sensor));
    }
    return station;
}

TEST(CurrentValueSamplerTest, aSensorIsStoredOnceItsPeriodHasGathered)
{
    // Polling every 3 s: a period of 60 s is met every 20th tick, one below 3 s every tick.
    const core::Station station = stationOf(3, {60, 1, 6});
    CurrentValueSampler sampler;
    std::map<int, std::vector<int>> storedAt; // by channel: the ticks that stored it
    for (int tick = 1; tick <= 40; ++tick) {
        StorageBatch batch;
        sampler.sample(station, 3000, true, QDateTime::currentDateTime(), batch);
        for (const ValueRow& row : batch.values)
            storedAt[row.canal].push_back(tick);
        ASSERT_EQ(batch.latest.size(), batch.values.size());
    }
    EXPECT_EQ(storedAt[1], (std::vector<int>{20, 40}));
    EXPECT_EQ(storedAt[2].size(), 40u);
    EXPECT_EQ(storedAt[3].front(), 2);
    EXPECT_EQ(storedAt[3].size(), 20u);
}

TEST(CurrentValueSamplerTest, rowsCarryTheSensorsKeyTimeAndMissingValues)
{
    core::Station station = stationOf(1, {1, 1});
    station.sensors().edit(1, [](core::SensorRecord& s) { s.AktivBase = false; });
    CurrentValueSampler sampler;
    StorageBatch batch;
    sampler.sample(station, 1000, true, QDateTime::currentDateTime(), batch);
    ASSERT_EQ(batch.values.size(), 1u);
    const ValueRow& row = batch.values[0];
    EXPECT_EQ(row.adress, 10);
    EXPECT_EQ(row.canal, 1);
    EXPECT_EQ(row.time, core::DateTime::toDays(QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7))));
    EXPECT_EQ(row.result, 20.5f);
    EXPECT_EQ(row.setpoint, 32767.0f);
    EXPECT_EQ(row.power, 32767.0f); // not a number: missing
    EXPECT_EQ(batch.latest[0].myIndex, 10 * 128 + 0);
}

TEST(NameRowsTest, describesEverySensorAsTheNamesTableHoldsIt)
{
    core::Station station = stationOf(1, {10, 5});
    station.sensors().edit(1, [](core::SensorRecord& s) {
        s.Name = QString(40, QLatin1Char('n'));
        s.Dopusk = 25;
        s.Dimension = QStringLiteral("мм.рт.ст.");
        s.Aktiv = false;
    });
    const auto rows = NameRows::of(station, false, QDateTime::currentDateTime());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].myIndex, 1281);
    EXPECT_EQ(rows[1].adress, 10);
    EXPECT_EQ(rows[1].canal, 2);
    EXPECT_EQ(rows[1].name, QString(32, QLatin1Char('n')));
    EXPECT_EQ(rows[1].dopusk, 3); // 2.5 whole units, rounded
    EXPECT_EQ(rows[1].edin, QStringLiteral("мм.рт.ст."));
    EXPECT_FALSE(rows[1].opros);
    EXPECT_EQ(rows[1].period, QStringLiteral("5"));
    EXPECT_EQ(rows[0].deviceName, QStringLiteral("Печь"));
    EXPECT_EQ(rows[0].protocol, QStringLiteral("M"));
}

} // namespace
} // namespace vostrand::storage
