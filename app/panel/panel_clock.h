#pragma once

#include "core/device_record.h"
#include "core/regional_format.h"
#include "core/text_table.h"

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::panel {

// Devices with Modbus registers to ask: not the maker's protocol, not the virtual device.
// Nothing is sent to any other.
bool hasRegisters(const core::DeviceRecord& device);

// The computer's time; tests give a clock of their own.
using ComputerClock = std::function<QDateTime()>;
ComputerClock systemClock();

// One read of the device clock and the computer's time when its reply came.
struct ClockReading
{
    std::optional<QDateTime> device; // null: no reply, or fields that make no valid date
    QDateTime computer;

    bool valid() const { return device.has_value(); }
    // Computer time − device time, whole seconds rounded; 0 when not valid.
    qint64 behind() const;
};

// The two rules that decide whether a clock is set. The button leaves a clock within 2 s
// alone; the synchronisation on selecting a device sets any clock more than 1 s off, so a
// difference of exactly 2 s is "right" for the one and set by the other.
struct ClockRules
{
    static constexpr qint64 kManualTolerance = 2;    // the button: |d| ≤ 2 is right
    static constexpr qint64 kAutomaticTolerance = 1; // on selection: |d| ≤ 1 is right
    static constexpr qint64 kReadBackTolerance = 2;  // a clock set is right within this

    static bool manualIsRight(qint64 behind);
    static bool automaticIsRight(qint64 behind);
    static bool readBackIsRight(qint64 behind);
};

// How setting the clock to the computer's time ended.
enum class ClockSetEnd
{
    Set,            // written and read back within the tolerance
    WriteFailed,    // no reply, or the device refused the write
    ReadBackFailed, // written, but the clock could not be read again
    NotTaken,       // written, but the clock read back still differs
};

struct ClockSetResult
{
    ClockSetEnd end = ClockSetEnd::WriteFailed;
    ClockReading readBack; // valid after a write that was answered and read again
};

// The synchronisation on selecting a device: read, set when more than 1 s off, read back.
struct ClockSyncResult
{
    ClockReading reading;
    std::optional<ClockSetResult> set; // null when nothing was written

    bool synchronised() const;
};

// What the clock button shows after its read: a message, or a question whose Yes runs the
// set job.
struct ClockVerdict
{
    bool askToSet = false;
    QString text; // the message, or the question's text
};

// Bus jobs of the control panel's clock, one per user action. Each callback runs on the Bus
// thread when the job's last exchange is done; a window queues it to itself.
class PanelClockJobs
{
public:
    using ReadDone = std::function<void(const ClockReading&)>;
    using SetDone = std::function<void(const ClockSetResult&)>;
    using SyncDone = std::function<void(const ClockSyncResult&)>;

    // The button's first job: one read.
    static std::shared_ptr<comm::BusJob> read(core::DeviceRecord device, ComputerClock now,
                                              ReadDone done);
    // The button's second job, after Yes: the computer's time written, then read back.
    static std::shared_ptr<comm::BusJob> set(core::DeviceRecord device, ComputerClock now,
                                             SetDone done);
    // On selecting a device with the clock setting on.
    static std::shared_ptr<comm::BusJob> synchronise(core::DeviceRecord device, ComputerClock now,
                                                     SyncDone done);

    // Bus thread: the same exchanges run in place (the headless verb).
    static ClockReading readNow(comm::Bus& bus, const core::DeviceRecord& device,
                                const ComputerClock& now);
    static ClockSetResult setNow(comm::Bus& bus, const core::DeviceRecord& device,
                                 const ComputerClock& now);
    static ClockSyncResult synchroniseNow(comm::Bus& bus, const core::DeviceRecord& device,
                                          const ComputerClock& now);
};

// The clock's texts in the language given; times in the regional short date and long time.
class ClockTexts
{
public:
    ClockTexts(core::TextTable texts, core::RegionalFormat regional);

    QString buttonHint() const;       // "синхронизировать часы"
    QString questionCaption() const;  // "Внимание"
    QString noCorrectionHint() const; // the button's hint once the clock is right

    // After the button's read: the message to show, or the question to ask.
    ClockVerdict afterRead(const QString& deviceName, const ClockReading& reading) const;
    // After Yes: the outcome of the set job.
    QString afterSet(const ClockSetResult& result) const;
    // The status bar after the synchronisation on selection.
    QString afterSync(const ClockSyncResult& result) const;

    QString timeText(const QDateTime& time) const;

private:
    const core::TextTable m_texts;
    const core::RegionalFormat m_regional;
};

} // namespace vostrand::panel
