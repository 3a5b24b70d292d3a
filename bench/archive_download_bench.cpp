// Archive download throughput from a simulated instrument: over RTU on a pseudo-terminal at
// 115200 baud against the wire's floor for the same frames (10 bits a byte, both directions,
// no pauses), and over Modbus TCP on loopback in words per second. Prints figures and the ratio;
// asserts nothing.
#include "archives/archive_download.h"
#include "comm/bus.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "simulated_lines.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace vostrand;
using Clock = std::chrono::steady_clock;
using testing_support::SimulatedLines;

constexpr int kAddress = 3;
// The serial speed used for the RTU run; the wire floor below is also worked out from it.
constexpr int kBaud = 115200;
const QDateTime kStart(QDate(2026, 3, 1), QTime(0, 0));

// Eight sine channels and an archive of 4 files with 2000 records each, one record every 10
// seconds, all inside the 30-day download span.
sim::InstrumentConfig instrument()
{
    sim::InstrumentConfig config;
    config.address = kAddress;
    config.model = QStringLiteral("ТК-8");
    for (int channel = 0; channel < 8; ++channel) {
        sim::ChannelConfig one;
        one.shape = sim::ValueShape(sim::ValueShape::Kind::Sine, 100 + channel, 20, 300);
        config.channels.push_back(one);
    }
    config.descriptorSupport = 0xF001;
    sim::ArchiveConfig archive;
    archive.start = kStart;
    archive.files = 4;
    archive.recordsPerFile = 2000;
    archive.stepMs = 10000;
    archive.valuesPerChannel = 2; // record size 16: 112-word requests
    config.archive = archive;
    return config;
}

struct Run
{
    double seconds = 0;
    qint64 dataWords = 0;
    qint64 rtuWireBytes = 0; // requests and their replies as RTU frames
    int records = 0;
};

Run download(SimulatedLines& lines, bool serial, QTemporaryDir& folder)
{
    // Guards run.rtuWireBytes, which the request log callback adds to during the download.
    std::mutex mutex;
    Run run;
    lines.simulator().setRequestLog([&](sim::Framing, QByteArrayView request) {
        // The PDU from the function code on, whatever the framing (RTU or MBAP here).
        const QByteArrayView pdu = serial ? request.sliced(1) : request.sliced(7);
        const auto function = static_cast<quint8>(pdu[0]);
        // The quantity field sits at PDU bytes 3 and 4, big-endian, as in a Modbus read request.
        const int count = (static_cast<quint8>(pdu[3]) << 8) | static_cast<quint8>(pdu[4]);
        const std::lock_guard lock(mutex);
        // Each request is counted as an RTU frame, also in the TCP run: 1 address byte, the PDU
        // and a 2-byte CRC.
        run.rtuWireBytes += 1 + pdu.size() + 2; // address, PDU, CRC
        // For function 3, the reply's address, function, byte count and CRC make 5 bytes, plus 2 a
        // register, so 112 registers give 229; any other function's reply is counted as 8 bytes.
        run.rtuWireBytes += function == 0x03 ? 5 + 2 * count : 8;
    });
    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    lines.configure(bus);
    archives::ArchiveRequest request;
    request.device.Name = QStringLiteral("ТК-8");
    request.device.NetAdress = QStringLiteral("03");
    request.device.Canals = 8;
    if (serial) {
        request.device.Modbus = 1;
        request.device.Port = lines.linePath();
        request.device.BaudRate = QString::number(kBaud);
    } else {
        request.device.Modbus = 2;
        request.device.YesRJ45 = true;
        request.device.IP = QStringLiteral("127.0.0.1");
        request.device.IPPort = QString::number(lines.port(SimulatedLines::TcpFraming::ModbusTcp));
    }
    request.from = kStart;
    request.to = kStart.addDays(30);
    request.archivesFolder = folder.filePath(QStringLiteral("Archives"));
    archives::ArchiveDownload downloading(request);
    // The timing covers only the download itself, not the setup of the bus or the request.
    const auto start = Clock::now();
    const archives::ArchiveDownloadResult& result = downloading.run(bus);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The log is cleared so that no callback is left holding references to this call's mutex and
    // run after it returns.
    lines.simulator().setRequestLog({});
    for (const archives::DownloadedFile& file : result.files)
        run.dataWords += file.data.size() / 4;
    run.records = result.records();
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    SimulatedLines lines({instrument()});
    if (lines.error() || !lines.libraryLoaded()) {
        std::fprintf(stderr, "simulator or helper library missing\n");
        return 1;
    }
    const Run rtu = download(lines, true, folder);
    // The floor: every byte of every frame at 10 bits on a 115200-baud wire.
    const double floorSeconds = static_cast<double>(rtu.rtuWireBytes) * 10.0 / kBaud;
    // Data bytes are twice the data words; dividing by the floor time gives the best rate
    // possible, and the printed percentage is the measured rate over this one.
    const double floorBytesPerSecond = 2.0 * double(rtu.dataWords) / floorSeconds;
    const double bytesPerSecond = 2.0 * double(rtu.dataWords) / rtu.seconds;
    std::printf("RTU pty %d baud: %d records, %lld data bytes in %.3f s = %.0f bytes/s; "
                "wire floor %.3f s = %.0f bytes/s; %.0f %% of the floor (target >= 80 %%)\n",
                kBaud, rtu.records, static_cast<long long>(2 * rtu.dataWords), rtu.seconds,
                bytesPerSecond, floorSeconds, floorBytesPerSecond,
                100.0 * bytesPerSecond / floorBytesPerSecond);
    // The TCP run reuses the same simulator and folder; its wire byte count is not printed.
    const Run tcp = download(lines, false, folder);
    std::printf("Modbus TCP loopback: %d records, %lld words in %.3f s = %.0f words/s\n",
                tcp.records, static_cast<long long>(tcp.dataWords), tcp.seconds,
                double(tcp.dataWords) / tcp.seconds);
    return 0;
}
