#pragma once

#include <cstddef>

#include <QString>
#include <QtGlobal>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace vostrand::comm {

// The few socket calls that differ between Winsock and BSD sockets, for the TCP transport
// and the data server: non-blocking sockets waited on with poll(), so that an exchange or a
// served connection is a handful of system calls and no event loop.
class PlainSocket
{
public:
#ifdef _WIN32
    using Native = SOCKET;
    static constexpr Native kNone = INVALID_SOCKET;
#else
    using Native = int;
    static constexpr Native kNone = -1;
#endif

    // Winsock needs starting once per process (it stays up until the process ends); BSD
    // sockets are always ready.
    static bool ready();

    // The error of the last failed call on this thread, and what it means.
    static int lastError();
    static QString errorText(int error);
    // Try again when the socket is ready.
    static bool wouldBlock(int error);
    // A non-blocking connect() that goes on in the background.
    static bool connectPending(int error);
    static bool interrupted(int error);
    static bool outOfDescriptors(int error);

    // A non-blocking, close-on-exec socket for `address`; kNone when that fails.
    static Native open(const addrinfo& address);
    static bool makeNonBlocking(Native socket);
    // A non-blocking connection from `listener`; kNone when none is waiting or it failed.
    static Native accept(Native listener, sockaddr_storage& peer);
    static void close(Native socket);

    static int poll(pollfd* fds, std::size_t count, int timeoutMs);
    // What went out or came in; below 0 on failure (see lastError()). A peer that has gone
    // is an error on sending, never a signal that ends the process.
    static qsizetype send(Native socket, const char* data, qsizetype size);
    static qsizetype receive(Native socket, char* data, qsizetype size);

    // The numeric address of a peer ("127.0.0.1", "::1"); empty when it has none.
    static QString addressText(const sockaddr_storage& address);
    // The port the socket is bound to; 0 when it cannot be had.
    static quint16 localPort(Native socket);
};

} // namespace vostrand::comm
