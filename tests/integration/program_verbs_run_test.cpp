// `vostrandnet --write-program` and `--read-program` as a script runs them: the program and
// the simulator as processes, the program file on disk.
#include "program_run.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using vostrand::core::LinkProtocol;
using vostrand::core::Station;
using vostrand::testing_support::StationBuilder;
using ProgramRun = vostrand::testing_support::ProgramRunFixture::Run;

// Ramp to 100 °C at 80 °C/h, hold an hour, ramp to 700 °C at 150 °C/h with own
// coefficients, constant power, hold, stop: durations and starts as a read computes them.
const QByteArray kFiring =
    "[count]\r\nstep_count=6\r\n\r\n"
    "[0]\r\nty=0\r\nti_v_n_pw=800\r\ntim=60\r\nt0=0\r\nsp=1000\r\nnextif=0\r\n"
    "localpid=0\r\nkp=0\r\nki=0\r\nkd=0\r\nkpw=0\r\n\r\n"
    "[1]\r\nty=1\r\nti_v_n_pw=60\r\ntim=60\r\nt0=60\r\nsp=1000\r\nnextif=0\r\n"
    "localpid=0\r\nkp=0\r\nki=0\r\nkd=0\r\nkpw=0\r\n\r\n"
    "[2]\r\nty=0\r\nti_v_n_pw=1500\r\ntim=240\r\nt0=120\r\nsp=7000\r\n"
    "nextif=2\r\nlocalpid=1\r\nkp=125\r\nki=30\r\nkd=55\r\nkpw=80\r\n\r\n"
    "[3]\r\nty=4\r\nti_v_n_pw=40\r\ntim=3000\r\nt0=360\r\nsp=7000\r\n"
    "nextif=2\r\nlocalpid=0\r\nkp=0\r\nki=0\r\nkd=0\r\nkpw=0\r\n\r\n"
    "[4]\r\nty=1\r\nti_v_n_pw=30\r\ntim=30\r\nt0=3360\r\nsp=7000\r\n"
    "nextif=0\r\nlocalpid=0\r\nkp=0\r\nki=0\r\nkd=0\r\nkpw=0\r\n\r\n"
    "[5]\r\nty=3\r\nti_v_n_pw=0\r\ntim=0\r\nt0=3390\r\nsp=0\r\nnextif=0\r\n"
    "localpid=0\r\nkp=0\r\nki=0\r\nkd=0\r\nkpw=0\r\n\r\n";

// Each test gets a running simulator, a saved two-device configuration and the program file
// firing.vpg, all prepared in SetUp. Each test then calls run, which starts the program as a
// process and returns its status and output.
class ProgramVerbsRun : public vostrand::testing_support::ProgramRunFixture
{
protected:
    // Device 5: four channels, 20 programs, every step type. Device 6: 80 programs of 10
    // steps, neither heat-or-cool nor constant power.
    void SetUp() override
    {
        ProgramRunFixture::SetUp();
        // A fatal failure in the base setup ends SetUp here, so no simulator is started over a
        // half-made fixture.
        if (HasFatalFailure())
            return;
        // Port 0 lets the system choose the listening port; the chosen number is read back below
        // by the listener's name rtu.
        const auto failed =
            m_sim.start({QStringLiteral("--device"), QStringLiteral("5:4:regtype=3,config=0xE059"),
                         QStringLiteral("--device"), QStringLiteral("6:1:regtype=3,config=0x8003"),
                         QStringLiteral("--listen"), QStringLiteral("tcp:127.0.0.1:0:rtu")});
        // start yields an error message only on failure, and that message is printed when the
        // assertion stops SetUp.
        ASSERT_FALSE(failed) << failed->toStdString();
        m_simPort = m_sim.port(QStringLiteral("rtu"));
        Station station(m_root.path());
        // Addresses 05 and 06 and the channel counts 4 and 1 match the two simulated devices, so
        // the verbs reach them over Modbus RTU.
        StationBuilder(station)
            .device(simulatedDevice(QStringLiteral("05"), 4, LinkProtocol::ModbusRtu)
                        .with([](vostrand::core::DeviceRecord& device) {
                            // Twenty programs here is what makes number 25 in the second test too
                            // high, so that write offers 20 instead.
                            device.Prcount = 20;
                            device.Prtype = 2;
                            device.Sttype = 1;
                        }))
            .device(simulatedDevice(QStringLiteral("06"), 1, LinkProtocol::ModbusRtu)
                        .with([](vostrand::core::DeviceRecord& device) {
                            // The second test expects this device to refuse the file's step of
                            // type 4.
                            device.Prcount = 80;
                            device.Prtype = 0;
                            device.Sttype = 0;
                        }));
        // Saved into the folder that run passes as --config-dir.
        saveConfiguration(station, configFolder());
        // Rewritten before each test; the first test compares the file it reads back with these
        // bytes, CRLF line ends included.
        QFile file(folder(QStringLiteral("firing.vpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kFiring);
    }

    QString configFolder() const { return folder(QStringLiteral("config")); }

    ProgramRun run(const QStringList& arguments)
    {
        // Every run puts the configuration folder and the ru_RU locale before the verb's own
        // arguments, which is why the expected texts are Russian.
        return runProgram(QStringList{QStringLiteral("--config-dir"), configFolder(),
                                      QStringLiteral("--locale"), QStringLiteral("ru_RU")} +
                          arguments);
    }
};

TEST_F(ProgramVerbsRun, writtenToEveryChannelReadsBackAsTheSameFile)
{
    const ProgramRun written =
        run({QStringLiteral("--write-program"), folder(QStringLiteral("firing.vpg")),
             QStringLiteral("--device"), QStringLiteral("5"), QStringLiteral("--number"),
             QStringLiteral("3"), QStringLiteral("--all-channels")});
    ASSERT_EQ(written.status, 0) << written.out.toStdString() << written.err.toStdString();
    // Only the tail is checked: the last step's confirmation, the program's name and number, and
    // the verification result.
    EXPECT_TRUE(
        written.out.endsWith(QStringLiteral("Шаг 6  из 6 записан\n\nПрограмма firing.vpg "
                                            "записана\nпод номером 3\nПроверка: совпадает\n")))
        << written.out.toStdString();

    const QString back = folder(QStringLiteral("back.vpg"));
    const ProgramRun read =
        run({QStringLiteral("--read-program"), QStringLiteral("5"), QStringLiteral("--number"),
             QStringLiteral("3"), QStringLiteral("--out"), back});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    // Dropping empty lines leaves a header and one line per step: 1 + 6 = 7.
    const QStringList lines = read.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << read.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Программа 3"));
    EXPECT_EQ(lines[3], QStringLiteral("3.Нагрев или охлаждение\t150°C в час, до 700°C , расчетное "
                                       "t=4:00:00/ПИД  kp=12;ki=30;kd=5;kpw=80\\далее, если "
                                       "измеренная Т достигла SP"));
    // The file's section [5], with ty=3.
    EXPECT_EQ(lines[6], QStringLiteral("6.Стоп\tОстанов программы"));
    QFile file(back);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte equality means the read rebuilds every stored field and the file's exact layout.
    EXPECT_EQ(file.readAll(), kFiring);
}

TEST_F(ProgramVerbsRun, questionsAreRefusalsUnlessAnOptionAnswersThem)
{
    // Writes firing.vpg to device 6 under the given number, with any extra options appended.
    const auto write = [this](const QString& number, const QStringList& more = {}) {
        return run(QStringList{QStringLiteral("--write-program"),
                               folder(QStringLiteral("firing.vpg")), QStringLiteral("--device"),
                               QStringLiteral("6"), QStringLiteral("--number"), number} +
                   more);
    };
    // Constant power on a device without it: no option helps.
    const ProgramRun power = write(QStringLiteral("1"), {QStringLiteral("--substitute")});
    // Even with --substitute the write fails with status 1, because the file's section [3] has
    // ty=4.
    EXPECT_EQ(power.status, 1);
    EXPECT_TRUE(power.err.startsWith(
        QStringLiteral("Печь/06/1\nне поддерживает команду типа 4=Постоянная мощность.")))
        << power.err.toStdString();
    // Empty standard output shows that the refusal comes before any step is sent.
    EXPECT_TRUE(power.out.isEmpty()) << "nothing was written";

    // Device 5 keeps 20 programs, so number 25 raises a question; with no option to answer it, the
    // run ends with status 1 and the question on standard error.
    const ProgramRun above =
        run({QStringLiteral("--write-program"), folder(QStringLiteral("firing.vpg")),
             QStringLiteral("--device"), QStringLiteral("5"), QStringLiteral("--number"),
             QStringLiteral("25")});
    EXPECT_EQ(above.status, 1);
    EXPECT_TRUE(above.err.contains(QStringLiteral("Запишем программу под номером 20 ?")))
        << above.err.toStdString();
    // A number that is not numeric is a usage error with status 2, kept apart from the refusals
    // with status 1.
    const ProgramRun bad = write(QStringLiteral("первая"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Неверный номер первая")));
}

} // namespace
