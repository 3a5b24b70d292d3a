/*
 * Fills a sensor's signal, setpoint and power for one pass from the raw replies its device gave,
 * decoding with the maker's rules or the Modbus rules depending on the device's protocol.
 */
#include "acquisition/reply_decoder.h"

#include "comm/channel_value.h"
#include "core/float_text.h"
#include "core/no_value.h"

namespace vostrand::acquisition {

void ReplyDecoder::decode(core::SensorRecord& sensor, const core::DeviceRecord* device)
{
    sensor.T = core::NO_VALUE;
    sensor.SP = core::NO_VALUE;
    sensor.Pw = core::NO_VALUE;
    // All three values stay the no-value marker when there is no device, when it is the math
    // device, or when the sensor has no channel number.
    if (!device || device->isMathDevice() || !sensor.Can)
        return;
    const int can = *sensor.Can;
    if (!device->isModbus()) {
        sensor.T = comm::ChannelValue::makerValue(device->TReply, can);
        sensor.SP = comm::ChannelValue::makerValue(device->SpReply, can);
        return;
    }
    // The scale means a decimal (0.1); widened as a float it would turn 2504 into 250.40001.
    const comm::ChannelParameters channel{sensor.CanType, core::FloatText::decimal(sensor.Mas),
                                          sensor.Sluj, device->Lumirex};
    sensor.T = comm::ChannelValue::signal(device->TReply, can, channel);
    sensor.SP = comm::ChannelValue::setpoint(device->SpReply, can, channel);
    sensor.Pw = comm::ChannelValue::power(device->PwReply, can, sensor.Sluj);
}

} // namespace vostrand::acquisition
