/*
 * Checks the sensor-names file. save writes a single [Sensor_Names] section in code page 1251 with
 * CR LF line ends. Each key is the device address read as a hex number, a dot, and the channel
 * plus one, so "01" channel 0 becomes 1.1 and "FF" channel 0 becomes 255.1. restore reads that
 * section back, renames the sensors whose key matches, reports how many it renamed, and reports
 * the file name when the file cannot be read.
 */
#include "core/sensor_names_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace vostrand::core {
namespace {

SensorRecord sensor(const char* adr, std::optional<qint16> can, const QString& name)
{
    SensorRecord record;
    record.Adr = QString::fromLatin1(adr);
    record.Can = can;
    record.Name = name;
    return record;
}

SensorTable fixture()
{
    SensorTable sensors;
    // The fixture covers a name with a leading space, a sensor with no channel and the address FF,
    // which are three cases the file format handles differently.
    EXPECT_TRUE(sensors.append(sensor("01", 0, QStringLiteral("Печь"))));
    EXPECT_TRUE(sensors.append(sensor("01", 1, QStringLiteral(" отступ"))));
    EXPECT_TRUE(sensors.append(sensor("01", std::nullopt, QStringLiteral("без канала"))));
    EXPECT_TRUE(sensors.append(sensor("FF", 0, QStringLiteral("Formula x+1"))));
    return sensors;
}

QStringList names(const SensorTable& sensors)
{
    QStringList result;
    for (const SensorRecord& record : sensors.records())
        result << record.Name;
    return result;
}

class SensorNamesFileTest : public ::testing::Test
{
protected:
    // filePath appends the fixed file name to the folder, so the test writes into its own
    // temporary folder.
    QString path() const { return SensorNamesFile::filePath(m_folder.path()); }
    void writeFile(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_folder;
};

TEST_F(SensorNamesFileTest, savesOneKeyPerAddressInCodePage1251)
{
    // Content is written first so the test shows that save replaces the file rather than appending
    // to it.
    writeFile("old content that must go\r\n");
    ASSERT_TRUE(SensorNamesFile::save(path(), fixture()).ok);
    EXPECT_TRUE(path().endsWith(QStringLiteral("/NSensorsName.txt")));
    // The name with a leading space is written in quotes so the space survives. The sensor without
    // a channel gets no line at all.
    EXPECT_EQ(readFile(), QByteArray("[Sensor_Names]\r\n"
                                     "1.1=\xCF\xE5\xF7\xFC\r\n"
                                     "1.2=\" \xEE\xF2\xF1\xF2\xF3\xEF\"\r\n"
                                     "255.1=Formula x+1\r\n"));
}

TEST_F(SensorNamesFileTest, restoreTakesStoredNamesByAddress)
{
    SensorTable sensors = fixture();
    ASSERT_TRUE(SensorNamesFile::save(path(), sensors).ok);
    // Every sensor is renamed first, so only names actually taken from the file can undo the
    // change. The count of 3 leaves out the sensor with no channel, which has no key.
    for (int i = 0; i < sensors.SensCount(); ++i)
        sensors.setName(i, QStringLiteral("renamed"));

    const SensorNamesRestore restore = SensorNamesFile::restore(path(), sensors);
    ASSERT_TRUE(restore.result.ok);
    EXPECT_EQ(restore.renamed, 3);
    EXPECT_EQ(names(sensors),
              (QStringList{QStringLiteral("Печь"), QStringLiteral(" отступ"),
                           QStringLiteral("renamed"), QStringLiteral("Formula x+1")}));
}

TEST_F(SensorNamesFileTest, namesSavedWithOtherAddressesChangeNothing)
{
    // Keys 9.1 and 1.5 match no sensor in the fixture, and 1.1 is ignored because it sits in a
    // different section.
    writeFile("[Sensor_Names]\r\n9.1=Other\r\n1.5=Else\r\n[Other]\r\n1.1=Wrong section\r\n");
    SensorTable sensors = fixture();
    const SensorNamesRestore restore = SensorNamesFile::restore(path(), sensors);
    EXPECT_TRUE(restore.result.ok);
    EXPECT_EQ(restore.renamed, 0);
    EXPECT_EQ(names(sensors), names(fixture()));
}

TEST_F(SensorNamesFileTest, restoredNamesAreCutAndSectionNamesIgnoreCase)
{
    // This shows that a comment line, a lowercase section name and spaces around the key and the
    // equals sign are all tolerated. The 100-character value is cut to kNameLength.
    writeFile("; comment\r\n[sensor_names]\r\n 1.1 = " + QByteArray(100, 'n') + "\r\n");
    SensorTable sensors = fixture();
    SensorNamesFile::restore(path(), sensors);
    EXPECT_EQ(sensors.at(0).Name, QString(SensorRecord::kNameLength, QLatin1Char('n')));
}

TEST_F(SensorNamesFileTest, missingFileIsReportedWithItsName)
{
    SensorTable sensors = fixture();
    // Nothing was saved, so the restore fails, names the path it tried, and leaves every sensor
    // name as it was.
    const SensorNamesRestore restore = SensorNamesFile::restore(path(), sensors);
    EXPECT_FALSE(restore.result.ok);
    EXPECT_EQ(restore.result.fileName, path());
    EXPECT_EQ(names(sensors), names(fixture()));
}

} // namespace
} // namespace vostrand::core
