// `vostrandnet --read-parameters` and `--write-parameters` as a script runs them: the program
// and the simulator as processes, the profiles on disk.
#include "program_run.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using vostrand::core::LinkProtocol;
using vostrand::core::Station;
using vostrand::testing_support::StationBuilder;
using ParameterRun = vostrand::testing_support::ProgramRunFixture::Run;

// Devices 5, 6 and 7 are set up the same way. Device 7's simulator entry marks a register
// read-only, which the refused-write test later sees as failures at 215.1 and 215.2.
class ParameterVerbsRun : public vostrand::testing_support::ProgramRunFixture
{
protected:
    // Devices 5 and 6: two-channel PID regulators; device 7 lets no computer set its outputs.
    void SetUp() override
    {
        ProgramRunFixture::SetUp();
        // If the base SetUp failed, for example because a program is not built, no simulator is
        // started.
        if (HasFatalFailure())
            return;
        const auto failed = m_sim.start(
            {QStringLiteral("--device"), QStringLiteral("5:2:model=ТП-5"),
             QStringLiteral("--device"), QStringLiteral("6:2:model=ТП-6"),
             QStringLiteral("--device"), QStringLiteral("7:2:model=ТП-7,read-only=0x215"),
             QStringLiteral("--listen"), QStringLiteral("tcp:127.0.0.1:0:rtu")});
        ASSERT_FALSE(failed) << failed->toStdString();
        // Every device record below is built on this port.
        m_simPort = m_sim.port(QStringLiteral("rtu"));
        Station station(m_root.path());
        StationBuilder builder(station);
        // All three addresses get the same regulator fields, so the only difference between
        // devices 6 and 7 is that 7 refuses writes.
        for (const QString& address :
             {QStringLiteral("05"), QStringLiteral("06"), QStringLiteral("07")})
            builder.device(simulatedDevice(address, 2, LinkProtocol::ModbusRtu)
                               .with([](vostrand::core::DeviceRecord& device) {
                                   device.Regtype = 2;
                                   device.alarm_in = 1;
                                   device.timer_in = 1;
                               }));
        saveConfiguration(station, configFolder());
    }

    QString configFolder() const { return folder(QStringLiteral("config")); }

    // Every run gets the test's config folder and the ru_RU locale before its own arguments.
    ParameterRun run(const QStringList& arguments)
    {
        return runProgram(QStringList{QStringLiteral("--config-dir"), configFolder(),
                                      QStringLiteral("--locale"), QStringLiteral("ru_RU")} +
                          arguments);
    }

    // Without `--out` in `more`, the profile is printed to stdout, which is how the tests read it
    // back.
    ParameterRun read(const QString& address, const QString& page, const QStringList& more = {})
    {
        return run(QStringList{QStringLiteral("--read-parameters"), address,
                               QStringLiteral("--page"), page} +
                   more);
    }

    ParameterRun write(const QString& file, const QString& address, const QString& page)
    {
        return run({QStringLiteral("--write-parameters"), file, QStringLiteral("--device"), address,
                    QStringLiteral("--page"), page});
    }
};

TEST_F(ParameterVerbsRun, aProfileReadFromOneDeviceMakesAnotherTheSame)
{
    // Device 6 first gets other settings, then device 5's back.
    const QString changed = folder(QStringLiteral("changed.ini"));
    {
        QFile file(changed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A hand-written timers profile with CRLF line ends. It leaves out a value the device has,
        // and the write must skip that value with a note.
        file.write("[Timer]\r\ncan_count=2\r\n[1]\r\nTypeTi=2\r\nLoSpTi=6464\r\nHiSpTi=1\r\n"
                   "DopTi=75\r\nCurRegTi=2\r\n");
    }
    const ParameterRun first = write(changed, QStringLiteral("6"), QStringLiteral("timers"));
    // The write succeeds even with the skipped value: status 0, and "Успешная запись" as the first
    // line.
    ASSERT_EQ(first.status, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith(QStringLiteral("Успешная запись\n")))
        << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("200.1: no value in the profile, not written")));
    // Reading device 6 back shows that the values in section [1] reached the device.
    const ParameterRun changedBack = read(QStringLiteral("6"), QStringLiteral("timers"));
    ASSERT_EQ(changedBack.status, 0) << changedBack.err.toStdString();
    EXPECT_TRUE(
        changedBack.out.contains(QStringLiteral("[1]\r\nTypeTi=2\r\nLoSpTi=6464\r\nHiSpTi=1\r\n")))
        << changedBack.out.toStdString();

    // For each page, device 5's profile is saved to a file, written to device 6, and device 6 read
    // back to stdout. The read must equal the saved file byte for byte, so printed and saved
    // profiles have the same form.
    for (const QString& page : {QStringLiteral("inputs"), QStringLiteral("regulation"),
                                QStringLiteral("alarm"), QStringLiteral("timers")}) {
        SCOPED_TRACE(page.toStdString());
        const QString profile = folder(page + QStringLiteral(".ini"));
        const ParameterRun saved =
            read(QStringLiteral("5"), page, {QStringLiteral("--out"), profile});
        ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
        const ParameterRun written = write(profile, QStringLiteral("6"), page);
        ASSERT_EQ(written.status, 0) << written.out.toStdString() << written.err.toStdString();
        EXPECT_TRUE(written.out.startsWith(QStringLiteral("Успешная запись\n")));
        const ParameterRun again = read(QStringLiteral("6"), page);
        ASSERT_EQ(again.status, 0);
        QFile file(profile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.out.toUtf8(), file.readAll());
    }
}

TEST_F(ParameterVerbsRun, aRefusedWriteIsReportedAndFails)
{
    const QString profile = folder(QStringLiteral("regulation.ini"));
    // A profile read from device 5 is a valid regulation profile. Device 7's refusal is then the
    // only reason the write can fail.
    ASSERT_EQ(
        read(QStringLiteral("5"), QStringLiteral("regulation"), {QStringLiteral("--out"), profile})
            .status,
        0);
    const ParameterRun written = write(profile, QStringLiteral("7"), QStringLiteral("regulation"));
    // A refused write exits with 1 and lists each failed parameter after the heading.
    EXPECT_EQ(written.status, 1);
    EXPECT_TRUE(written.out.startsWith(
        QStringLiteral("Ошибки записи параметров регулирования в прибор:\n 215.1\n 215.2")))
        << written.out.toStdString();

    const ParameterRun wrongPage = read(QStringLiteral("5"), QStringLiteral("settings"));
    // An unknown page name is an option error, code 2.
    EXPECT_EQ(wrongPage.status, 2);
    // A regulation profile written as an alarm page is rejected with code 1 and a message in
    // stderr.
    const ParameterRun notProfile = write(profile, QStringLiteral("6"), QStringLiteral("alarm"));
    EXPECT_EQ(notProfile.status, 1);
    EXPECT_TRUE(notProfile.err.contains(QStringLiteral("не содержит профиль сигнализации")))
        << notProfile.err.toStdString();
}

} // namespace
