/*
 * Runs the archive reader verb the way the command line would and checks its exit status, its
 * output and the files it writes. runVerb first writes a configuration whose install path points
 * at the build's binary folder. It then registers the configuration and verb options on one parser
 * and passes the parsed arguments, with a dot-decimal regional format, to the verb while capturing
 * its two streams. The tests build archives with ArchiveFileWriter or raw bytes and cover a merge,
 * a skipped fragment, a listing, a missing file and a broken binary copy.
 */
#include "archive_file_writer.h"
#include "core/config_command_line.h"
#include "core/config_location.h"
#include "shell/archive_reader_verb.h"
#include "temp_folder.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace vostrand::shell {
namespace {

using testing::ArchiveFileWriter;
using testing::TempFolder;

QString qpath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

struct VerbResult
{
    // Stays -1 when the verb never ran.
    int status = -1;
    QString out;
    QString err;
};

// The program's own options, then `arguments`, against a configuration that finds the
// helper library where the build put it.
VerbResult runVerb(const TempFolder& folder, const QStringList& arguments)
{
    // Called first, so an application object exists for the Qt code that follows.
    testing_support::ensureApplication();
    const core::ConfigLocation location(qpath(folder / "config"));
    QDir().mkpath(location.folder());
    QFile ini(location.iniFilePath());
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    // The key "Install path" is written as QSettings spells a space in INI keys; the macro's
    // folder is joined to the literal at compile time.
    ini.write("[General]\nInstall%20path=" VOSTRAND_TEST_BIN_DIR "\n");
    ini.close();

    QCommandLineParser parser;
    const core::ConfigCommandLine config;
    // The configuration options are added too, since the verb's arguments are parsed alongside the
    // program's own.
    config.addOptions(parser);
    const ArchiveReaderVerb verb;
    verb.addOptions(parser);
    // QCommandLineParser takes the first entry as the program name, not as an argument.
    parser.process(QStringList{"vostrandnet"} + arguments);
    VerbResult run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    // Every call here passes --open-archive, so the verb must report itself as requested.
    EXPECT_TRUE(verb.isRequested(parser));
    run.status = verb.run(parser, location, core::RegionalFormat::dotDecimal(), out, err);
    // The streams buffer their text; flushing moves it into run.out and run.err before they are
    // returned.
    out.flush();
    err.flush();
    return run;
}

TEST(ArchiveReaderVerb, mergesABinaryCopyAsTheDialogWould)
{
    const TempFolder folder;
    // Two data words; the merged record shows each one divided by ten, so 235 appears as 2.350E+1.
    const std::uint16_t words[] = {235, 250};
    ArchiveFileWriter()
        .timeBlock(26, 12, 10, 9, 5, 0)
        .parametersBlock(1000, 2)
        .descriptorBlock({{0, 0, 1, 0}})
        .dataBlock(words)
        .save(folder / "A.vsb");
    const QString data = qpath(folder / "data");
    const VerbResult run =
        runVerb(folder, {"--open-archive", qpath(folder / "A.vsb"), "--merge", "--data-dir", data});
    // The verb reports the path with native separators, so the expected text uses them too.
    const QString merged = QDir::toNativeSeparators(data + "/Archives/A.vst");
    EXPECT_EQ(run.status, ArchiveReaderVerb::kMerged) << run.err.toStdString();
    EXPECT_EQ(run.out, "merged 1 of 1 fragments, 1 records: " + merged + "\n");
    QFile file(merged);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The record line ends in CR LF.
    EXPECT_EQ(file.readAll(), "1 10.12.2026 9:05:00 ^1.1 2.350E+1 2.500E+1 \r\n");
    // A label file is written beside the merged data.
    EXPECT_TRUE(QFile::exists(data + "/Archives/A.lab"));
}

TEST(ArchiveReaderVerb, tellsSkippedFragmentsAndUnreadableFiles)
{
    const TempFolder folder;
    // A text archive whose recordsize is zero; the merge skips its one fragment and says why on
    // the error stream.
    testing::writeFileBytes(folder / "z.vsa", "[DEVICE]\r\nadress=02\r\n[FILE]\r\nnumber=0007\r\n"
                                              "time=1A0C0A090500\r\ntimestep=0001\r\n"
                                              "arcchannels=0001\r\nrecordsize=0000\r\n");
    const VerbResult skipped = runVerb(folder, {"--open-archive", qpath(folder / "z.vsa"),
                                                "--merge", "--data-dir", qpath(folder / "data")});
    // A skipped fragment is not a failure, so the status is still kMerged.
    EXPECT_EQ(skipped.status, ArchiveReaderVerb::kMerged);
    EXPECT_TRUE(skipped.out.startsWith("merged 0 of 1 fragments, 0 records"));
    EXPECT_EQ(skipped.err, "vostrandnet: Файл 7 - ошибка в параметре recordsize. Файл пропущен\n");

    // Without --merge the fragments are listed, and the same file still gives kMerged.
    const VerbResult listed = runVerb(folder, {"--open-archive", qpath(folder / "z.vsa")});
    EXPECT_EQ(listed.status, ArchiveReaderVerb::kMerged);
    EXPECT_TRUE(listed.out.contains("7\t10.12.2026 9:05:00\t1\t1  ?\t?\tне определено"))
        << listed.out.toStdString();

    // A missing file fails, and the error names it.
    const VerbResult missing =
        runVerb(folder, {"--open-archive", qpath(folder / "gone.vsa"), "--merge"});
    EXPECT_EQ(missing.status, ArchiveReaderVerb::kFailed);
    EXPECT_TRUE(missing.err.contains("gone.vsa"));

    // A binary copy with a broken trailer fails conversion to the text format.
    ArchiveFileWriter()
        .timeBlock(26, 1, 1, 0, 0, 0)
        .save(folder / "bad.vsb", ArchiveFileWriter::Trailer::Broken);
    const VerbResult broken =
        runVerb(folder, {"--open-archive", qpath(folder / "bad.vsb"), "--merge"});
    EXPECT_EQ(broken.status, ArchiveReaderVerb::kFailed);
    EXPECT_TRUE(broken.err.endsWith(" - ошибка преобразования в *.VSA формат\n"))
        << broken.err.toStdString();
}

} // namespace
} // namespace vostrand::shell
