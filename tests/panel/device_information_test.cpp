/*
 * Tests DeviceInformation: text() words a device description from a DeviceRecord and the
 * InformationReads (clock, normal and emergency archive periods), and makeJob() performs those
 * reads. Records come from DeviceBuilder. The text checks use a default TextTable with the russian
 * format. The simulator fixture counts requests to show which registers are actually read.
 */
#include "comm/modbus_exchanges.h"
#include "core/device_table.h"
#include "core/text_table.h"
#include "panel/device_information.h"
#include "panel_fixture.h"

#include <atomic>
#include <optional>

namespace vostrand::panel {
namespace {

using core::RegisterMap;
using testing_support::DeviceBuilder;

// A fixed device time, so the expected texts can hold the date.
const QDateTime kDeviceTime(QDate(2026, 3, 1), QTime(10, 0, 0));

QString information(const core::DeviceRecord& device, const InformationReads& reads)
{
    return DeviceInformation::text(device, reads, core::TextTable(),
                                   core::RegionalFormat::russian());
}

TEST(DeviceInformation, aProgramRegulatorOnEthernet)
{
    const core::DeviceRecord device =
        DeviceBuilder(QStringLiteral("05"), 2)
            .named(QStringLiteral("ТП-2"))
            .overTcp(QStringLiteral("10.0.0.7"), QStringLiteral("502"),
                     core::LinkProtocol::ModbusTcp)
            .with([](core::DeviceRecord& record) {
                record.Regtype = 3;
                record.Prcount = 20;
                record.Prtype = 2;
                record.Sttype = 0;
                record.Pidtype = 1;
            });
    InformationReads reads;
    // The computer time is 4 s earlier than the device's, which the text shows as "+4".
    reads.clock = {kDeviceTime, kDeviceTime.addSecs(-4)};
    // Each period is an address and a value. The text shows the value in seconds and the address
    // as four hex digits.
    reads.normalPeriod = {0x0205, 60};
    reads.emergencyPeriod = {0x0212, 10};
    EXPECT_EQ(information(device, reads),
              QStringLiteral("Информация о приборе ТП-2\r\r"
                             "Программный ПИД, двух- и трехпозиционный регулятор\r"
                             "до 20 программ, 20 шагов(max) каждая.\r\r"
                             "Допустимы шаги:\r"
                             "Нагрев/Охлаждение, Выдержка, Переход, Стоп\r"
                             "Постоянная P, Только нагрев, Только охлаждение\r"
                             "\rВыбран сокращенный набор шагов:\r"
                             "Нагрев/Охлажд., Выдержка, Переход, Стоп\r"
                             "Только нагрев, Только охлаждение\r"
                             "\rРазрешены Общие и Частные ПИД-параметры\r"
                             "\rПротокол Modbus TCP/IP\r"
                             "\rТранспорт для команд IP 10.0.0.7:502\r"
                             "\rВремя в приборе  - 01.03.2026 10:00:00\r"
                             "Отличается от компьютерного на +4,c\r"
                             "\rНормальный период архива 60,c (hex адрес 0205)\r"
                             "\rАварийный период архива 10,c (hex адрес 0212)\r"
                             "Период можно сменить на вкладке Входы и в меню прибора"));
}

TEST(DeviceInformation, aSerialGaugeWithoutClockOrPeriods)
{
    const core::DeviceRecord device =
        DeviceBuilder(QStringLiteral("0A"), 1)
            .named(QStringLiteral("ВИТ"))
            .onSerial(QStringLiteral("/dev/ttyUSB0"), 9600, core::LinkProtocol::ModbusAscii)
            .lacking(RegisterMap::MArA0212)
            .with([](core::DeviceRecord& record) { record.Lumirex = 2; });
    InformationReads reads;
    // No device time, so the text has no clock lines at all.
    reads.clock = {std::nullopt, kDeviceTime};
    // 32512 is outside the readable range, so the text says the period cannot be read from 0205h.
    reads.normalPeriod = {0x0205, 32512};
    EXPECT_EQ(information(device, reads),
              QStringLiteral("Информация о приборе ВИТ\r\r"
                             "Измеритель без регулирования\r"
                             "\rВакуумметр типа ВИТ\r"
                             "\rПротокол Modbus ASCII\r"
                             "\rТранспорт для команд /dev/ttyUSB0/9600\r"
                             "\rНормальный период архива не читается с адреса 0205h\r"
                             "\rАварийный период архива не читается с адреса 7FFFh\r"
                             "Период можно сменить на вкладке Входы и в меню прибора"));
}

// Worded by the code the record keeps, and the periods readable only within 1..32511 s.
TEST(DeviceInformation, protocolsAndPeriodLimits)
{
    struct Protocol
    {
        core::LinkProtocol protocol;
        const char16_t* line;
    };
    for (const Protocol& p :
         {Protocol{core::LinkProtocol::ModbusAscii, u"\rПротокол Modbus ASCII\r"},
          Protocol{core::LinkProtocol::ModbusRtu, u"\rПротокол Modbus RTU\r"},
          Protocol{core::LinkProtocol::ModbusTcp, u"\rПротокол Modbus TCP/IP\r"},
          Protocol{core::LinkProtocol::Maker, u"\rПротокол Vostrand\r"}}) {
        const core::DeviceRecord device =
            DeviceBuilder(QStringLiteral("01"), 1).speaking(p.protocol);
        // On failure, the protocol's code is printed so the case can be found.
        EXPECT_TRUE(information(device, {}).contains(QString::fromUtf16(p.line)))
            << core::codeOf(p.protocol);
    }
    for (const auto& [value, readable] :
         {std::pair{0, false}, {1, true}, {32511, true}, {32512, false}, {65535, false}}) {
        InformationReads reads;
        reads.normalPeriod = {0x0205, static_cast<quint16>(value)};
        const QString text = information(DeviceBuilder(QStringLiteral("01"), 1), reads);
        EXPECT_EQ(text.contains(QStringLiteral("архива %1,c (hex адрес 0205)").arg(value)),
                  readable)
            << value;
    }
}

class DeviceInformationOnSimulator : public PanelOnSimulator
{
protected:
    // One simulated instrument at 0x31 whose clock is behind by about 30 s, as later asserted.
    DeviceInformationOnSimulator()
        : PanelOnSimulator({instrument(0x31, -30)})
    {
        // Counts every request the simulator logs. The destructor removes the log, so the callback
        // does not outlive m_requests.
        m_lines.simulator().setRequestLog(
            [this](sim::Framing, QByteArrayView) { m_requests.fetch_add(1); });
    }
    ~DeviceInformationOnSimulator() override { m_lines.simulator().setRequestLog({}); }

    std::atomic<int> m_requests{0};
};

TEST_F(DeviceInformationOnSimulator, readsTheClockAndPeriodsButNeverAnAbsentRegister)
{
    core::DeviceRecord overTcp = device(0x31);
    // The emergency-period register is marked absent, so the job must not ask for it.
    overTcp.registers.set(RegisterMap::MArA0212, RegisterMap::kAbsent);
    overTcp.Regtype = 2;
    {
        const core::DeviceTable one = core::DeviceTable::of(overTcp);
        // Writes 30 to register 0205 first, so the normal period read later is a known value. The
        // scope closes these exchanges before the jobs run.
        comm::ModbusExchanges exchanges(m_bus, one);
        ASSERT_TRUE(exchanges.WriteRegister(overTcp.NetAdress, 0, 0x0205, 30).written);
    }
    // The same record again, but over the serial line with RTU, so both transports are checked.
    core::DeviceRecord onSerial = overTcp;
    onSerial.YesRJ45 = false;
    onSerial.Port = m_lines.linePath();
    onSerial.BaudRate = QStringLiteral("115200");
    onSerial.setProtocol(core::LinkProtocol::ModbusRtu);

    for (const core::DeviceRecord& record : {overTcp, onSerial}) {
        SCOPED_TRACE(record.YesRJ45 ? "Modbus TCP" : "serial RTU");
        m_requests = 0;
        std::optional<InformationReads> reads;
        run(*DeviceInformation::makeJob(record, systemClock(),
                                        [&reads](const InformationReads& done) { reads = done; }));
        ASSERT_TRUE(reads);
        // Exactly two requests: the clock and the normal period.
        EXPECT_EQ(m_requests.load(), 2) << "the clock and the normal period, nothing at 7FFF";
        ASSERT_TRUE(reads->clock.valid());
        // The device is behind, so behind() is about 30 and the text shows "-".
        EXPECT_NEAR(static_cast<double>(reads->clock.behind()), 30, 1);
        EXPECT_EQ(reads->normalPeriod.value, 30);
        EXPECT_TRUE(reads->emergencyPeriod.absent());
        const QString text = information(record, *reads);
        EXPECT_TRUE(
            text.contains(QStringLiteral("Нормальный период архива 30,c (hex адрес 0205)")));
        EXPECT_TRUE(text.contains(QStringLiteral("Отличается от компьютерного на -")));
        EXPECT_TRUE(
            text.contains(QStringLiteral("Аварийный период архива не читается с адреса 7FFFh")));
    }
}

} // namespace
} // namespace vostrand::panel
