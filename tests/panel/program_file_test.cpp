/*
 * Checks the program file format. A list of steps is written as an INI-like document with CRLF
 * line endings: a count section first, then one section per step with its keys in a fixed order.
 * Reading matches keys by name and takes the number of steps from the count section, up to twenty.
 * The helpers write raw bytes so that hand-made files can be read, and fetch whole files so that a
 * write–read–write round can be compared byte for byte.
 */
#include "panel/program_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace vostrand::panel {
namespace {

// A failed open returns empty bytes rather than an error, so an unreadable file compares as empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE here leaves only this helper; the calling test goes on and reads whatever the path
// holds.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The stop step sets only t0, and its other fields keep their defaults. The expected text shows
// those defaults serialise as ty=3 and zeros.
std::vector<ProgramStep> twoSteps()
{
    ProgramStep ramp;
    ramp.ty = 0;
    ramp.ti_v_n_pw = 1250;
    ramp.sp = -55;
    ramp.nextif = 2;
    ramp.localpid = 1;
    ramp.kp = 125;
    ramp.ki = 30;
    ramp.kd = 55;
    ramp.kpw = 80;
    // 4.8f is not exact as a float, so widened to double and printed with fifteen significant
    // digits it becomes 4.80000019073486.
    ramp.tim = 4.8f;
    ProgramStep stop;
    stop.t0 = 4.8f;
    return {ramp, stop};
}

TEST(ProgramFile, keysInOrderFloatsWithFifteenDigitsAndTheRegionalSeparator)
{
    const QByteArray bytes =
        ProgramFile::toDocument(twoSteps(), core::RegionalFormat::russian()).serialise();
    EXPECT_EQ(bytes, QByteArray("[count]\r\nstep_count=2\r\n\r\n"
                                "[0]\r\nty=0\r\nti_v_n_pw=1250\r\ntim=4,80000019073486\r\nt0=0\r\n"
                                "sp=-55\r\nnextif=2\r\nlocalpid=1\r\nkp=125\r\nki=30\r\nkd=55\r\n"
                                "kpw=80\r\n\r\n"
                                "[1]\r\nty=3\r\nti_v_n_pw=0\r\ntim=0\r\nt0=4,80000019073486\r\n"
                                "sp=0\r\nnextif=0\r\nlocalpid=0\r\nkp=0\r\nki=0\r\nkd=0\r\n"
                                "kpw=0\r\n\r\n"));
}

// Each format round-trips through files with a Cyrillic name and a plain name, so non-ASCII paths
// are covered too.
TEST(ProgramFile, writtenReadAndWrittenAgainIsTheSameFileInEitherLocale)
{
    QTemporaryDir folder;
    for (const core::RegionalFormat& regional :
         {core::RegionalFormat::russian(), core::RegionalFormat::dotDecimal()}) {
        const QString first = folder.filePath(QStringLiteral("печь.vpg"));
        const QString second = folder.filePath(QStringLiteral("again.vpg"));
        ASSERT_TRUE(ProgramFile::write(first, twoSteps(), regional).ok);
        const ProgramFileRead read = ProgramFile::read(first);
        ASSERT_TRUE(read.result.ok) << read.result.error.toStdString();
        EXPECT_EQ(read.steps, twoSteps());
        ASSERT_TRUE(ProgramFile::write(second, read.steps, regional).ok);
        EXPECT_EQ(fileBytes(first), fileBytes(second));
    }
}

// Key and section names match in any case ("TY", "[Count]"), and the count section may come last.
// Both '.' and ',' are accepted as the decimal separator. Every absent key reads as 3, the float
// t0 included.
TEST(ProgramFile, keysReadByNameInAnyOrderMissingOnesAsThree)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hand.vpg"));
    writeBytes(path, "[0]\r\nsp=125\r\ntim=12.5\r\nTY=1\r\n\r\n[1]\r\nt0=12,5\r\n"
                     "[Count]\r\nStep_Count=2\r\n");
    const ProgramFileRead read = ProgramFile::read(path);
    ASSERT_EQ(read.steps.size(), 2u);
    EXPECT_EQ(read.steps[0].ty, 1);
    EXPECT_EQ(read.steps[0].sp, 125);
    EXPECT_FLOAT_EQ(read.steps[0].tim, 12.5f);
    EXPECT_EQ(read.steps[0].ti_v_n_pw, 3);
    EXPECT_EQ(read.steps[0].kpw, 3);
    EXPECT_FLOAT_EQ(read.steps[0].t0, 3.0f);
    EXPECT_FLOAT_EQ(read.steps[1].t0, 12.5f);
    EXPECT_FALSE(read.truncated());
}

// A step section without a count section reads as success but yields no steps. With step_count=25
// and no step sections at all, twenty default steps still come back, and the message names the
// file and both counts.
TEST(ProgramFile, withoutCountEmptyAndMoreThanTwentyStepsCut)
{
    QTemporaryDir folder;
    const QString countless = folder.filePath(QStringLiteral("countless.vpg"));
    writeBytes(countless, "[0]\r\nty=1\r\n");
    const ProgramFileRead empty = ProgramFile::read(countless);
    EXPECT_TRUE(empty.result.ok);
    EXPECT_TRUE(empty.steps.empty());

    const QString longer = folder.filePath(QStringLiteral("long.vpg"));
    writeBytes(longer, "[count]\r\nstep_count=25\r\n");
    const ProgramFileRead cut = ProgramFile::read(longer);
    EXPECT_EQ(cut.steps.size(), 20u);
    EXPECT_TRUE(cut.truncated());
    EXPECT_EQ(cut.truncationMessage(core::TextTable()),
              QStringLiteral("В файле long.vpg шагов: 25. Открыты первые 20"));

    const ProgramFileRead missing = ProgramFile::read(folder.filePath(QStringLiteral("нет.vpg")));
    EXPECT_FALSE(missing.result.ok);
    EXPECT_TRUE(missing.result.fileName.endsWith(QStringLiteral("нет.vpg")));
}

} // namespace
} // namespace vostrand::panel
