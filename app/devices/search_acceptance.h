#pragma once

#include "core/device_table.h"
#include "core/text_codec.h"
#include "devices/device_search.h"
#include "devices/identification_result.h"
#include "devices/search_texts.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::core {
class Station;
}

namespace vostrand::devices {

// What taking the found devices into the tables did.
struct AcceptResult
{
    std::optional<QString> limitText; // status panel 0: a table ran full
    QString sensorCountText;          // status panel 1
    QStringList filesUsed;            // device parameter files applied
    std::vector<core::FileResult> unreadableFiles;
    int devicesAdded = 0;
    int devicesRefreshed = 0;
};

// Takes the devices a search found into the device and sensor tables (OK in the search
// dialog). The channel descriptors are read first, by a Bus job that changes nothing; then
// apply() changes the tables in one go on the thread that owns them, so that no polling pass
// sees them half changed: listed devices are refreshed (keeping `ltim`, `rtim`, `stim`,
// `ybase`, `Err` and their sensors' names), new ones appended, every device's parameter file
// applied. The caller saves the configuration afterwards.
class SearchAcceptance
{
public:
    SearchAcceptance(std::vector<FoundDevice> found, int serviceZone);

    // One step per channel of the found devices; each reads the channel's descriptor with
    // the device's framing on the search's serial line.
    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<SearchAcceptance> self);

    const std::vector<FoundDevice>& found() const { return m_found; }
    // The descriptor read for a found device's channel; null when the read failed (or has
    // not been made).
    std::optional<ChannelDescriptor> descriptor(std::size_t device, int channel) const;

    // On the thread of the tables. `dataFolder` holds the "Options" folder of the parameter
    // files; empty looks for none.
    AcceptResult apply(core::Station& station, const SearchTexts& texts) const;

private:
    void readDescriptor(comm::Bus& bus, std::size_t device, int channel);
    void applyDescriptor(core::SensorRecord& sensor, std::size_t device, int channel) const;
    bool refreshDevice(core::Station& station, std::size_t found, int deviceIndex,
                       const SearchTexts& texts, AcceptResult& result) const;
    bool appendDevice(core::Station& station, std::size_t found, const SearchTexts& texts,
                      AcceptResult& result) const;
    static void applyParameterFiles(core::Station& station, AcceptResult& result);

    const std::vector<FoundDevice> m_found;
    const int m_serviceZone;
    const core::DeviceTable m_unlisted;
    mutable std::mutex m_mutex;
    // Parallel to m_found: one per channel.
    std::vector<std::vector<std::optional<ChannelDescriptor>>> m_descriptors;
};

} // namespace vostrand::devices
