#include "comm/serial_transport.h"

#include "comm/descriptor_wait.h"
#include "comm/io_device_wait.h"

#include <QSerialPort>

namespace vostrand::comm {

SerialTransport::SerialTransport() = default;

SerialTransport::~SerialTransport()
{
    close();
}

bool SerialTransport::open(const Endpoint& endpoint, std::chrono::milliseconds /*timeout*/)
{
    close();
    const auto* serial = std::get_if<SerialEndpoint>(&endpoint);
    if (!serial || serial->portName.isEmpty() || serial->baudRate <= 0) {
        m_error = QStringLiteral("no serial port given");
        return false;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(serial->portName);
    if (!port->open(QIODevice::ReadWrite)) {
        m_error = port->errorString();
        return false;
    }
    // Set after opening: a pseudo-terminal takes the settings only once it is open.
    const bool configured =
        port->setBaudRate(serial->baudRate) && port->setDataBits(QSerialPort::Data8) &&
        port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop) &&
        port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        m_error = port->errorString();
        port->close();
        return false;
    }
    m_port = std::move(port);
    m_error.clear();
    return true;
}

bool SerialTransport::isOpen() const
{
    return m_port && m_port->isOpen();
}

void SerialTransport::close()
{
    if (m_port && m_port->isOpen())
        m_port->close();
    m_port.reset();
}

void SerialTransport::discardInput()
{
    if (!isOpen())
        return;
    // Bytes already in the port's buffer, then whatever the driver still holds.
    IoDeviceWait::drain(*m_port);
    m_port->clear(QSerialPort::Input);
}

bool SerialTransport::send(const QByteArray& bytes, std::chrono::milliseconds timeout)
{
    if (!isOpen())
        return false;
#ifdef Q_OS_UNIX
    // Straight to the descriptor once the port's own buffer is empty (it always is: every
    // send waits until all is written).
    if (m_port->bytesToWrite() == 0)
        return DescriptorWait::sendAll(static_cast<int>(m_port->handle()), bytes, timeout, m_error);
#endif
    const bool sent = IoDeviceWait::sendAll(*m_port, bytes, timeout);
    // A vanished device (unplugged converter, closed pty) shows as a resource error.
    const bool lost = m_port->error() == QSerialPort::ResourceError;
    if (!sent || m_port->error() != QSerialPort::NoError)
        noteError();
    return sent && !lost;
}

Received SerialTransport::receive(const ReplyComplete& isComplete,
                                  std::chrono::milliseconds timeout)
{
    if (!isOpen())
        return {};
#ifdef Q_OS_UNIX
    // What the port read on its own while the thread's event loop ran comes first; the rest
    // straight from the descriptor.
    Received received;
    if (m_port->bytesAvailable() > 0)
        received.bytes = m_port->read(kReceiveBufferSize);
    DescriptorWait::receive(static_cast<int>(m_port->handle()), received, isComplete, timeout,
                            m_error);
    return received;
#else
    return IoDeviceWait::receive(*m_port, isComplete, timeout);
#endif
}

void SerialTransport::noteError()
{
    m_error = m_port->errorString();
    m_port->clearError();
}

} // namespace vostrand::comm
