#include "comm/descriptor_wait.h"

// Windows has no such descriptors: its serial line goes through IoDeviceWait.
#ifdef Q_OS_UNIX

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <system_error>
#include <unistd.h>

#include <QDeadlineTimer>

namespace vostrand::comm {

namespace {

int remainingMs(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX));
}

QString errorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

bool retryLater(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// True once the descriptor is ready for `events` (or failed, which the next call reports);
// false when the deadline passes first.
bool waitFor(int descriptor, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd fd{descriptor, events, 0};
        const int ready = ::poll(&fd, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR || deadline.hasExpired())
            return false;
    }
}

} // namespace

bool DescriptorWait::sendAll(int descriptor, const QByteArray& bytes,
                             std::chrono::milliseconds timeout, QString& error)
{
    const QDeadlineTimer deadline(timeout);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.constData() + sent,
                                        static_cast<std::size_t>(bytes.size() - sent));
        if (written > 0) {
            sent += written;
            continue;
        }
        if (written < 0 && !retryLater(errno)) {
            error = errorText(errno);
            return false;
        }
        if (!waitFor(descriptor, POLLOUT, deadline)) {
            error = QStringLiteral("send timed out");
            return false;
        }
    }
    return true;
}

void DescriptorWait::receive(int descriptor, Received& received, const ReplyComplete& isComplete,
                             std::chrono::milliseconds timeout, QString& error)
{
    const QDeadlineTimer deadline(timeout);
    std::array<char, Transport::kReceiveBufferSize> buffer{};
    for (;;) {
        if (isComplete(received.bytes)) {
            received.complete = true;
            return;
        }
        const qsizetype room = Transport::kReceiveBufferSize - received.bytes.size();
        // The reply usually is not there yet right after the request: wait first, then read.
        if (room <= 0 || !waitFor(descriptor, POLLIN, deadline))
            return;
        const ssize_t got = ::read(descriptor, buffer.data(), static_cast<std::size_t>(room));
        if (got > 0) {
            received.bytes.append(buffer.data(), got);
            continue;
        }
        // A line gone (an unplugged converter, a closed pty) reads as end of file or EIO.
        if (got == 0 || !retryLater(errno)) {
            error = got == 0 ? QStringLiteral("the line was closed") : errorText(errno);
            return;
        }
    }
}

} // namespace vostrand::comm

#endif
