// A reply's registers as the sensor's values.
#include "acquisition/reply_decoder.h"
#include "comm/modbus_codec.h"

#include <gtest/gtest.h>

namespace vostrand::acquisition {
namespace {

// The scale is a decimal: register 2504 at scale 0.1 is 250.4 (as a float), never the
// 250.40001 that multiplying by the float 0.1 gives, so the database and the files get 250.4.
TEST(ReplyDecoder, aDecimalScaleGivesTheDecimalValue)
{
    core::DeviceRecord device;
    device.Modbus = 2;
    const QString pairs = QStringLiteral("010302") + comm::ModbusCodec::hex16(2504);
    device.TReply = pairs + comm::ModbusCodec::hex8(*comm::ModbusCodec::lrc(u':' + pairs));
    core::SensorRecord sensor;
    sensor.Can = 0;
    sensor.CanType = 1;
    sensor.Mas = 0.1f;
    sensor.Sluj = 32000;
    ReplyDecoder::decode(sensor, &device);
    EXPECT_EQ(sensor.T, 250.4f);
}

} // namespace
} // namespace vostrand::acquisition
