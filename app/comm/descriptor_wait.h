#pragma once

#include "comm/transport.h"

#include <chrono>

#include <QString>

namespace vostrand::comm {

// The blocking send and receive of the serial line on a POSIX system, straight on the port's
// non-blocking descriptor: a write, then poll() and read() until the reply is whole, as a
// plain client does. No user-space buffer in between, no wait for the line to be writable
// before the first write.
class DescriptorWait
{
public:
    // False when the bytes could not all be written within `timeout`; `error` says why.
    static bool sendAll(int descriptor, const QByteArray& bytes, std::chrono::milliseconds timeout,
                        QString& error);
    // Appends to `received` until `isComplete` holds, `timeout` passes, the receive buffer is
    // full or the line fails (then `error` says why).
    static void receive(int descriptor, Received& received, const ReplyComplete& isComplete,
                        std::chrono::milliseconds timeout, QString& error);
};

} // namespace vostrand::comm
