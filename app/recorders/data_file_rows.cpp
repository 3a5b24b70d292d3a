#include "recorders/data_file_rows.h"

#include "core/text_codec.h"

#include <QDir>
#include <QFileInfo>

namespace vostrand::recorders {

namespace {

constexpr QChar kSlash = u'/';

} // namespace

DataFileRows::Names DataFileRows::readNames(const QStringList& lines, const QString& sensorWord)
{
    Names names;
    QString address;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.startsWith(u'+') || line.startsWith(u'-'))
            line.remove(0, 1);
        const qsizetype first = line.indexOf(kSlash);
        if (first < 0) {
            names.sensors.push_back({address, line + QStringLiteral(", ") + sensorWord +
                                                  QLatin1Char(' ') + QString::number(i + 1)});
            continue;
        }
        address = line.left(first);
        if (address.startsWith(u'0'))
            address.remove(0, 1);
        const qsizetype second = line.indexOf(kSlash, first + 1);
        names.sensors.push_back(
            {address, second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1)});
        if (i == 0 && second >= 0) {
            const qsizetype third = line.indexOf(kSlash, second + 1);
            names.units =
                third < 0 ? line.mid(second + 1) : line.mid(second + 1, third - second - 1);
        }
    }
    return names;
}

void DataFileRows::addGroup(std::vector<RecorderRow>& rows, const QString& address,
                            const QString& name, int highestKind)
{
    RecorderRow row;
    row.caption = name;
    row.address = address;
    row.secondName = name;
    row.icon = RecorderRow::kNeutralIcon;
    row.checked = true;
    rows.push_back(row);
    row.checked = false;
    if (highestKind >= 2) {
        row.icon = RecorderRow::kSetpointIcon;
        rows.push_back(row);
    }
    if (highestKind >= 3) {
        row.icon = RecorderRow::kPowerIcon;
        rows.push_back(row);
    }
}

std::vector<RecorderRow> DataFileRows::fromNames(const Names& names, int highestKind)
{
    std::vector<RecorderRow> rows;
    for (const Sensor& sensor : names.sensors)
        addGroup(rows, sensor.address, sensor.name, highestKind);
    return rows;
}

std::vector<RecorderRow> DataFileRows::fromReferenceLine(QByteArrayView line, int highestKind,
                                                         const QString& sensorWord)
{
    std::vector<RecorderRow> rows;
    qsizetype at = line.indexOf('^');
    while (at >= 0) {
        qsizetype end = at + 1;
        while (end < line.size() && line[end] != ' ' && line[end] != '^')
            ++end;
        const QString address = core::TextCodec::decode(line.sliced(at + 1, end - at - 1));
        addGroup(rows, address, sensorWord + QLatin1Char(' ') + address, highestKind);
        at = line.indexOf('^', end);
    }
    return rows;
}

QString DataFileRows::sidePath(const QString& dataFile, QStringView extension)
{
    const QFileInfo info(dataFile);
    return QDir(info.path()).filePath(info.completeBaseName() + extension.toString());
}

} // namespace vostrand::recorders
