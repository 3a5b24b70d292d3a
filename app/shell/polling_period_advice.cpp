/*
 * Grades the polling period and the reply wait into a colour level plus a language constant for
 * the hint, never a finished text. advisePollingPeriod counts the devices that will really be
 * polled and builds an estimated pass time from the reply wait and the optional reads. It then
 * compares that estimate with the period.
 */
#include "shell/polling_period_advice.h"

#include "core/device_table.h"
#include "core/sensor_table.h"
#include "core/settings.h"

#include <algorithm>
#include <cmath>

namespace vostrand::shell {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kProgramChannelS = 0.1;

int polledDeviceCount(const core::DeviceTable& devices, const core::SensorTable& sensors)
{
    // With no sensors at all, every device counts as polled, so an empty sensor table still gives
    // an estimate.
    if (sensors.SensCount() == 0)
        return devices.Devcount();
    int count = 0;
    for (const core::DeviceRecord& device : devices.records()) {
        const bool polled = std::any_of(
            sensors.records().begin(), sensors.records().end(),
            [&](const core::SensorRecord& s) { return s.Aktiv && s.Adr == device.NetAdress; });
        if (polled)
            ++count;
    }
    return count;
}

// The hints' language constants: attention, danger, a reply wait too long.
constexpr QStringView kHintKeys[] = {u"Atten", u"Atten2", u"ReplyWaitLong"};

FieldAdvice attention()
{
    return {AdviceLevel::Attention, kHintKeys[0].toString()};
}

FieldAdvice danger()
{
    return {AdviceLevel::Danger, kHintKeys[1].toString()};
}

} // namespace

PollingPeriodAdvice advisePollingPeriod(const core::DeviceTable& devices,
                                        const core::SensorTable& sensors,
                                        const core::Settings& settings)
{
    const int count = polledDeviceCount(devices, sensors);
    // For example, a 500 ms reply wait and 3 devices give 1.5, which rounds to 2 s. Setpoint and
    // power reads each double it, giving 8 s.
    qint64 estimate = std::llround(static_cast<double>(settings.replyTimeoutMs()) * count / 1000.0);
    if (settings.readSetpoint())
        estimate *= 2;
    if (settings.readPower())
        estimate *= 2;
    // The estimate is never below 1, so zero polled devices still compare as a 1-second pass.
    estimate = std::max<qint64>(estimate, 1);

    if (settings.readProgramState()) {
        int programChannels = 0;
        for (const core::DeviceRecord& device : devices.records()) {
            if (device.Regtype == core::DeviceRecord::kProgramRegulator)
                programChannels += std::max<int>(device.Canals, 0);
        }
        estimate = std::max<qint64>(
            std::llround(static_cast<double>(estimate) + kProgramChannelS * programChannels), 1);
    }

    // The period is at least 1 s by its range; guard anyway so a bad copy never divides by 0.
    const int period = std::max(settings.pollingPeriodS(), 1);
    PollingPeriodAdvice advice;
    advice.estimatedCycleS = static_cast<int>(std::min<qint64>(estimate, 1 << 30));
    advice.recordsPerDay = static_cast<int>(std::lround(kSecondsPerDay / period));
    // Danger when the period is below 1.5 estimates, attention when it is below 2. With E=8, a
    // period of 11 is red, 15 is yellow and 16 is white.
    if (1.5 * static_cast<double>(estimate) > period)
        advice.field = danger();
    else if (2.0 * static_cast<double>(estimate) > period)
        advice.field = attention();
    return advice;
}

FieldAdvice adviseReplyWait(int replyWaitMs)
{
    // A long wait is only an attention, with its own hint. 200 to 299 ms is attention, below 200
    // is danger, and 300 to 400 is fine.
    if (replyWaitMs > 400)
        return {AdviceLevel::Attention, kHintKeys[2].toString()};
    if (replyWaitMs < 200)
        return danger();
    if (replyWaitMs < 300)
        return attention();
    return {};
}

} // namespace vostrand::shell
