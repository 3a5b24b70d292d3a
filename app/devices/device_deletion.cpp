/*
 * Builds the delete-devices list from the device table and deletes the devices the user marked in
 * it. rows() gives one row per record. deleteMarked() receives each marked index together with the
 * address it had when the list was made, and keeps only the pairs that still match before handing
 * the indexes to DeviceTableEdits.
 */
#include "devices/device_deletion.h"

#include "core/device_table.h"
#include "core/station.h"

namespace vostrand::devices {

std::vector<DeletionRow> DeviceDeletion::rows(const core::DeviceTable& devices,
                                              const QString& focusedAdr)
{
    std::vector<DeletionRow> rows;
    for (const core::DeviceRecord& device : devices.records()) {
        bool ok = false;
        // NetAdress is hex text, shown in decimal when it parses: "1A" with 8 channels gives "26 -
        // 8". Text that does not parse is shown as it stands.
        const int address = device.NetAdress.toInt(&ok, 16);
        DeletionRow row;
        row.caption = device.Name;
        row.column = (ok ? QString::number(address) : device.NetAdress) + QStringLiteral(" - ") +
                     QString::number(device.Canals);
        // An empty focus address checks nothing, even for a device whose NetAdress is also empty.
        row.checked = !focusedAdr.isEmpty() && device.NetAdress == focusedAdr;
        rows.push_back(std::move(row));
    }
    return rows;
}

DeleteResult DeviceDeletion::deleteMarked(core::Station& station,
                                          const std::vector<MarkedDevice>& marked,
                                          const core::TextTable& texts)
{
    std::vector<int> indexes;
    const core::DeviceTable& devices = station.devices();
    for (const MarkedDevice& device : marked) {
        // Both the index and the address must still agree, so an index that now points at another
        // device is skipped.
        if (devices.isValidIndex(device.index) &&
            devices.at(device.index).NetAdress == device.netAdress)
            indexes.push_back(device.index);
    }
    // With nothing left to delete, the tables stay untouched and the result only reports the
    // current sensor count and whether the math device is still listed.
    if (indexes.empty()) {
        DeleteResult unchanged;
        unchanged.sensorCount = station.sensors().SensCount();
        unchanged.mathDeviceRemains = devices.FindDeviceByAddress(core::kMathNetAdress).has_value();
        return unchanged;
    }
    return DeviceTableEdits::deleteDevices(station, indexes, texts);
}

} // namespace vostrand::devices
