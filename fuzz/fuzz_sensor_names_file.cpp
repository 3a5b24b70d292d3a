// Any bytes as the names file "NSensorsName.txt", restored into a sensor table from the
// input; then the names saved and restored into the same table with every name cleared. The
// first restore changes nothing but names (each at most the name length); the second gives
// every sensor with an address the name saved under it (the last sensor's of that address).
#include "core/sensor_address.h"
#include "core/sensor_names_file.h"
#include "core/text_codec.h"
#include "fuzz_input.h"
#include "temp_folder.h"

namespace {

using namespace vostrand;
using core::SensorNamesFile;
using core::SensorRecord;
using core::SensorTable;

constexpr int kMostSensors = 8;

// A few devices' worth of addresses, repeated ones too, and sensors that have none.
SensorTable sensorsFrom(fuzzing::FuzzInput& in)
{
    static const QString kAddresses[] = {QStringLiteral("01"), QStringLiteral("0A"),
                                         QStringLiteral("FF"), QStringLiteral("zz")};
    SensorTable sensors;
    const int count = in.choice(kMostSensors + 1);
    for (int s = 0; s < count; ++s) {
        SensorRecord sensor;
        sensor.Adr = kAddresses[in.choice(4)];
        const std::uint8_t can = in.byte();
        if (can < 0xF0)
            sensor.Can = static_cast<qint16>(can % 4);
        sensor.Name = core::TextCodec::decode(in.bytes(SensorRecord::kNameLength));
        FUZZ_CHECK(sensors.append(sensor));
    }
    return sensors;
}

QString withoutLineEnds(QString name)
{
    return name.replace(u'\r', u' ').replace(u'\n', u' ');
}

void checkSavedNamesComeBack(const SensorTable& named, const QString& fileName)
{
    FUZZ_CHECK(SensorNamesFile::save(fileName, named).ok);
    SensorTable cleared = named;
    for (int s = 0; s < cleared.SensCount(); ++s)
        cleared.setName(s, QString());
    FUZZ_CHECK(SensorNamesFile::restore(fileName, cleared).result.ok);
    for (int s = 0; s < named.SensCount(); ++s) {
        const QString address = core::SensorAddress::textOf(named.at(s));
        QString expected;
        for (int other = 0; other < named.SensCount(); ++other)
            if (!address.isEmpty() && core::SensorAddress::textOf(named.at(other)) == address)
                expected = withoutLineEnds(named.at(other).Name);
        FUZZ_CHECK(cleared.at(s).Name == expected);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const vostrand::testing::TempFolder folder;
    const QString fileName =
        SensorNamesFile::filePath(QString::fromStdString(folder.path().string()));
    fuzzing::FuzzInput in(data, size);
    SensorTable sensors = sensorsFrom(in);
    const SensorTable before = sensors;
    vostrand::testing::writeFileBytes(fileName.toStdString(), in.rest().toStdString());

    const core::SensorNamesRestore restored = SensorNamesFile::restore(fileName, sensors);
    FUZZ_CHECK(restored.result.ok && sensors.SensCount() == before.SensCount());
    int renamed = 0;
    for (int s = 0; s < sensors.SensCount(); ++s) {
        const SensorRecord& sensor = sensors.at(s);
        FUZZ_CHECK(sensor.Name.size() <= SensorRecord::kNameLength &&
                   sensor.Adr == before.at(s).Adr && sensor.Can == before.at(s).Can);
        renamed += sensor.Name != before.at(s).Name;
    }
    FUZZ_CHECK(restored.renamed == renamed);

    checkSavedNamesComeBack(sensors, fileName);
    return 0;
}
