/*
 * Reads and writes a parameter page's profile as an INI document, driven entirely by the page's
 * table. The header section's can_count sets how many channel sections exist, each named by its
 * channel number, while each device-wide slot lives in its own section. Reading and writing both
 * walk the channel keys in keyOrder, so a file written here is read back slot for slot, and a slot
 * without a key is skipped on both sides.
 */
#include "panel/parameter_profile.h"

#include <algorithm>

namespace vostrand::panel {

namespace {

const QString kCount = QStringLiteral("can_count");

// A missing key and text that is not a decimal integer after trimming both give the slot's missing
// value, so one bad entry does not stop the rest of the profile from loading.
int valueOf(const core::IniDocument& document, QStringView section, const ParameterSlot& slot)
{
    const std::optional<QString> text = document.value(section, slot.key);
    if (!text)
        return slot.missing;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : slot.missing;
}

QString sectionOf(int channel)
{
    return QString::number(channel);
}

} // namespace

std::vector<int> ParameterProfile::keyOrder(const ParameterPageTable& table)
{
    std::vector<int> order;
    for (std::size_t index = 0; index < table.channelSlots.size(); ++index) {
        const auto slot = static_cast<int>(index);
        // Keyed slots left out of writeOrder come first, in table order; for example, keys on
        // slots 0, 1 and 3 with writeOrder {3, 1} give {0, 3, 1}, and slot 2 is dropped because it
        // has no key.
        const bool written = std::find(table.writeOrder.begin(), table.writeOrder.end(), slot) !=
                             table.writeOrder.end();
        if (!table.channelSlots[index].key.isEmpty() && !written)
            order.push_back(slot);
    }
    for (const int slot : table.writeOrder) {
        if (!table.channelSlots[static_cast<std::size_t>(slot)].key.isEmpty())
            order.push_back(slot);
    }
    return order;
}

std::optional<ParameterValues> ParameterProfile::read(const core::IniDocument& document,
                                                      const ParameterPageTable& table)
{
    const std::optional<QString> countText = document.value(table.section, kCount);
    // Text that is not a number converts to 0, so it is refused the same way a missing count is.
    const int count = countText ? countText->trimmed().toInt() : 0;
    if (count <= 0)
        return std::nullopt;
    // Starting from unknown values leaves unkeyed slots as ParameterValues::unknown set them; a
    // can_count of 100 loads only 64 channels.
    ParameterValues values = ParameterValues::unknown(table, std::min(count, kMaxChannels));
    for (std::size_t index = 0; index < table.deviceSlots.size(); ++index) {
        const ParameterSlot& slot = table.deviceSlots[index];
        if (!slot.key.isEmpty())
            values.device[index] = valueOf(document, slot.section, slot);
    }
    for (int channel = 0; channel < values.channelCount(); ++channel) {
        for (const int slot : keyOrder(table))
            values.set(channel, slot,
                       valueOf(document, sectionOf(channel),
                               table.channelSlots[static_cast<std::size_t>(slot)]));
    }
    return values;
}

core::IniDocument ParameterProfile::write(const ParameterPageTable& table,
                                          const ParameterValues& values)
{
    core::IniDocument document;
    document.set(table.section.toString(), kCount, QString::number(values.channelCount()));
    for (std::size_t index = 0; index < table.deviceSlots.size(); ++index) {
        const ParameterSlot& slot = table.deviceSlots[index];
        if (!slot.key.isEmpty())
            document.set(slot.section.toString(), slot.key.toString(),
                         QString::number(values.device[index]));
    }
    for (int channel = 0; channel < values.channelCount(); ++channel) {
        for (const int slot : keyOrder(table))
            document.set(sectionOf(channel),
                         table.channelSlots[static_cast<std::size_t>(slot)].key.toString(),
                         QString::number(values.at(channel, slot)));
    }
    return document;
}

QString ParameterProfile::proposedName(const ParameterPageTable& table, const QString& deviceName)
{
    return table.namePrefix.toString() + deviceName + QStringLiteral(".ini");
}

} // namespace vostrand::panel
