/*
 * Drives polling passes on a timer. On each tick, unless a pass is still pending, runPass is
 * handed to the injected scheduler. The pass either asks a data server or walks every device
 * through the PollExchanges interface. For Modbus devices it reads the signal, program-state,
 * setpoint and power registers into the device records; other devices get maker exchanges. Tick
 * times come from a schedule fed by a monotonic elapsed clock, and ticks that fall due while busy
 * or during an overrun are counted as skipped, never made up. After stop(), a pass already
 * scheduled emits passEnded with ran false.
 */
#include "acquisition/poller.h"

#include "acquisition/poll_exchanges.h"
#include "comm/channel_value.h"
#include "comm/maker_protocol.h"

#include <algorithm>
#include <memory>

#include <QElapsedTimer>
#include <QPointer>

namespace vostrand::acquisition {

using core::DeviceRecord;
using core::ExchangeStatus;
using core::RegisterMap;
using core::SensorRecord;
using core::StatusKind;

namespace {

constexpr int kStatusBlockSize = 7;
constexpr int kMillisecondsPerSecond = 1000;

// A vacuum gauge keeps each channel's signal in a register pair (mantissa and exponent, or a
// float); its setpoints and powers, like every other device's, take one register a channel.
int signalBlockCount(const DeviceRecord& device)
{
    // For example, 4 channels stored as mantissa-exponent or float give 8 registers; any other
    // format gives 4.
    const bool pairs = device.Lumirex == comm::ChannelValue::kMantissaExponent ||
                       device.Lumirex == comm::ChannelValue::kFloat32;
    return pairs ? 2 * device.Canals : device.Canals;
}

// After these a device is not asked anything else in the pass.
bool endsDevice(ExchangeStatus status)
{
    return status == ExchangeStatus::NoReply || status == ExchangeStatus::Exception;
}

Poller::ElapsedClock steadyClock()
{
    // Held by shared_ptr so every copy of the returned function reads the same started timer; it
    // yields milliseconds since this call.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] {
        return timer->elapsed();
    };
}

} // namespace

Poller::Poller(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_station(dependencies.station)
    , m_exchanges(dependencies.exchanges)
    , m_texts(std::move(dependencies.texts))
    , m_clock(std::move(dependencies.clock))
    , m_scheduler(std::move(dependencies.scheduler))
    , m_elapsed(dependencies.elapsed ? std::move(dependencies.elapsed) : steadyClock())
    , m_timer(this)
{
    // One shot per tick, armed for the next tick due: a late tick never shifts the schedule.
    m_timer.setSingleShot(true);
    // PreciseTimer keeps millisecond accuracy, so ticks land close to the schedule's due times.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Poller::tick);
}

// ---- start and stop -------------------------------------------------------------------------

void Poller::start()
{
    const QDateTime startTime = now();
    // Every device is reset here, math and inactive ones included; FailCount is cleared only here
    // and in countFailure.
    for (int i = 0; i < m_station.devices().Devcount(); ++i) {
        m_station.devices().edit(i, [&startTime](DeviceRecord& device) {
            device.FailCount = 0;
            device.PollTime = startTime;
            device.TReply.clear();
            device.SpReply.clear();
            device.PwReply.clear();
        });
    }
    m_exchanges.resetPortFlags();
    m_busy = false;
    m_skippedTicks = 0;
    m_running = true;
    // For example, a 10 s polling period gives 10000 ms.
    const int periodMs = m_station.settings().pollingPeriodS() * kMillisecondsPerSecond;
    m_schedule.start(m_elapsed(), periodMs);
    // Only in timer-driven mode is m_timer armed; otherwise it never fires tick().
    if (m_timerDriven) {
        m_armedPeriodMs = periodMs;
        armTimer();
    }
}

void Poller::stop()
{
    // m_busy is left as is: a pass already queued still runs runPass, which sees m_running false
    // and polls nothing.
    m_running = false;
    m_timer.stop();
}

void Poller::forgetReplies()
{
    // Unlike start(), this leaves FailCount untouched.
    const QDateTime stopTime = now();
    for (int i = 0; i < m_station.devices().Devcount(); ++i) {
        m_station.devices().edit(i, [&stopTime](DeviceRecord& device) {
            device.PollTime = stopTime;
            device.TReply.clear();
            device.SpReply.clear();
            device.PwReply.clear();
        });
    }
}

std::optional<qint64> Poller::msUntilNextTick() const
{
    // Empty when the timer is not armed, either after stop() or when not timer-driven.
    if (!m_timer.isActive())
        return std::nullopt;
    return m_timer.remainingTime();
}

// ---- the tick and the pass ------------------------------------------------------------------

void Poller::tick()
{
    if (!m_running)
        return;
    // unseen counts ticks that fell due since the last one handled. When busy, this tick is
    // skipped too: with unseen 2, 3 ticks are skipped.
    const qint64 unseen = m_schedule.tickArrived(m_elapsed());
    if (m_busy) {
        skipTicks(unseen + 1);
    } else {
        // Ticks that fell due while another job held the line are not made up either.
        if (unseen > 0)
            skipTicks(unseen);
        // Set before scheduling, so a tick that arrives before the pass runs counts as skipped.
        // The QPointer lets a pass queued after this poller is destroyed do nothing.
        m_busy = true;
        QPointer<Poller> self(this);
        m_scheduler([self] {
            if (self)
                self->runPass();
        });
    }
    if (m_timerDriven)
        armTimer();
}

void Poller::runPass()
{
    // A default outcome has ran false; passEnded still carries it when polling stopped first.
    PassOutcome outcome;
    if (m_running)
        outcome = pollOnce();
    m_busy = false;
    emit passEnded(outcome);
    if (!m_running)
        return;
    // The recording step may have taken its share of the period too.
    noteOverrun();
    if (m_timerDriven)
        armTimer();
}

PassOutcome Poller::pollOnce()
{
    // Any data source other than Devices goes to the server instead.
    if (m_station.settings().dataSource() != core::DataSource::Devices)
        return askServer();
    pollDevices();
    // The pass time, not the end time, becomes the record time.
    return {true, m_passTime, m_lastPassMs};
}

PassOutcome Poller::askServer()
{
    const QDateTime started = now();
    const StatusSink showStatus = [this](core::StatusKind kind, const QString& text) {
        Poller::showStatus(kind, text);
    };
    // Without a server source, or when it gives no time, the record time falls back to now() at
    // return.
    const auto serverTime =
        m_serverSource ? m_serverSource(m_station, showStatus) : std::optional<QDateTime>();
    m_lastPassMs = started.msecsTo(now());
    noteOverrun();
    return {true, serverTime.value_or(now()), m_lastPassMs};
}

void Poller::pollDevices()
{
    // Stamped once; every device polled in this pass gets the same PollTime.
    m_passTime = now();
    showStatus(core::StatusKind::LinkMessage, QString());
    m_exchanges.beginPass();
    // Looked up once a pass: the sensor table is long and every device asks it.
    const QSet<QString> active = activeAddresses();
    for (int i = 0; i < m_station.devices().Devcount(); ++i) {
        pollDevice(i, active);
        // Checked after each device, so a long pass reports skipped ticks as it goes.
        noteOverrun();
    }
    if (const auto summary = m_exchanges.endOfPass()) {
        showStatus(core::StatusKind::Activity, summary->errorText);
        // Panel 0 was cleared when the pass began: the failed ports are all it shows.
        showStatus(core::StatusKind::LinkMessage, summary->failedPorts);
    }
    m_lastPassMs = m_passTime.msecsTo(now());
}

QSet<QString> Poller::activeAddresses() const
{
    QSet<QString> addresses;
    for (const SensorRecord& sensor : m_station.sensors().records()) {
        if (sensor.Aktiv)
            addresses.insert(sensor.Adr);
    }
    return addresses;
}

void Poller::pollDevice(int index, const QSet<QString>& active)
{
    core::DeviceTable& devices = m_station.devices();
    // Math devices and devices with no active sensor are skipped whole and keep their earlier
    // replies and Err.
    if (devices.at(index).isMathDevice() || !active.contains(devices.at(index).NetAdress))
        return;
    // Cleared before any exchange, so a device that fails early is left with empty replies and a
    // fresh Err.
    devices.edit(index, [this](DeviceRecord& device) {
        device.PollTime = m_passTime;
        device.Err = 0;
        device.TReply.clear();
        device.SpReply.clear();
        device.PwReply.clear();
    });
    const DeviceRecord& device = devices.at(index);
    // Devices on RJ45 skip port selection. A serial port failure sets Err and ends the device
    // without counting a failure.
    if (!device.YesRJ45) {
        const comm::SerialEndpoint endpoint{device.Port, device.BaudRate.toInt()};
        if (!m_exchanges.portSelected(endpoint) && !m_exchanges.selectPort(endpoint)) {
            const ExchangeStatus status =
                device.isModbus() ? ExchangeStatus::Exception : ExchangeStatus::PortUnavailable;
            devices.edit(index, [status](DeviceRecord& d) { d.Err = core::toCode(status); });
            return;
        }
    }
    if (device.isModbus())
        pollModbus(index);
    else
        pollMaker(index);
}

void Poller::pollModbus(int index)
{
    core::DeviceTable& devices = m_station.devices();
    const core::Settings& settings = m_station.settings();
    const int count = devices.at(index).Canals;
    const auto& registers = devices.at(index).registers;

    const comm::BlockReply signal = m_exchanges.readBlock(
        index, signalBlockCount(devices.at(index)), registers.at(RegisterMap::MT0000));
    devices.edit(index, [&signal](DeviceRecord& d) { d.TReply = signal.reply; });
    m_exchanges.pauseAfterReply();
    // Only the signal read feeds the failure count.
    countFailure(index, signal.status);

    // last is the signal status, unless program state is read; then it is the status of the last
    // status-word block, and that decides Err and whether the device ends here.
    ExchangeStatus last = signal.status;
    if (settings.readProgramState())
        pollProgramState(index, last);
    devices.edit(index, [last](DeviceRecord& d) { d.Err = core::toCode(last); });
    if (endsDevice(last))
        return;

    // Each block only when every exchange before it in this pass succeeded.
    const auto readNext = [&](RegisterMap::Entry entry, QString DeviceRecord::*reply) {
        // Err holds the previous exchange's status, so a failed setpoint read also suppresses the
        // power read.
        if (devices.at(index).Err != 0)
            return;
        const comm::BlockReply block =
            m_exchanges.readBlock(index, count, devices.at(index).registers.at(entry));
        m_exchanges.pauseAfterReply();
        devices.edit(index, [&block, reply](DeviceRecord& d) {
            d.*reply = block.reply;
            d.Err = core::toCode(block.status);
        });
    };
    if (settings.readSetpoint())
        readNext(RegisterMap::MSp0030, &DeviceRecord::SpReply);
    if (settings.readPower())
        readNext(RegisterMap::MPw0060, &DeviceRecord::PwReply);
}

void Poller::pollProgramState(int index, ExchangeStatus& last)
{
    core::DeviceTable& devices = m_station.devices();
    devices.edit(index, [](DeviceRecord& d) {
        // Filled before the register check, so a device without those registers shows every run
        // state and status word as not read.
        d.RunState.fill(DeviceRecord::kNotRead);
        for (auto& words : d.StatusWords)
            words.fill(DeviceRecord::kNotRead);
    });
    const DeviceRecord& device = devices.at(index);
    if (!device.registers.has(RegisterMap::MRun0180) ||
        !device.registers.has(RegisterMap::MStatus0221))
        return;
    const int runBase = device.registers.at(RegisterMap::MRun0180);
    const int statusBase = device.registers.at(RegisterMap::MStatus0221);
    const QString netAdress = device.NetAdress;
    // Capped at kMaxChannels so indexing RunState and StatusWords stays in range.
    const int channels = std::min<int>(device.Canals, static_cast<int>(DeviceRecord::kMaxChannels));
    for (int c = 0; c < channels; ++c) {
        const comm::RegisterReply run = m_exchanges.readRegister(netAdress, c, runBase);
        const comm::BlockReply words = m_exchanges.readRegisters(
            netAdress, core::channelRegister(statusBase, c), kStatusBlockSize);
        last = words.status;
        const auto channel = static_cast<std::size_t>(c);
        const std::vector<quint16> values = words.registers();
        devices.edit(index, [&](DeviceRecord& d) {
            // Without a run value the entry stays kNotRead; status words past those returned are
            // also kNotRead. StatusWords is indexed by word, then channel.
            if (run.value)
                d.RunState[channel] = static_cast<qint16>(*run.value);
            for (std::size_t w = 0; w < std::size_t(kStatusBlockSize); ++w) {
                d.StatusWords[w][channel] =
                    w < values.size() ? static_cast<qint16>(values[w]) : DeviceRecord::kNotRead;
            }
        });
    }
}

void Poller::pollMaker(int index)
{
    core::DeviceTable& devices = m_station.devices();
    const DeviceRecord& device = devices.at(index);
    const QString netAdress = device.NetAdress;
    comm::MakerReply signal;
    // Over RJ45 no current-values exchange is made; the default-constructed reply and its status
    // are stored.
    if (!device.YesRJ45)
        signal =
            m_exchanges.maker(netAdress, QLatin1Char(comm::MakerProtocol::kCurrentValues), false);
    devices.edit(index, [&signal](DeviceRecord& d) {
        d.TReply = signal.reply;
        d.Err = core::toCode(signal.status);
    });
    if (endsDevice(signal.status))
        return;
    comm::MakerReply setpoint;
    if (m_station.settings().readSetpoint())
        setpoint =
            m_exchanges.maker(netAdress, QLatin1Char(comm::MakerProtocol::kSetpoints), false);
    // Assigned even when no setpoint was asked, taking the default reply; setpoint failures change
    // neither Err nor FailCount.
    devices.edit(index, [&setpoint](DeviceRecord& d) { d.SpReply = setpoint.reply; });
}

void Poller::countFailure(int index, ExchangeStatus status)
{
    core::DeviceTable& devices = m_station.devices();
    if (status == ExchangeStatus::Good) {
        devices.edit(index, [](DeviceRecord& d) { d.FailCount = 0; });
        return;
    }
    const int limit = m_station.settings().failedPollLimit();
    // A limit of 0 or less turns failure counting off.
    if (limit <= 0)
        return;
    const DeviceRecord& device = devices.at(index);
    showStatus(core::StatusKind::Activity, m_texts.text(u"Device") + QLatin1Char(' ') +
                                               device.Name + m_texts.text(u"PollUntilPause") +
                                               QString::number(limit - device.FailCount));
    devices.edit(index, [](DeviceRecord& d) { ++d.FailCount; });
    if (devices.at(index).FailCount < limit)
        return;
    core::SensorTable& sensors = m_station.sensors();
    for (const int s : sensors.sensorsOfDevice(devices.at(index).NetAdress))
        sensors.edit(s, [](SensorRecord& sensor) { sensor.Aktiv = false; });
    devices.edit(index, [](DeviceRecord& d) { d.FailCount = 0; });
}

// ---- overruns and status --------------------------------------------------------------------

void Poller::noteOverrun()
{
    // swallowed is the number of ticks that fell due without being seen before this point in time.
    if (const qint64 swallowed = m_schedule.swallowedUntil(m_elapsed()))
        skipTicks(swallowed);
}

void Poller::skipTicks(qint64 count)
{
    // The total accumulates until start() resets it.
    m_skippedTicks += count;
    showStatus(core::StatusKind::Activity, m_texts.text(u"PollOverload"));
}

void Poller::armTimer()
{
    m_timer.start(static_cast<int>(m_schedule.msUntilNextTick(m_elapsed())));
}

void Poller::showStatus(core::StatusKind kind, const QString& text)
{
    emit statusChanged(kind, text);
}

} // namespace vostrand::acquisition
