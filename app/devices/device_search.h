#pragma once

#include "comm/transport.h"
#include "core/device_record.h"
#include "core/device_table.h"
#include "core/text_table.h"
#include "devices/device_request.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QMetaType>
#include <QObject>
#include <QString>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::devices {

// Which line to search, and how.
struct SearchRequest
{
    comm::SerialEndpoint serial;
    core::LinkProtocol protocol = core::LinkProtocol::ModbusAscii; // ASCII or RTU
    core::TextTable texts{}; // of the status while searching and of a device without a model
};

// An instrument that answered, as the device table will hold it.
struct FoundDevice
{
    int address = 0;
    core::DeviceRecord record;
};

enum class SearchEnd
{
    Completed,       // every address was asked
    Stopped,         // "Закончить"
    DeviceLimit,     // more than 254 devices found
    ChannelLimit,    // more than 777 channels found
    PortUnavailable, // the port would not open: nothing was sent
};

// Asks every address 1..255 of one serial line for its channel count in the chosen framing
// (the identification mode), and for the model and configuration word of each that
// answers. A Bus job of a few steps per address, each one exchange at most, so that a stop
// takes effect within one exchange and due polling passes run in between. What it finds is
// told as it is found (queued to any thread's receivers) and kept until the next search.
class DeviceSearch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstAddress = 1;
    static constexpr int kLastAddress = 255;
    static constexpr int kDeviceLimit = 254;  // more ends the search
    static constexpr int kChannelLimit = 777; // more ends the search
    static constexpr int kNotADevice = 65;    // a channel count from here on is skipped

    explicit DeviceSearch(SearchRequest request);
    ~DeviceSearch() override;

    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<DeviceSearch> self);

    const SearchRequest& request() const { return m_request; }
    // Any thread: copies of what was found so far, in address order.
    std::vector<FoundDevice> found() const;
    int channelTotal() const;
    SearchEnd end() const;
    // Why the port would not open, as the system said it, after SearchEnd::PortUnavailable.
    QString portError() const;
    // "Закончить" ends a job with its abort(); the job tells it by its outcome.
    void setStopped();

    // The entry for a device at `address`: a new device's record filled with what it said.
    static core::DeviceRecord foundRecord(const SearchRequest& request, int address, int channels,
                                          const QString& model,
                                          std::optional<quint16> configurationWord);

signals:
    // Bus thread, one per address asked.
    void addressProbed(int address, bool answered);
    void deviceFound(const vostrand::devices::FoundDevice& device);
    // An answer that is no device: 65 channels or more, or the math device's address 255.
    void deviceSkipped(int address, int reportedChannels);

private:
    // The answer of the address being asked, carried from step to step on the Bus thread.
    struct Pending
    {
        int address = 0;
        int channels = 0;
        QString model;
        std::optional<quint16> configurationWord;
    };

    bool start(comm::Bus& bus);
    bool portReady(comm::Bus& bus);
    bool probe(comm::Bus& bus, int address);
    void readModel(comm::Bus& bus);
    void readDescriptorSupport(comm::Bus& bus);
    void readConfiguration(comm::Bus& bus);
    bool limitReached();
    void finishEnd(SearchEnd end);
    void portFailed(const QString& reason);

    const SearchRequest m_request;
    // Always empty: the probed addresses go by the identification mode, never by a record.
    const core::DeviceTable m_unlisted;
    std::optional<Pending> m_pending;

    mutable std::mutex m_mutex;
    std::vector<FoundDevice> m_found;
    int m_channels = 0;
    SearchEnd m_end = SearchEnd::Completed;
    QString m_portError;
};

} // namespace vostrand::devices

Q_DECLARE_METATYPE(vostrand::devices::FoundDevice)
