/*
 * Every path that stores a record (of, append and replace) cuts its texts first, so stored records
 * stay within their stored lengths.
 */
#include "core/device_table.h"

namespace vostrand::core {

DeviceTable DeviceTable::of(DeviceRecord record)
{
    DeviceTable table;
    record.boundTexts();
    table.m_records.push_back(std::move(record));
    return table;
}

bool DeviceTable::append(DeviceRecord record)
{
    if (isFull())
        return false;
    record.boundTexts();
    m_records.push_back(std::move(record));
    return true;
}

void DeviceTable::replace(int index, DeviceRecord record)
{
    record.boundTexts();
    // at() throws std::out_of_range for a bad index, whereas removeAt() ignores one.
    m_records.at(static_cast<std::size_t>(index)) = std::move(record);
}

void DeviceTable::removeAt(int index)
{
    if (!isValidIndex(index))
        return;
    // Later records move down one place, so each of their indices drops by one.
    m_records.erase(m_records.begin() + index);
}

// The comparison is exact: 0a does not find 0A.
std::optional<int> DeviceTable::FindDeviceByAddress(QStringView netAdress) const
{
    for (int i = 0; i < Devcount(); ++i) {
        if (m_records[static_cast<std::size_t>(i)].NetAdress == netAdress)
            return i;
    }
    return std::nullopt;
}

} // namespace vostrand::core
