// Any text as a command list of the command line: the plan of a run (which line goes to which
// device, which is answered at once), and every line as a reply to be shown.
#include "comm/raw_exchange.h"
#include "core/device_table.h"
#include "core/text_codec.h"
#include "network/command_answers.h"
#include "network/command_run.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vostrand;
    const QStringList lines = core::TextCodec::splitLines(core::TextCodec::decode(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))));
    network::CommandRunSetup setup;
    setup.lines = lines;
    for (const char* address : {"05", "0A", "FF"}) {
        core::DeviceRecord device;
        device.NetAdress = QString::fromLatin1(address);
        device.Port = QStringLiteral("/dev/null");
        device.BaudRate = QStringLiteral("9600");
        if (!setup.devices.append(device))
            break;
    }
    const network::CommandRun run(setup);
    const network::CommandAnswers answers(setup.texts);
    for (const QString& line : lines) {
        comm::RawExchange::commandBytes(line);
        const comm::RawReply reply{core::ExchangeStatus::Good, line, QString(), true};
        if (answers.forReply(line, reply, true).isEmpty())
            std::abort();
        network::CommandAnswers::makerLines(line, QLatin1Char(','));
    }
    return 0;
}
