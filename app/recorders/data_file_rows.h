#pragma once

#include "recorders/recorder_row.h"

#include <optional>
#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vostrand::recorders {

// The sensor rows of a file view opened without a view companion: one group of rows per
// line of the names file, else per '^' group of the reference line. A group is a measured-value
// row (checked), and unchecked setpoint and power rows when the file holds such values.
class DataFileRows
{
public:
    struct Sensor
    {
        QString address;
        QString name;
    };

    // What a names file ⟨name⟩.nm says: one sensor per line, and the units of the first.
    struct Names
    {
        std::vector<Sensor> sensors;
        QString units;
    };

    // The names file's rules: one leading '+' or '-' goes; the address is the text before the
    // first '/' less one leading '0'; the name runs to the last '/' (or the end), so that a
    // name with '/' in it (a formula "(t1.1+t1.2)/2") stays whole; the units of the first line
    // follow the last '/'. A line without '/' is named ⟨line⟩ + ", " + `sensorWord` + " " + its
    // number from 1, at the address of the line before it.
    static Names readNames(const QStringList& lines, const QString& sensorWord);
    // One line "address/name/units" split by those rules; nullopt for a line without '/'.
    struct NamesLine
    {
        QString address;
        QString name;
        std::optional<QString> units;
    };
    static std::optional<NamesLine> splitNamesLine(const QString& line);
    static std::vector<RecorderRow> fromNames(const Names& names, int highestKind);
    // Rows named `sensorWord` + " " + address, one group per group of `line`.
    static std::vector<RecorderRow> fromReferenceLine(QByteArrayView line, int highestKind,
                                                      const QString& sensorWord);

    // A side file of a data file: the same path and name with `extension` (".ini", ".nm",
    // ".lab") in place of its own.
    static QString sidePath(const QString& dataFile, QStringView extension);

private:
    static void addGroup(std::vector<RecorderRow>& rows, const QString& address,
                         const QString& name, int highestKind);
};

} // namespace vostrand::recorders
