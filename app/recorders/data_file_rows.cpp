/*
 * Turns a names file or a data file's reference line into sensor rows for a file view. readNames()
 * applies splitNamesLine() to each names-file line; fromNames() and fromReferenceLine() hand every
 * sensor to addGroup(), which emits one row per value kind up to highestKind.
 */
#include "recorders/data_file_rows.h"

#include "core/text_codec.h"

#include <QDir>
#include <QFileInfo>

namespace vostrand::recorders {

namespace {

constexpr QChar kSlash = u'/';

} // namespace

std::optional<DataFileRows::NamesLine> DataFileRows::splitNamesLine(const QString& line)
{
    const qsizetype first = line.indexOf(kSlash);
    if (first < 0)
        return std::nullopt;
    NamesLine split;
    split.address = line.left(first);
    const qsizetype last = line.lastIndexOf(kSlash);
    // "12/Pump" gives name "Pump" and no units; "12/(t1+t2)/2/°C" gives name "(t1+t2)/2" and units
    // "°C".
    if (last == first) {
        split.name = line.mid(first + 1);
        return split;
    }
    split.name = line.mid(first + 1, last - first - 1);
    split.units = line.mid(last + 1);
    return split;
}

DataFileRows::Names DataFileRows::readNames(const QStringList& lines, const QString& sensorWord)
{
    Names names;
    QString address;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.startsWith(u'+') || line.startsWith(u'-'))
            line.remove(0, 1);
        const std::optional<NamesLine> split = splitNamesLine(line);
        if (!split) {
            names.sensors.push_back({address, line + QStringLiteral(", ") + sensorWord +
                                                  QLatin1Char(' ') + QString::number(i + 1)});
            continue;
        }
        address = split->address;
        // Only one '0' goes: "012" becomes "12", "0" becomes empty.
        if (address.startsWith(u'0'))
            address.remove(0, 1);
        names.sensors.push_back({address, split->name});
        if (i == 0 && split->units)
            names.units = *split->units;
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
    // The extra rows copy the measured row's address and name, differing only in icon and being
    // unchecked; highestKind 1 gives one row, 3 gives three.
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
        // An address ends at a space or the next '^': "^12^13 ^14" gives 12, 13 and 14; a bare "^"
        // gives an empty address.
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
    // completeBaseName drops only the last suffix: "a.b.vst" with ".nm" gives "a.b.nm" in the same
    // folder.
    return QDir(info.path()).filePath(info.completeBaseName() + extension.toString());
}

} // namespace vostrand::recorders
