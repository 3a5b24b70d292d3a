/*
 * Checks the plain rules behind the sensor list: cleaning sensor names, grouping rows by device
 * address, reading and showing tolerance zones, the power bar, the scale text, and the hint text
 * built from a station snapshot. Most tests call static functions on hand-made records and compare
 * the results. The hint fixture builds a two-device snapshot, one serial and one TCP, and compares
 * the hint line by line after splitting it on '\r'. The separator in shown numbers follows the
 * RegionalFormat given: russian() gives a comma, dotDecimal() a dot.
 */
#include "acquisition/power_gauge.h"
#include "acquisition/sensor_hint.h"
#include "acquisition/sensor_list_rules.h"
#include "core/date_time.h"
#include "core/lang.h"

#include <gtest/gtest.h>

namespace vostrand::acquisition {
namespace {

using core::RegionalFormat;

// Only the address, channel and name are set; every other field keeps its default.
core::SensorRecord sensorOf(const char* adr, int can, const QString& name = QString())
{
    core::SensorRecord sensor;
    sensor.Adr = QString::fromLatin1(adr);
    sensor.Can = static_cast<qint16>(can);
    sensor.Name = name;
    return sensor;
}

TEST(SensorListRules, underscoreInANameBecomesABlankAndIsReported)
{
    const auto clean = SensorListRules::cleanName(QStringLiteral("Печь_1_верх"));
    EXPECT_EQ(clean.name, QStringLiteral("Печь 1 верх"));
    EXPECT_TRUE(clean.replaced);

    const auto plain = SensorListRules::cleanName(QStringLiteral("Печь 2"));
    EXPECT_EQ(plain.name, QStringLiteral("Печь 2"));
    EXPECT_FALSE(plain.replaced);

    // An 80-character name is cut to the record's fixed name length.
    EXPECT_EQ(SensorListRules::cleanName(QString(80, QLatin1Char('x'))).name.size(),
              core::SensorRecord::kNameLength);
}

TEST(SensorListRules, rowsOfTheSameDeviceShareTheAddressBeforeTheDot)
{
    core::SensorTable sensors;
    for (const auto& [adr, can] : {std::pair{"03", 0}, std::pair{"01", 0}, std::pair{"03", 1},
                                   std::pair{"13", 0}, std::pair{"03", 2}})
        ASSERT_TRUE(sensors.append(sensorOf(adr, can)));
    // The second argument is a row, not an address. The result is every row with that row's Adr,
    // itself included. Row 2 holds "03", so rows 0, 2 and 4 are returned, while row 5 lies past
    // the five rows and gives none.
    EXPECT_EQ(SensorListRules::rowsOfSameDevice(sensors, 2), (std::vector<int>{0, 2, 4}));
    // 19 (0x13) is not device 3, though its text contains a 3.
    EXPECT_EQ(SensorListRules::rowsOfSameDevice(sensors, 3), (std::vector<int>{3}));
    EXPECT_TRUE(SensorListRules::rowsOfSameDevice(sensors, 5).empty());
}

TEST(SensorListRules, toleranceZoneEntryReadsEitherSeparator)
{
    const RegionalFormat comma = RegionalFormat::russian();
    struct Case
    {
        const char* typed;
        qint16 dopusk;
    };
    // The zone is held in tenths: "2.5" and "2,5" both give 25. Unreadable or empty text gives 0,
    // "0,04" is under a tenth and gives 0, and values past the qint16 range are clamped to 32767
    // and -32768.
    for (const Case c :
         {Case{"2.5", 25}, Case{"2,5", 25}, Case{"-2.5", -25}, Case{"0", 0}, Case{"abc", 0},
          Case{"", 0}, Case{"0,04", 0}, Case{"99999", 32767}, Case{"-99999", -32768}}) {
        // Every case runs under both formats, so the separator accepted does not depend on the
        // setting.
        EXPECT_EQ(SensorListRules::zoneFromText(QString::fromUtf8(c.typed), comma), c.dopusk)
            << c.typed;
        EXPECT_EQ(
            SensorListRules::zoneFromText(QString::fromUtf8(c.typed), RegionalFormat::dotDecimal()),
            c.dopusk)
            << c.typed << " with a dot setting";
    }
}

TEST(SensorListRules, zoneItemCaptionAndPresetShowTheHalfWidth)
{
    const RegionalFormat comma = RegionalFormat::russian();
    const QString zoneD = QStringLiteral("Показ зоны допуска");
    // A zero zone leaves the caption as given. A non-zero zone appends "SP ±" and its size without
    // sign, whereas the preset keeps the sign (-25 gives "-2,5") and always shows one decimal (20
    // gives "2.0").
    EXPECT_EQ(SensorListRules::zoneItemCaption(0, zoneD, comma), zoneD);
    EXPECT_EQ(SensorListRules::zoneItemCaption(-25, zoneD, comma),
              QStringLiteral("Показ зоны допуска SP ± 2,5"));
    EXPECT_EQ(SensorListRules::zonePreset(-25, comma), QStringLiteral("-2,5"));
    EXPECT_EQ(SensorListRules::zonePreset(20, RegionalFormat::dotDecimal()), QStringLiteral("2.0"));
}

TEST(PowerGauge, barFollowsThePowerTextAndItsSign)
{
    const RegionalFormat comma = RegionalFormat::russian();
    // The percent drops the fraction: "42,4" gives 42. A negative power gives the cooling label,
    // and its size is clamped to 100.
    const auto heating = PowerGauge::of(u"42,4", comma);
    ASSERT_TRUE(heating);
    EXPECT_EQ(heating->percent, 42);
    EXPECT_EQ(heating->label(), QStringLiteral("Pwh"));

    const auto cooling = PowerGauge::of(u"-130", comma);
    ASSERT_TRUE(cooling);
    EXPECT_EQ(cooling->percent, 100);
    EXPECT_EQ(cooling->label(), QStringLiteral("Pwc"));

    // "?", empty text and " ? " give no gauge at all.
    for (const char16_t* hidden : {u"?", u"", u" ? "})
        EXPECT_FALSE(PowerGauge::of(hidden, comma)) << QString::fromUtf16(hidden).toStdString();
}

TEST(SensorHint, scaleFollowsTheRoundedLogarithm)
{
    struct Case
    {
        float mas;
        const char* text;
    };
    // 0.5 has a logarithm near -0.3, which rounds to 0 and gives "1". 1e7 gives empty text, while
    // zero and negative scales give "0.1".
    for (const Case c : {Case{1.0f, "1"}, Case{0.5f, "1"}, Case{1000.0f, "1000"},
                         Case{1e6f, "1000000"}, Case{0.01f, "0.01"}, Case{1e-6f, "0.000001"},
                         Case{1e7f, ""}, Case{0.0f, "0.1"}, Case{-1.0f, "0.1"}})
        EXPECT_EQ(SensorHint::scaleText(c.mas), QString::fromLatin1(c.text)) << c.mas;
}

class SensorHintOfSnapshot : public ::testing::Test
{
protected:
    // Row 0 is a serial device at "03" with Modbus 1. Row 1 is a copy moved to TCP at "04" with
    // Modbus 2, a database flag and ltim in days. One sensor sits on each device.
    void SetUp() override
    {
        core::DeviceRecord serial;
        serial.Name = QStringLiteral("ТРМ-10");
        serial.NetAdress = QStringLiteral("03");
        serial.Canals = 1;
        serial.Modbus = 1;
        serial.Port = QStringLiteral("/dev/ttyUSB0");
        serial.BaudRate = QStringLiteral("9600");
        ASSERT_TRUE(m_snapshot.devices.append(serial));
        core::DeviceRecord tcp = serial;
        tcp.Name = QStringLiteral("ТРМ-20");
        tcp.NetAdress = QStringLiteral("04");
        tcp.YesRJ45 = true;
        tcp.IP = QStringLiteral("10.0.0.5");
        tcp.IPPort = QStringLiteral("502");
        tcp.Modbus = 2;
        tcp.ybase = true;
        tcp.ltim = core::DateTime::toDays(QDate(2026, 3, 1), QTime(12, 30));
        ASSERT_TRUE(m_snapshot.devices.append(tcp));

        core::SensorRecord cooler = sensorOf("03", 0, QStringLiteral("Камера"));
        cooler.Ind = 0;
        // -25 tenths shows as "±2,5" in the cooler's tolerance line.
        cooler.Dopusk = -25;
        cooler.Mas = 0.01f;
        ASSERT_TRUE(m_snapshot.sensors.append(cooler));
        core::SensorRecord stored = sensorOf("04", 0, QStringLiteral("Печь"));
        stored.Ind = 1;
        stored.Period = 60;
        ASSERT_TRUE(m_snapshot.sensors.append(stored));
    }

    QStringList lines(int sensor)
    {
        // Hint lines are separated by '\r', and empty pieces are dropped.
        return SensorHint::text(m_snapshot, sensor, m_lang, RegionalFormat::russian())
            .split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    }

    StationSnapshot m_snapshot;
    core::Lang m_lang;
};

TEST_F(SensorHintOfSnapshot, serialCoolerListsItsPortProtocolScaleAndZone)
{
    // Modbus 1 shows as "Modbus RTU"; the TCP test shows Modbus 2 as "Modbus TCP/IP".
    EXPECT_EQ(
        lines(0),
        (QStringList{QStringLiteral("Имя датчика - Камера"), QStringLiteral("Прибор - ТРМ-10"),
                     QStringLiteral("Порт - /dev/ttyUSB0"), QStringLiteral("Скорость - 9600"),
                     QStringLiteral("Протокол - Modbus RTU"), QStringLiteral("Масштаб - 0.01"),
                     QStringLiteral("Допуск холодильник - ±2,5")}));
}

TEST_F(SensorHintOfSnapshot, tcpDeviceWithDatabaseLoadShowsItsAddressAndPeriods)
{
    // Both database settings are turned on here. The hint then shows the storage period and the
    // moment stored in ltim.
    m_snapshot.settings.set(core::SettingKey::DatabaseOn, true);
    m_snapshot.settings.set(core::SettingKey::DatabaseAddCurrent, true);
    const QStringList hint = lines(1);
    EXPECT_TRUE(hint.contains(QStringLiteral("IP - 10.0.0.5")));
    EXPECT_TRUE(hint.contains(QStringLiteral("Порт - 502")));
    EXPECT_TRUE(hint.contains(QStringLiteral("Протокол - Modbus TCP/IP")));
    EXPECT_TRUE(hint.contains(QStringLiteral("Период в базу, секунд - 60")));
    EXPECT_TRUE(hint.contains(QStringLiteral("Подкачан в базу до \t\t01.03.2026 12:30:00")));
    // The stored sensor sets no Dopusk, and no tolerance line appears.
    EXPECT_FALSE(hint.join(QLatin1Char('|')).contains(QStringLiteral("Допуск")));
}

TEST_F(SensorHintOfSnapshot, programRegulatorShowsItsStepOnlyWhilePolling)
{
    m_snapshot.devices.edit(0, [](core::DeviceRecord& d) {
        d.Regtype = core::DeviceRecord::kProgramRegulator;
        d.RunState[0] = 1;
        d.StatusWords[0][0] = 1; // program 2
        d.StatusWords[1][0] = 2; // step 3
        d.StatusWords[2][0] = 1; // hold
        d.StatusWords[3][0] = 45;
    });
    // The program lines are checked first with the snapshot's default state and do not appear;
    // they appear only after the state is set to Polling.
    EXPECT_FALSE(lines(0).contains(QStringLiteral("Программный регулятор")));
    m_snapshot.state = PollingState::Polling;
    const QStringList hint = lines(0);
    EXPECT_TRUE(hint.contains(QStringLiteral("Программа 2 работает ")));
    // The stored program and step are shown one higher, and the fourth status word is the minutes
    // left.
    EXPECT_TRUE(hint.contains(QStringLiteral("Шаг - 3 Выдержка еще - 45 мин")));
}

} // namespace
} // namespace vostrand::acquisition
