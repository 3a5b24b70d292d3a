/*
 * Implements PlainSocket's static calls twice, once over Winsock and once over BSD sockets, chosen
 * at compile time by _WIN32; localPort and addressText are shared by both. Sockets that the
 * platform cannot open or accept already non-blocking pass through nonBlockingOrNone, which closes
 * any socket it fails to switch and returns kNone, so a socket handed back is never left blocking.
 * Platform error codes come from lastError and are sorted by the small predicates, so callers test
 * wouldBlock or connectPending instead of raw Winsock or errno values. On Windows, ready starts
 * Winsock, which must happen before any other socket call.
 */
#include "comm/plain_socket.h"

#include <array>
#include <system_error>

#ifndef _WIN32
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vostrand::comm {

namespace {

// `socket` made non-blocking, or closed when that fails. Linux makes sockets non-blocking
// as it opens and accepts them and has no use for it.
[[maybe_unused]] PlainSocket::Native nonBlockingOrNone(PlainSocket::Native socket)
{
    // A kNone input passes straight through, so open and accept can hand their raw result here
    // without testing it first.
    if (socket != PlainSocket::kNone && !PlainSocket::makeNonBlocking(socket)) {
        PlainSocket::close(socket);
        return PlainSocket::kNone;
    }
    return socket;
}

} // namespace

#ifdef _WIN32

bool PlainSocket::ready()
{
    // The lambda runs once, on the first call, under C++ static initialisation; a failed start is
    // remembered and never retried.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

int PlainSocket::lastError()
{
    return WSAGetLastError();
}

QString PlainSocket::errorText(int error)
{
    // Winsock error codes are system error numbers, so system_category gives their text; the BSD
    // side uses generic_category for errno values.
    return QString::fromStdString(std::system_category().message(error));
}

bool PlainSocket::wouldBlock(int error)
{
    return error == WSAEWOULDBLOCK;
}

bool PlainSocket::connectPending(int error)
{
    // A Winsock connect still in progress reports WSAEWOULDBLOCK, where BSD sockets report
    // EINPROGRESS.
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}

bool PlainSocket::interrupted(int error)
{
    return error == WSAEINTR;
}

bool PlainSocket::outOfDescriptors(int error)
{
    return error == WSAEMFILE || error == WSAENOBUFS;
}

PlainSocket::Native PlainSocket::open(const addrinfo& address)
{
    return nonBlockingOrNone(::socket(address.ai_family, address.ai_socktype, address.ai_protocol));
}

bool PlainSocket::makeNonBlocking(Native socket)
{
    u_long nonBlocking = 1;
    // FIONBIO with a nonzero value turns non-blocking mode on.
    return ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

PlainSocket::Native PlainSocket::accept(Native listener, sockaddr_storage& peer)
{
    int length = sizeof(peer);
    return nonBlockingOrNone(::accept(listener, reinterpret_cast<sockaddr*>(&peer), &length));
}

void PlainSocket::close(Native socket)
{
    closesocket(socket);
}

int PlainSocket::poll(pollfd* fds, std::size_t count, int timeoutMs)
{
    // WSAPoll takes the same pollfd array and timeout as BSD poll.
    return WSAPoll(fds, static_cast<ULONG>(count), timeoutMs);
}

qsizetype PlainSocket::send(Native socket, const char* data, qsizetype size)
{
    return ::send(socket, data, static_cast<int>(size), 0);
}

qsizetype PlainSocket::receive(Native socket, char* data, qsizetype size)
{
    return ::recv(socket, data, static_cast<int>(size), 0);
}

#else

bool PlainSocket::ready()
{
    return true;
}

int PlainSocket::lastError()
{
    return errno;
}

QString PlainSocket::errorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

bool PlainSocket::wouldBlock(int error)
{
    // EAGAIN and EWOULDBLOCK may be one value or two depending on the platform, so both are
    // tested.
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool PlainSocket::connectPending(int error)
{
    return error == EINPROGRESS || wouldBlock(error);
}

bool PlainSocket::interrupted(int error)
{
    return error == EINTR;
}

bool PlainSocket::outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

PlainSocket::Native PlainSocket::open(const addrinfo& address)
{
#ifdef SOCK_NONBLOCK
    // SOCK_NONBLOCK and SOCK_CLOEXEC set both modes as the socket is created, leaving no gap in
    // which an exec could inherit it.
    return ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                    address.ai_protocol);
#else
    return nonBlockingOrNone(::socket(address.ai_family, address.ai_socktype, address.ai_protocol));
#endif
}

bool PlainSocket::makeNonBlocking(Native socket)
{
    // The status flags are read and O_NONBLOCK is ORed in so the other flags survive;
    // close-on-exec is a descriptor flag and needs F_SETFD separately.
    return ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK) == 0 &&
           ::fcntl(socket, F_SETFD, FD_CLOEXEC) == 0;
}

PlainSocket::Native PlainSocket::accept(Native listener, sockaddr_storage& peer)
{
    socklen_t length = sizeof(peer);
#ifdef __linux__
    // accept4 gives the accepted socket both modes in the same call.
    return ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length,
                     SOCK_NONBLOCK | SOCK_CLOEXEC);
#else
    return nonBlockingOrNone(::accept(listener, reinterpret_cast<sockaddr*>(&peer), &length));
#endif
}

void PlainSocket::close(Native socket)
{
    ::close(socket);
}

int PlainSocket::poll(pollfd* fds, std::size_t count, int timeoutMs)
{
    return ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
}

qsizetype PlainSocket::send(Native socket, const char* data, qsizetype size)
{
#ifdef MSG_NOSIGNAL
    // MSG_NOSIGNAL turns a send to a vanished peer into an EPIPE error instead of a SIGPIPE.
    constexpr int kFlags = MSG_NOSIGNAL;
#else
    constexpr int kFlags = 0;
#endif
    return ::send(socket, data, static_cast<std::size_t>(size), kFlags);
}

qsizetype PlainSocket::receive(Native socket, char* data, qsizetype size)
{
    return ::recv(socket, data, static_cast<std::size_t>(size), 0);
}

#endif

quint16 PlainSocket::localPort(Native socket)
{
    sockaddr_storage bound{};
#ifdef _WIN32
    int length = sizeof(bound);
#else
    socklen_t length = sizeof(bound);
#endif
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    // The port sits in different structures for IPv4 and IPv6, so the family picks one; ntohs
    // turns network byte order into host order, e.g. bytes 0x01 0xF6 become port 502.
    return ntohs(bound.ss_family == AF_INET6
                     ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                     : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
}

QString PlainSocket::addressText(const sockaddr_storage& address)
{
    // INET6_ADDRSTRLEN holds the longest IPv6 text with its terminator, so IPv4 text fits as well.
    std::array<char, INET6_ADDRSTRLEN> text{};
    const void* raw =
        address.ss_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    // Any family other than AF_INET6 is read as IPv4; inet_ntop fails on a family it does not
    // know, which gives the empty string.
    if (!::inet_ntop(address.ss_family, raw, text.data(), text.size()))
        return QString();
    return QString::fromLatin1(text.data());
}

} // namespace vostrand::comm
