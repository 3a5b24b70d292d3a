#include "comm/tcp_transport.h"

#include "comm/plain_socket.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include <QDeadlineTimer>

#ifndef _WIN32
#include <netinet/tcp.h>
#endif

namespace vostrand::comm {

namespace {

using NativeSocket = PlainSocket::Native;
constexpr NativeSocket kNoSocket = PlainSocket::kNone;
constexpr TcpTransport::Handle kClosed = static_cast<TcpTransport::Handle>(kNoSocket);

NativeSocket native(TcpTransport::Handle handle)
{
    return static_cast<NativeSocket>(handle);
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX));
}

// Waits until the socket is ready for `events` (or failed, which the next call reports);
// false when the deadline passes first.
bool waitFor(NativeSocket s, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd fd{};
        fd.fd = s;
        fd.events = events;
        const int ready = PlainSocket::poll(&fd, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || !PlainSocket::interrupted(PlainSocket::lastError()) ||
            deadline.hasExpired())
            return false;
    }
}

struct Connection
{
    NativeSocket socket = kNoSocket;
    QString error;
};

Connection connectTo(const addrinfo& address, const QDeadlineTimer& deadline)
{
    const NativeSocket s = PlainSocket::open(address);
    if (s == kNoSocket)
        return {kNoSocket, PlainSocket::errorText(PlainSocket::lastError())};
    // Requests are small and each waits for its reply: never hold one back.
    const int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);

    int error = 0;
    if (::connect(s, address.ai_addr, static_cast<socklen_t>(address.ai_addrlen)) != 0) {
        error = PlainSocket::lastError();
        if (PlainSocket::connectPending(error)) {
            error = 0;
            if (!waitFor(s, POLLOUT, deadline)) {
                PlainSocket::close(s);
                return {kNoSocket, QStringLiteral("connection timed out")};
            }
            socklen_t length = sizeof error;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
                0)
                error = PlainSocket::lastError();
        }
    }
    if (error != 0) {
        PlainSocket::close(s);
        return {kNoSocket, PlainSocket::errorText(error)};
    }
    return {s, {}};
}

} // namespace

TcpTransport::TcpTransport()
    : m_socket(kClosed)
{}

TcpTransport::~TcpTransport()
{
    close();
}

bool TcpTransport::open(const Endpoint& endpoint, std::chrono::milliseconds timeout)
{
    close();
    const auto* tcp = std::get_if<TcpEndpoint>(&endpoint);
    if (!tcp || tcp->host.isEmpty() || tcp->port == 0) {
        m_error = QStringLiteral("no TCP endpoint given");
        return false;
    }
    if (!PlainSocket::ready()) {
        m_error = QStringLiteral("sockets unavailable");
        return false;
    }
    return connectAny(*tcp, timeout);
}

bool TcpTransport::connectAny(const TcpEndpoint& endpoint, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // A literal address resolves at once; a name waits for the resolver, whatever the deadline.
    const int lookup = ::getaddrinfo(endpoint.host.toUtf8().constData(),
                                     QByteArray::number(endpoint.port).constData(), &hints, &found);
    if (lookup != 0 || !found) {
        m_error = QStringLiteral("host not found: ") + endpoint.host;
        return false;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    m_error = QStringLiteral("connection timed out");
    for (const addrinfo* address = found; address && !deadline.hasExpired();
         address = address->ai_next) {
        Connection connection = connectTo(*address, deadline);
        if (connection.socket != kNoSocket) {
            m_socket = static_cast<Handle>(connection.socket);
            m_error.clear();
            return true;
        }
        m_error = connection.error;
    }
    return false;
}

bool TcpTransport::isOpen() const
{
    return m_socket != kClosed;
}

void TcpTransport::close()
{
    if (!isOpen())
        return;
    PlainSocket::close(native(m_socket));
    m_socket = kClosed;
}

void TcpTransport::discardInput()
{
    if (!isOpen())
        return;
    std::array<char, kReceiveBufferSize> buffer{};
    while (PlainSocket::receive(native(m_socket), buffer.data(), qsizetype(buffer.size())) > 0) {
    }
}

bool TcpTransport::send(const QByteArray& bytes, std::chrono::milliseconds timeout)
{
    if (!isOpen())
        return false;
    const QDeadlineTimer deadline(timeout);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const qsizetype written =
            PlainSocket::send(native(m_socket), bytes.constData() + sent, bytes.size() - sent);
        if (written > 0) {
            sent += written;
            continue;
        }
        const int error = PlainSocket::lastError();
        if (written < 0 && !PlainSocket::wouldBlock(error) && !PlainSocket::interrupted(error)) {
            m_error = PlainSocket::errorText(error);
            return false;
        }
        if (!waitFor(native(m_socket), POLLOUT, deadline)) {
            m_error = QStringLiteral("send timed out");
            return false;
        }
    }
    return true;
}

Received TcpTransport::receive(const ReplyComplete& isComplete, std::chrono::milliseconds timeout)
{
    Received received;
    if (!isOpen())
        return received;
    const QDeadlineTimer deadline(timeout);
    std::array<char, kReceiveBufferSize> buffer{};
    for (;;) {
        if (isComplete(received.bytes)) {
            received.complete = true;
            return received;
        }
        const qsizetype room = kReceiveBufferSize - received.bytes.size();
        // A time-out, a full buffer or a failed link ends the wait; so does a closing peer,
        // whose last bytes were judged above.
        if (room <= 0 || !waitFor(native(m_socket), POLLIN, deadline))
            return received;
        const qsizetype got = PlainSocket::receive(native(m_socket), buffer.data(), room);
        if (got > 0) {
            received.bytes.append(buffer.data(), got);
            continue;
        }
        const int error = PlainSocket::lastError();
        if (got == 0 || (!PlainSocket::wouldBlock(error) && !PlainSocket::interrupted(error))) {
            if (got < 0)
                m_error = PlainSocket::errorText(error);
            return received;
        }
    }
}

} // namespace vostrand::comm
