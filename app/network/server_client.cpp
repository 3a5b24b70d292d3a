/*
 * Carries out one blocking request of the line protocol. The host and port are checked, a
 * TcpTransport connects, and the request goes out in the program's codec with CR LF. Chunks are
 * then gathered until the first line end, the deadline, a close or the size bound. replyFields()
 * cuts such a line at each field end.
 */
#include "network/server_client.h"

#include "comm/tcp_transport.h"
#include "core/text_codec.h"

#include <algorithm>

#include <QDeadlineTimer>

namespace vostrand::network {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kMinimumReplyWait{3000};

quint16 portOf(const QString& text)
{
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    // " 8080 " gives 8080; "0", "70000" or a non-number give 0, which request() refuses.
    return ok && port > 0 && port <= 0xFFFF ? static_cast<quint16>(port) : 0;
}

} // namespace

ServerClient::Timing ServerClient::Timing::fromConnectWait(milliseconds connectWait)
{
    // For example, a 500 ms connect wait gives a 3000 ms reply wait, and 2000 ms gives 6000.
    return {connectWait, std::max(3 * connectWait, kMinimumReplyWait)};
}

ServerClient::ServerClient(QString host, const QString& port, Timing timing)
    : m_host(std::move(host).trimmed())
    , m_port(portOf(port))
    , m_timing(timing)
{}

ServerReply ServerClient::request(const QString& line) const
{
    ServerReply reply;
    if (m_host.isEmpty() || m_port == 0) {
        reply.error = QStringLiteral("no server address");
        return reply;
    }
    comm::TcpTransport link;
    if (!link.open(comm::TcpEndpoint{m_host, m_port}, m_timing.connectWait)) {
        reply.error = link.errorText();
        return reply;
    }
    reply.connected = true;
    // The deadline starts before sending, so sending and reading share one reply budget.
    const QDeadlineTimer deadline(m_timing.replyWait);
    if (!link.send(core::TextCodec::encode(line) + "\r\n", m_timing.replyWait)) {
        reply.error = link.errorText();
        return reply;
    }
    QByteArray received;
    const auto someBytes = [](const QByteArray& bytes) {
        return !bytes.isEmpty();
    };
    for (;;) {
        // Clamped so that an expired deadline asks for a zero wait rather than a negative one.
        const milliseconds left(std::max<qint64>(deadline.remainingTime(), 0));
        const comm::Received chunk = link.receive(someBytes, left);
        // Nothing at all: the wait ran out, the server closed or the link failed.
        if (chunk.bytes.isEmpty()) {
            reply.error = deadline.hasExpired() ? QStringLiteral("no reply in time")
                                                : QStringLiteral("closed without a reply");
            break;
        }
        // Only the new bytes need searching, since the earlier ones held no line end; any bytes
        // after the line end are dropped.
        const qsizetype searchFrom = received.size();
        received.append(chunk.bytes);
        const qsizetype end = received.indexOf('\n', searchFrom);
        if (end >= 0) {
            QByteArray bytes = received.left(end);
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            reply.complete = true;
            reply.line = core::TextCodec::decode(bytes);
            break;
        }
        if (received.size() > kMaxLineBytes) {
            reply.error = QStringLiteral("reply line too long");
            break;
        }
    }
    link.close();
    return reply;
}

QStringList ServerClient::replyFields(QStringView reply)
{
    QStringList fields;
    // Two adjacent field ends yield an empty field that is kept, so the later fields stay in their
    // places.
    for (const QStringView field : reply.tokenize(kFieldEnd))
        fields.append(field.toString());
    // The end of the last field opens no other.
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

} // namespace vostrand::network
