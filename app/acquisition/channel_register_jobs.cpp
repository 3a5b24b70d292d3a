/*
 * Builds a ChannelTarget from the tables and wraps single-register Modbus reads and writes in
 * one-step Long BusJobs. Each step clears the caller's shared result, selects the device's serial
 * port when it has one, runs the exchange with a ModbusExchanges bound to a table holding the
 * target device alone, and copies status, exception flag and value into that result.
 */
#include "acquisition/channel_register_jobs.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/modbus_exchanges.h"

namespace vostrand::acquisition {

namespace {

bool portReady(comm::Bus& bus, const ChannelTarget& target, ChannelRegisterResult& result)
{
    // A TCP target has no serial endpoint and is always ready; otherwise the port must be
    // selectable.
    if (!target.serial || bus.usePort(*target.serial))
        return true;
    // A port that cannot be selected counts as no reply, and the step returns false to its job.
    result.portUnavailable = true;
    result.status = core::ExchangeStatus::NoReply;
    return false;
}

} // namespace

std::optional<ChannelTarget> ChannelTarget::of(const core::DeviceTable& devices,
                                               const core::SensorTable& sensors, int sensorIndex)
{
    if (!sensors.isValidIndex(sensorIndex))
        return std::nullopt;
    const core::SensorRecord& sensor = sensors.at(sensorIndex);
    const auto owner = sensors.ownerOf(sensorIndex, devices);
    // Formula channels, sensors without a channel and sensors whose owner cannot be found have
    // nothing to exchange with.
    if (sensor.isFormula() || !sensor.Can || !owner)
        return std::nullopt;
    const core::DeviceRecord& device = devices.at(*owner);
    // A math device has no link to reach.
    if (device.isMathDevice())
        return std::nullopt;
    ChannelTarget target;
    target.sensorIndex = sensorIndex;
    target.channel = *sensor.Can;
    target.mas = sensor.Mas;
    target.netAdress = device.NetAdress;
    target.deviceName = device.Name;
    target.sensorName = sensor.Name;
    target.registers = device.registers;
    // Only a device not on RJ45 gets a serial endpoint; a baud text that is not a number gives 0.
    if (!device.YesRJ45)
        target.serial = comm::SerialEndpoint{device.Port, device.BaudRate.toInt()};
    // A one-device copy, so the exchange cannot route by any other record.
    target.devices = core::DeviceTable::of(device);
    return target;
}

std::shared_ptr<comm::BusJob>
ChannelRegisterJobs::read(ChannelTarget target, quint16 base,
                          std::shared_ptr<ChannelRegisterResult> result)
{
    auto job = std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long,
                                              QStringLiteral("channel register read"));
    // The target is moved into the step and the result is shared with the caller, who reads it
    // once the job has finished.
    job->addStep([target = std::move(target), base, result](comm::Bus& bus) {
        *result = ChannelRegisterResult{};
        // Exchanges run only after the port is ready.
        if (!portReady(bus, target, *result))
            return false;
        comm::ModbusExchanges exchanges(bus, target.devices);
        const comm::RegisterReply reply =
            exchanges.ReadRegister(target.netAdress, target.channel, base);
        result->status = reply.status;
        // The exception flag is set only for an exception reply.
        result->exception = reply.status == core::ExchangeStatus::Exception;
        // A value is stored only on a good reply, so good() needs both.
        if (reply.status == core::ExchangeStatus::Good)
            result->value = reply.value;
        return true;
    });
    return job;
}

std::shared_ptr<comm::BusJob>
ChannelRegisterJobs::write(ChannelTarget target, quint16 base, quint16 value,
                           std::shared_ptr<ChannelRegisterResult> result)
{
    auto job = std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long,
                                              QStringLiteral("channel register write"));
    job->addStep([target = std::move(target), base, value, result](comm::Bus& bus) {
        *result = ChannelRegisterResult{};
        if (!portReady(bus, target, *result))
            return false;
        comm::ModbusExchanges exchanges(bus, target.devices);
        const comm::WriteReply reply =
            exchanges.WriteRegister(target.netAdress, target.channel, base, value);
        result->status = reply.status;
        result->exception = reply.exception;
        // The stored value is the one the device echoed, and only when the write went through with
        // a good status.
        if (reply.written && reply.status == core::ExchangeStatus::Good)
            result->value = reply.echoed;
        return true;
    });
    return job;
}

} // namespace vostrand::acquisition
