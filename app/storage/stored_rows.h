#pragma once

#include "storage/database_location.h"

#include <optional>
#include <vector>

#include <QString>

namespace vostrand::storage {

// One row of "DBVostrand": a sensor's values at its device's poll time. Times are day numbers
// since 1899-12-30 00:00 local time; values are 32767 when missing.
struct ValueRow
{
    double time = 0.0;
    int adress = 0; // decimal device address; 0 when the address does not read
    int canal = 0;  // channel from 1; 0 likewise
    float result = 0.0f;
    float setpoint = 0.0f;
    float power = 0.0f;

    bool operator==(const ValueRow&) const = default;
};

// One row of "DBNames": what a sensor is and its latest values.
struct NameRow
{
    double time = 0.0;
    bool opros = false; // the sensor is polled (`Aktiv`)
    bool start = false; // polling was running at the last update
    int adress = 0;
    int canal = 0;
    int myIndex = 0; // decimal address × 128 + `Can`
    float result = 0.0f;
    float setpoint = 0.0f;
    float power = 0.0f;
    QString edin;
    QString name;
    QString protocol;
    QString deviceName;
    int dopusk = 0;
    QString period;

    bool operator==(const NameRow&) const = default;
};

// The latest values of a sensor, written into its names row after each stored value row.
struct LatestValues
{
    int myIndex = 0;
    bool start = false;
    double time = 0.0;
    float result = 0.0f;
    float setpoint = 0.0f;
    float power = 0.0f;

    bool operator==(const LatestValues&) const = default;
};

// What happens to the names table besides the per-tick values.
enum class NamesWrite
{
    Update,       // every row by address and channel: what the sensor is now
    AddAndUpdate, // the rows of sensors not yet in the table are inserted, then Update
    Rebuild,      // every row deleted, one inserted per sensor
};

// Everything one tick (or one names step) writes, in one transaction.
struct StorageBatch
{
    DatabaseLocation target = DatabaseLocation::sqliteFile(QString());
    std::vector<ValueRow> values;
    std::vector<LatestValues> latest;
    std::optional<NamesWrite> namesWrite;
    std::vector<NameRow> names; // the rows of namesWrite

    bool isEmpty() const { return values.empty() && latest.empty() && !namesWrite; }
};

} // namespace vostrand::storage
