// Any bytes as what an instrument on the maker's protocol sent back: the packet found between
// ">" and CR, or (as a data server passes it on) the whole text, read channel by channel.
// Every number read is finite, no channel past the reply's channel count has one, and the
// sensor value is that number or NO_VALUE.
#include "comm/channel_value.h"
#include "comm/maker_protocol.h"
#include "comm/serial_framing.h"
#include "core/no_value.h"
#include "core/text_codec.h"
#include "fuzz_input.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace vostrand;

// More than the 64 channels an instrument has, so that the count's bound is tried too.
constexpr int kChannelsTried = 70;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzInput in(data, size);
    const bool framed = in.flag();
    const QByteArray received = in.rest();
    QString reply;
    if (framed) {
        const auto packet = comm::SerialFraming::makerPacket(received);
        if (!packet)
            return 0;
        reply = *packet;
    } else {
        reply = core::TextCodec::decode(received);
    }

    const int channels = comm::MakerProtocol::channelCount(reply);
    FUZZ_CHECK(channels >= 1);
    for (int k = 0; k <= std::min(channels, kChannelsTried); ++k) {
        const auto value = comm::MakerProtocol::value(reply, k);
        FUZZ_CHECK(!value || (k >= 1 && k <= channels && std::isfinite(*value)));
        const float sensor = comm::ChannelValue::makerValue(reply, k - 1);
        FUZZ_CHECK(sensor == core::NO_VALUE ||
                   (value && static_cast<double>(sensor) == static_cast<double>(float(*value))));
    }
    return 0;
}
