// A loopback TCP listener on a thread of its own, for the fake devices and servers of the
// tests: each connection is handed to `serve` in turn, on that thread, until the listener goes.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <QTcpServer>
#include <QTcpSocket>

namespace vostrand::testing_support {

class LoopbackListener
{
public:
    // `stopping` tells a long `serve` when to give up its connection.
    using Serve = std::function<void(QTcpSocket& socket, const std::atomic<bool>& stopping)>;

    explicit LoopbackListener(Serve serve)
        : m_serve(std::move(serve))
    {
        std::promise<quint16> port;
        auto portFuture = port.get_future();
        m_thread = std::thread([this, &port] { run(port); });
        m_port = portFuture.get();
    }
    ~LoopbackListener()
    {
        m_stop = true;
        m_thread.join();
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    quint16 port() const { return m_port; }

private:
    void run(std::promise<quint16>& port)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!m_stop) {
            if (!server.waitForNewConnection(10))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            m_serve(*socket, m_stop);
        }
    }

    Serve m_serve;
    std::thread m_thread;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
};

} // namespace vostrand::testing_support
