// Any text as a normalised block reply (as a device or a data server gave it), decoded for
// every channel with channel parameters from the input: the signal of every gauge kind, the
// setpoint and the output power. Each value is a finite float or NO_VALUE.
#include "comm/channel_value.h"
#include "core/no_value.h"
#include "fuzz_input.h"

#include <bit>
#include <cmath>

namespace {

using namespace vostrand;
using comm::ChannelValue;

// One past the 64 channels a device has, and one before the first.
constexpr int kFirstChannel = -1;
constexpr int kLastChannel = 64;

void checkReading(float value)
{
    FUZZ_CHECK(value == core::NO_VALUE || std::isfinite(value));
}

comm::ChannelParameters channelFrom(fuzzing::FuzzInput& in)
{
    comm::ChannelParameters channel;
    const std::uint8_t type = in.byte();
    channel.canType = type & 0x80 ? ChannelValue::kFloat16Type : type;
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b)
        bits = bits << 8 | in.byte();
    // The scale is a stored float: NaN, infinities and denormals too.
    channel.mas = static_cast<double>(std::bit_cast<float>(bits));
    channel.sluj = static_cast<std::int16_t>(in.word());
    channel.lumirex = static_cast<std::int8_t>(in.byte()) % 4;
    return channel;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzInput in(data, size);
    const comm::ChannelParameters channel = channelFrom(in);
    const QString reply = QString::fromLatin1(in.rest());

    for (int can = kFirstChannel; can <= kLastChannel; ++can) {
        checkReading(ChannelValue::signal(reply, can, channel));
        checkReading(ChannelValue::setpoint(reply, can, channel));
        checkReading(ChannelValue::power(reply, can, channel.sluj));
        if (const auto single = ChannelValue::float32(reply, can))
            FUZZ_CHECK(std::isnormal(*single));
    }
    return 0;
}
