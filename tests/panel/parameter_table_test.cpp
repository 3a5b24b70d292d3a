/*
 * Checks the engineer's parameter table for a device. The table is built from a live station
 * record, with or without the engineer password, or opened from a saved Driver_*.ini file; it is
 * then edited row by row, saved, and read back both by the table and by the network scan's
 * parameter-file reader. Locked tables show channel and flag rows only, while unlocked and file
 * tables add one row per register-map entry. Edits change only the table's own copy, and the saved
 * file is what a later scan applies to the device record and sensors.
 */
#include "core/language_file.h"
#include "core/station.h"
#include "devices/device_parameter_file.h"
#include "panel/parameter_table.h"
#include "station_builder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QString>

namespace vostrand::panel {
namespace {

using core::RegisterMap;
using testing_support::DeviceBuilder;

// Each channel has three rows: Dimension, Mas and CanType, in that order.
constexpr int kChannelRows = 3;
constexpr int kFlagRows = devices::DeviceParameterTexts::FlagCount;
// One row per register-map entry, shown only when the table is unlocked.
constexpr int kRegisterRows = static_cast<int>(RegisterMap::kSize);

QString path(const testing::TempFolder& folder, const char* name)
{
    return QString::fromStdString((folder / name).string());
}

class ParameterTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Device 05 has two channels, lacks MHy018F, and has RegType 3 and PrCount 80. Its
        // channels differ in Mas (0.1 and 1.0) and CanType (1 and 16), so each channel's rows can
        // be told apart.
        testing_support::StationBuilder(m_station)
            .device(DeviceBuilder(QStringLiteral("05"), 2)
                        .named(QStringLiteral("ТП-2"))
                        .lacking(RegisterMap::MHy018F)
                        .with([](core::DeviceRecord& record) {
                            record.Regtype = 3;
                            record.Prcount = 80;
                        }))
            .sensors([](core::SensorRecord& sensor, int channel) {
                sensor.Mas = channel == 0 ? 0.1f : 1.0f;
                sensor.CanType = channel == 0 ? 1 : 16;
            });
    }

    ParameterTable live(bool unlocked) const
    {
        // Builds the table of the station's first device together with its sensors and built-in
        // texts. `unlocked` decides whether register rows are shown and edits are taken.
        return ParameterTable::ofDevice(m_station.devices().at(0), m_station.sensors(), 0, unlocked,
                                        {});
    }

    // The row of `name`; −1 when the table has none.
    static int rowOf(const ParameterTable& table, const QString& name)
    {
        const auto rows = table.rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].name == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    static QString valueOf(const ParameterTable& table, const QString& name)
    {
        const int row = rowOf(table, name);
        return row < 0 ? QStringLiteral("<none>") : table.rows()[std::size_t(row)].value;
    }

    core::Station m_station{QString()};
    testing::TempFolder m_folder;
};

TEST(EngineerPassword, isAskedUntilGivenThenNeverAgain)
{
    // A new password starts locked, and a wrong code keeps it locked. Once the right code has been
    // given, mustAsk stays false and any later entry, even an empty one, is accepted.
    EngineerPassword password;
    EXPECT_TRUE(password.mustAsk());
    EXPECT_FALSE(password.enter(u"1234"));
    EXPECT_TRUE(password.mustAsk()) << "a wrong code leaves the tab locked";
    EXPECT_TRUE(password.enter(u"9718"));
    // Leaving the tab and entering it again: no second question in this run.
    EXPECT_FALSE(password.mustAsk());
    EXPECT_TRUE(password.enter(u""));
    EXPECT_TRUE(password.unlocked());
}

TEST_F(ParameterTableTest, lockedShowsTheFirstRowsOnlyAndTakesNoEdit)
{
    ParameterTable table = live(false);
    const auto rows = table.rows();
    // Locked: two channels of three rows each, plus the flag rows, and no register rows.
    ASSERT_EQ(rows.size(), std::size_t(2 * kChannelRows + kFlagRows));
    EXPECT_EQ(rows[0].name, QStringLiteral("1.Dimension"));
    EXPECT_EQ(rows[0].value, QStringLiteral("°C"));
    EXPECT_EQ(rows[0].description, QStringLiteral("Размерность данных на канале 1"));
    EXPECT_EQ(rows[0].usedIn, QStringLiteral("Везде "));
    // Mas is shown in scientific notation with six decimals, so 0.1 becomes 1.000000E-01.
    EXPECT_EQ(rows[1].value, QStringLiteral("1.000000E-01"));
    EXPECT_EQ(rows[4].value, QStringLiteral("1.000000E+00"));
    EXPECT_EQ(rows[5].name, QStringLiteral("2.CanType"));
    EXPECT_EQ(rows[5].value, QStringLiteral("16"));
    EXPECT_EQ(valueOf(table, QStringLiteral("PrCount")), QStringLiteral("80"));
    EXPECT_EQ(table.label(QStringLiteral("/data/Options")),
              QStringLiteral("Правка запрещена. Не введен инженерный пароль. Только частичный "
                             "просмотр"));

    // A locked table refuses the edit with the locked label and leaves both the value and the
    // modified flag unchanged.
    const ParameterEdit edit = table.edit(0, QStringLiteral("K"));
    EXPECT_FALSE(edit.accepted);
    EXPECT_EQ(edit.error, table.lockedEditLabel());
    EXPECT_EQ(table.rows()[0].value, QStringLiteral("°C"));
    EXPECT_FALSE(table.modified());
}

TEST_F(ParameterTableTest, registerRowsTakeHexadecimalAndKeepTheOldValueOnError)
{
    ParameterTable table = live(true);
    ASSERT_EQ(table.rows().size(), std::size_t(2 * kChannelRows + kFlagRows + kRegisterRows));
    // The lacking register shows 7FFF, which the prompt below names as the value that turns its
    // polling off.
    EXPECT_EQ(valueOf(table, QStringLiteral("MHy018F")), QStringLiteral("7FFF"));
    const int row = rowOf(table, QStringLiteral("MPwAlr01B8"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(table.rows()[std::size_t(row)].usedIn, QStringLiteral("Сигнализация "));
    EXPECT_EQ(table.editPrompt(row),
              QStringLiteral("Modbus-адрес аварийная мощность по каналам при обрыве датчика\r\r"
                             "(7FFF отключает опрос параметра)\r\r"
                             "Параметр MPwAlr01B8 = (HEX-число)"));

    struct Case
    {
        const char* typed;
        const char* shown; // null: refused
    };
    // Register input is trimmed hex, shown upper-case and zero-padded to four digits: 1b8 becomes
    // 01B8 and 0 becomes 0000. A non-hex digit, 12345, an empty text and a minus sign are refused,
    // and the row keeps its old value.
    for (const Case& c :
         {Case{"1b8", "01B8"}, Case{"1G8", nullptr}, Case{" 7fff ", "7FFF"}, Case{"12345", nullptr},
          Case{"", nullptr}, Case{"-1", nullptr}, Case{"0", "0000"}}) {
        // The value is taken again each round because accepted cases change it.
        const QString before = table.rows()[std::size_t(row)].value;
        const ParameterEdit edit = table.edit(row, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.accepted, c.shown != nullptr) << c.typed;
        if (c.shown) {
            EXPECT_EQ(table.rows()[std::size_t(row)].value, QString::fromUtf8(c.shown));
        } else {
            EXPECT_EQ(edit.error, QStringLiteral("Ошибочное число - ") +
                                      QString::fromUtf8(c.typed) +
                                      QStringLiteral("\rповторите, используя 0..9 и A..F"));
            EXPECT_EQ(table.rows()[std::size_t(row)].value, before) << c.typed;
        }
    }
    // Other rows take the text as typed.
    const int firstPr = rowOf(table, QStringLiteral("FirstPr"));
    EXPECT_EQ(table.editPrompt(firstPr), QStringLiteral("Параметр FirstPr ="));
    EXPECT_TRUE(table.edit(firstPr, QStringLiteral("1")).accepted);
    EXPECT_TRUE(table.modified());
    // The live record is the station's, untouched.
    EXPECT_EQ(m_station.devices().at(0).FirstPr, 0);
    EXPECT_EQ(m_station.devices().at(0).registers.at(RegisterMap::MPwAlr01B8), 0x01B8);
}

TEST_F(ParameterTableTest, savedFileOpensAsWrittenAndScanningTakesIt)
{
    ParameterTable table = live(true);
    // The proposed file name is Driver_ followed by the device's name.
    EXPECT_EQ(table.proposedFileName(), QStringLiteral("Driver_ТП-2.ini"));
    ASSERT_TRUE(table.edit(rowOf(table, QStringLiteral("FirstPr")), QStringLiteral("1")).accepted);
    ASSERT_TRUE(
        table.edit(rowOf(table, QStringLiteral("MArA0212")), QStringLiteral("213")).accepted);
    ASSERT_TRUE(
        table.edit(rowOf(table, QStringLiteral("2.Dimension")), QStringLiteral("%")).accepted);
    const QString file = path(m_folder, "Driver_ТП-2.ini");
    // Saving clears the modified flag.
    ASSERT_TRUE(table.save(file).ok);
    EXPECT_FALSE(table.modified());

    // The opened table lists the same rows in the same order as the unlocked table that wrote the
    // file, register rows included.
    const OpenedParameters opened = ParameterTable::open(file, false, {});
    ASSERT_TRUE(opened.table) << opened.message.toStdString();
    EXPECT_EQ(opened.table->source(), ParameterTable::Source::File);
    EXPECT_EQ(opened.table->channelCount(), 2);
    EXPECT_EQ(opened.table->proposedFileName(), QStringLiteral("Driver_ТП-2.ini"));
    const auto written = table.rows();
    const auto read = opened.table->rows();
    ASSERT_EQ(read.size(), written.size()) << "a file shows every row, locked or not";
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, written[i].name);
        EXPECT_EQ(read[i].value, written[i].value) << read[i].name.toStdString();
    }

    // The scan applies what the tab wrote.
    const auto parsed = devices::DeviceParameterFile::read(file);
    ASSERT_TRUE(parsed.file);
    core::DeviceRecord scanned = m_station.devices().at(0);
    core::SensorTable sensors = m_station.sensors();
    // Applied as a device search, the file sets the edited FirstPr and register and keeps PrCount.
    // The saved 7FFF of MHy018F becomes kAbsent, channel 2's Dimension changes, and channel 1's
    // Mas stays as it was.
    parsed.file->apply(scanned, sensors, 0, devices::DeviceParameterFile::Reader::DeviceSearch);
    EXPECT_EQ(scanned.FirstPr, 1);
    EXPECT_EQ(scanned.Prcount, 80);
    EXPECT_EQ(scanned.registers.at(RegisterMap::MArA0212), 0x0213);
    EXPECT_EQ(scanned.registers.at(RegisterMap::MHy018F), RegisterMap::kAbsent);
    EXPECT_EQ(sensors.at(1).Dimension, QStringLiteral("%"));
    EXPECT_FLOAT_EQ(sensors.at(0).Mas, 0.1f);
}

TEST_F(ParameterTableTest, missingKeysOpenWithTheirDefaults)
{
    const QString file = path(m_folder, "Driver_old.ini");
    // The file has one channel and only Dimension, RegType and one register. Every other key shows
    // its default: registers their own address, PrCount 20, timer_in 0, and a missing Mas empty
    // text.
    testing::writeFileBytes((m_folder / "Driver_old.ini"),
                            "[Driver]\r\ncan_count=1\r\n[0]\r\nDimension=C\r\n[Device]\r\n"
                            "RegType=3\r\nMArA0212=0213\r\n");
    const OpenedParameters opened = ParameterTable::open(file, true, {});
    ASSERT_TRUE(opened.table) << opened.message.toStdString();
    const ParameterTable& table = *opened.table;
    EXPECT_EQ(valueOf(table, QStringLiteral("MPwAlr01B8")), QStringLiteral("01B8"));
    EXPECT_EQ(valueOf(table, QStringLiteral("MArA0212")), QStringLiteral("0213"));
    EXPECT_EQ(valueOf(table, QStringLiteral("RegType")), QStringLiteral("3"));
    EXPECT_EQ(valueOf(table, QStringLiteral("PrCount")), QStringLiteral("20"));
    EXPECT_EQ(valueOf(table, QStringLiteral("timer_in")), QStringLiteral("0"));
    EXPECT_EQ(valueOf(table, QStringLiteral("1.Mas")), QString());
    // The opened file's view words a few descriptions its own way.
    const auto rows = table.rows();
    EXPECT_TRUE(rows[std::size_t(rowOf(table, QStringLiteral("MPrg0160")))].description.contains(
        QStringLiteral("Тип(+1)")));
    EXPECT_TRUE(rows[std::size_t(rowOf(table, QStringLiteral("alarm_in")))].description.contains(
        QStringLiteral("Сигнализация: 0")));
    // The label of a table opened from a file names the file and the folder it will be saved in.
    EXPECT_EQ(table.label(QStringLiteral("/data/Options")),
              QStringLiteral("Из файла. Поправьте нужные параметры и сохраните Параметры "
                             "Driver_old.ini\rФайл сохранится в папке /data/Options\r"
                             "При следующих сканированиях сети Параметры из файла будут "
                             "использованы"));
}

TEST_F(ParameterTableTest, aFileWithoutChannelsIsRefused)
{
    // Zero channels, no Driver section and a non-numeric can_count all get the same refusal naming
    // the file. A file that does not exist is refused too, with some message.
    for (const char* content : {"[Driver]\r\ncan_count=0\r\n[Device]\r\nRegType=3\r\n",
                                "[Device]\r\nRegType=3\r\n", "[Driver]\r\ncan_count=x\r\n"}) {
        testing::writeFileBytes(m_folder / "Driver_none.ini", content);
        const OpenedParameters opened =
            ParameterTable::open(path(m_folder, "Driver_none.ini"), true, {});
        EXPECT_FALSE(opened.table) << content;
        EXPECT_EQ(opened.message, QStringLiteral("Файл Driver_none.ini не содержит Параметры\r\r"
                                                 "выберите другой *.ini файл"));
    }
    const OpenedParameters missing =
        ParameterTable::open(path(m_folder, "Driver_missing.ini"), true, {});
    EXPECT_FALSE(missing.table);
    EXPECT_FALSE(missing.message.isEmpty());
}

// Descriptions are looked up by the row's name: every row has its text in both languages.
TEST_F(ParameterTableTest, everyRowHasItsTextsInBothLanguages)
{
    // English.lng from the source tree supplies the second language.
    const auto english = core::LanguageFile::load(
        QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang/English.lng"));
    ASSERT_TRUE(english);
    const QString file = path(m_folder, "Driver_ТП-2.ini");
    ASSERT_TRUE(live(true).save(file).ok);
    // Both a live table and the table opened from the saved file are checked in each language. A
    // row whose text is missing would show its key, which starts with PnlPar or PnlUse.
    for (const core::TextTable& texts : {core::TextTable(), core::TextTable(english->texts)}) {
        const ParameterTable device = ParameterTable::ofDevice(m_station.devices().at(0),
                                                               m_station.sensors(), 0, true, texts);
        const OpenedParameters opened = ParameterTable::open(file, true, texts);
        ASSERT_TRUE(opened.table);
        for (const ParameterTable* table : {&device, &*opened.table}) {
            for (const ParameterRow& row : table->rows()) {
                EXPECT_FALSE(row.description.startsWith(QStringLiteral("PnlPar")))
                    << row.description.toStdString();
                EXPECT_FALSE(row.usedIn.startsWith(QStringLiteral("PnlUse")))
                    << row.usedIn.toStdString();
            }
        }
    }
    // The English text of a file-view description differs from the built-in one, which shows the
    // loop really covered two different languages.
    EXPECT_NE(core::TextTable(english->texts).text(u"PnlParFile.MIn01B0"),
              core::TextTable().text(u"PnlParFile.MIn01B0"));
}

} // namespace
} // namespace vostrand::panel
