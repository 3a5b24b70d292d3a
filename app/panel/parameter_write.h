#pragma once

#include "core/device_record.h"
#include "core/text_table.h"
#include "panel/parameter_values.h"
#include "panel/register_link.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::panel {

// One register to write: a channel's slot, or a device-wide slot (channel −1).
struct ParameterWriteItem
{
    int channel = 0;
    int slot = 0;
    quint16 address = 0;
    quint16 value = 0;
    QStringView token;

    bool isDevice() const { return channel < 0; }
};

struct ParameterWriteOutcome
{
    ParameterWriteItem item;
    bool written = false;            // answered without an exception
    std::optional<quint16> readBack; // the register read again, when verifying

    bool verified() const { return written && readBack == item.value; }
};

// What a profile write sends, in order, and what it leaves out.
struct ParameterWritePlan
{
    std::vector<ParameterWriteItem> items;
    // Slots holding no value (missing from the profile or never read): never written.
    std::vector<ParameterWriteItem> skipped;
    int channelCount = 0;

    // The whole page for the device's channels (a profile of more channels is cut to the
    // device's): registers the device lacks and slots whose condition fails are left out.
    static ParameterWritePlan profile(const ParameterPageTable& table,
                                      const core::DeviceRecord& device,
                                      const ParameterValues& values);
    // The slots of one cell of `channel`, values as given (`slot`, value).
    static ParameterWritePlan cell(const ParameterPageTable& table,
                                   const core::DeviceRecord& device, int channel,
                                   const std::vector<std::pair<int, int>>& slotValues);
};

struct ParameterWriteResult
{
    std::vector<ParameterWriteOutcome> outcomes;
    int exchanges = 0;
    bool portUnavailable = false;

    bool allWritten() const;
    bool allVerified() const;
};

// Writes a plan one register a job step, then, when asked, reads each written register
// back. The channel being written and its dots can be shown while it runs.
class ParameterWrite
{
public:
    ParameterWrite(core::DeviceRecord device, ParameterWritePlan plan, bool verify);

    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<ParameterWrite> self);

    bool step(comm::Bus& bus);
    const ParameterWriteResult& run(comm::Bus& bus);

    void abort() { m_abort.store(true); }
    bool finished() const { return m_finished.load(); }
    const ParameterWriteResult& result() const { return m_result; }
    // The channel being written (from 0, −1 for the device-wide registers) and how many of
    // its registers are done.
    int channel() const { return m_channel.load(); }
    int dots() const { return m_dots.load(); }

private:
    void finish();

    RegisterLink m_link;
    const ParameterWritePlan m_plan;
    const bool m_verify;
    ParameterWriteResult m_result;
    std::size_t m_next = 0;
    std::size_t m_nextCheck = 0;
    std::atomic<int> m_channel{0};
    std::atomic<int> m_dots{0};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_finished{false};
};

// The texts around a profile write.
class ParameterWriteReport
{
public:
    ParameterWriteReport(const ParameterPageTable& table, core::TextTable texts);

    // " token.n" for every register not written, "\r" after each channel; a failed
    // device-wide register of the regulation page first as " 208.all".
    QString tokens(const ParameterWriteResult& result, int channelCount) const;
    // "Успешная запись", or the heading and the tokens; the inputs' archive period failure
    // on its own line after them.
    QString message(const ParameterWriteResult& result, int channelCount) const;
    // "Запись профиля по каналу n в device" and a dot per register written.
    QString progress(int channel, int dots, const QString& deviceName) const;
    // The device box text, a blank line and the page's question.
    QString question(const QString& deviceText) const;

private:
    const ParameterPageTable& m_table;
    core::TextTable m_texts;
};

} // namespace vostrand::panel
