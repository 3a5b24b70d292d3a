#pragma once

#include "comm/bus_job.h"
#include "comm/exchange_timing.h"
#include "comm/modbus_codec.h"
#include "comm/transport.h"
#include "core/command_queue.h"
#include "core/link_protocol.h"
#include "core/status_kind.h"
#include "core/text_table.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace vostrand::comm {

// What one send-and-receive on a link brought.
struct LinkReply
{
    QByteArray bytes;
    bool sent = false;     // the request left (a connection was made, on TCP)
    bool complete = false; // the reply was whole before the wait ran out
};

// The ports that failed during a pass, as the status bar shows them afterwards.
struct PortSummary
{
    QString errorText;   // the text of `Err_Port`, for the activity panel
    QString failedPorts; // appended to the messages panel: " " + port + "," for each port
    QStringList ports;
};

// Owns the serial line and the TCP client and lives on its own thread, the acquisition
// thread. Everything that talks to a device is a BusJob run here one at a time; exchanges are
// blocking calls on this thread that end when the reply is whole or the wait runs out.
//
// Methods marked "Bus thread" are for job steps and for objects living on that thread.
class Bus : public QObject
{
    Q_OBJECT

public:
    using Pauser = std::function<void(std::chrono::milliseconds)>;

    static constexpr int kMaxRtuWaitFactor = 6;

    // How many reply time-outs a serial RTU reply may take at this speed: the bytes of a long
    // reply take that much longer on a slow line (1 at 57600 and up, 6 at 9600 and below).
    static int rtuWaitFactor(qint32 baudRate);

    Bus(std::unique_ptr<Transport> serial, std::unique_ptr<Transport> tcp,
        QObject* parent = nullptr);
    ~Bus() override;

    // Any thread. The job runs after those before it; a pass submitted while a long job runs
    // goes between two of its steps.
    void submit(std::shared_ptr<BusJob> job);
    // Any thread: a job runs or waits.
    bool busy() const { return m_jobsOutstanding.load() > 0; }
    // Any thread: a pass runs or waits.
    bool passPending() const { return m_passesOutstanding.load() > 0; }

    // Bus thread.
    const ExchangeTiming& timing() const { return m_timing; }
    void setTiming(const ExchangeTiming& timing) { m_timing = timing; }
    // The language the Bus and its exchanges word their messages in, handed over by whoever
    // owns the Bus (the Lang lives on another thread); the built-in Russian until then.
    const core::TextTable& texts() const { return m_texts; }
    void setTexts(core::TextTable texts) { m_texts = std::move(texts); }
    // Replaces the pause after replies (tests count pauses instead of sleeping).
    void setPauser(Pauser pauser) { m_pauser = std::move(pauser); }
    // Bus thread. Where Modbus TCP frames come from (the helper library), set once when the
    // Bus is made; without it every Modbus TCP exchange fails with the binding message.
    const AsciiToTcpConverter& asciiToTcp() const { return m_asciiToTcp; }
    void setAsciiToTcp(AsciiToTcpConverter convert) { m_asciiToTcp = std::move(convert); }

    // Bus thread. Select port: close, take name and speed, open. The caller shows the
    // port message when it fails.
    bool selectPort(const SerialEndpoint& endpoint);
    // Bus thread. Selects the port unless it is the one selected already: a polling pass or
    // another job may have left the line on another port. False when it would not open.
    bool usePort(const SerialEndpoint& endpoint);
    // Bus thread. Opens the selected port when it is closed.
    bool openSerialIfClosed();
    bool serialOpen() const { return m_serial->isOpen(); }
    // Bus thread. The system's reason why the last port or connection would not open; empty
    // once one opened.
    const QString& linkError() const { return m_linkError; }
    const SerialEndpoint& serialEndpoint() const { return m_serialEndpoint; }

    // Bus thread. Identification mode: while set, serial requests take this protocol code
    // instead of the device record's (the device is not in the list yet).
    void setIdentificationProtocol(std::optional<core::LinkProtocol> protocol)
    {
        m_identification = protocol;
    }
    std::optional<core::LinkProtocol> identificationProtocol() const { return m_identification; }

    // Bus thread. One request on the serial line: a port marked unusable is reopened first,
    // input left from earlier exchanges is dropped, then the request is sent and the reply
    // gathered until `isComplete` or `wait`.
    LinkReply serialExchange(const QByteArray& request, const ReplyComplete& isComplete,
                             std::chrono::milliseconds wait);
    // Bus thread. One request over a connection of its own, closed whatever happens. The
    // connect and the reply each wait at most the reply time-out.
    LinkReply tcpExchange(const TcpEndpoint& endpoint, const QByteArray& request,
                          const ReplyComplete& isComplete);

    // Bus thread. The pause after a reply.
    void pause(std::chrono::milliseconds duration);

    // Bus thread. Port availability, per port name; a port never seen is usable.
    void resetPortFlags() { m_unavailablePorts.clear(); }
    bool portAvailable(const QString& portName) const;
    // Null when every port worked.
    std::optional<PortSummary> endOfPassSummary() const;

    // Bus thread: status texts for the window or the headless log.
    void showStatus(core::StatusKind kind, const QString& text);
    void showMessage(const QString& text);
    // A failure that repeats for every device and pass (the helper library missing); the
    // window decides how often it is shown.
    void reportRepeatingFailure(const QString& text);

signals:
    void statusText(vostrand::core::StatusKind kind, const QString& text);
    // A text the window shows in a message box.
    void message(const QString& text);
    void repeatingFailure(const QString& text);

private:
    bool openSerial();
    void reopenUnavailablePort();
    void setPortAvailable(const QString& portName, bool available);
    void enqueue(std::shared_ptr<BusJob> job);
    void scheduleSlice();
    void runSlice();
    bool holdsBack(BusJob& job);
    std::shared_ptr<BusJob> takeWaitingPass();
    void runToEnd(const std::shared_ptr<BusJob>& job);
    void jobDone(const BusJob& job);

    std::unique_ptr<Transport> m_serial;
    std::unique_ptr<Transport> m_tcp;
    SerialEndpoint m_serialEndpoint;
    QString m_linkError;
    std::set<QString> m_unavailablePorts;
    std::optional<core::LinkProtocol> m_identification;
    ExchangeTiming m_timing;
    core::TextTable m_texts;
    Pauser m_pauser;
    AsciiToTcpConverter m_asciiToTcp;

    // Submissions from other threads; a child, so it moves to the Bus thread with the Bus.
    core::CommandQueue m_commands{this};
    std::deque<std::shared_ptr<BusJob>> m_queue;
    std::shared_ptr<BusJob> m_current;
    bool m_sliceScheduled = false;
    // Wakes the Bus when a held job may go on; a child, so it moves with the Bus.
    QTimer* m_holdTimer = nullptr;
    std::atomic<int> m_jobsOutstanding{0};
    std::atomic<int> m_passesOutstanding{0};
};

} // namespace vostrand::comm
