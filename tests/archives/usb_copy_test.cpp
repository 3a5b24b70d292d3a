/*
 * Tests three archive paths: converting one recorder binary file through the helper library,
 * collecting binary files from a container folder into a work folder and converting them together,
 * and turning CSV text into record lines. recorderFile builds a small two-channel recording with
 * ArchiveFileWriter. Each test saves copies of it, sometimes broken or truncated, into a
 * TempFolder, then passes paths to the code under test as QStrings through qpath. The checks cover
 * returned archives, fragments and error texts, merged output, and which files are left in each
 * folder afterwards. The conversion tests need the helper library built into the test binaries
 * folder.
 */
#include "archive_file_writer.h"
#include "archives/archive_reader.h"
#include "archives/container_folder.h"
#include "archives/reader_csv.h"
#include "archives/usb_copy.h"
#include "core/helper_library.h"
#include "temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace vostrand::archives {
namespace {

using testing::ArchiveFileWriter;
using testing::TempFolder;

// Goes through the narrow native string of the path, which is the form every Qt call in these
// tests takes.
QString qpath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

core::HelperLibrary builtLibrary()
{
    // Searches for the helper library from the test binaries folder fixed at build time, with the
    // second argument left empty; tests that convert files need it loaded.
    return core::HelperLibrary(
        core::HelperLibrary::searchPaths(QStringLiteral(VOSTRAND_TEST_BIN_DIR), {}));
}

// Two channels with value, setpoint and power; power words 250 and 0.
ArchiveFileWriter recorderFile(std::uint8_t day = 10)
{
    // Words alternate channels within each quantity: 235 and 100 are the two values, 250 and 260
    // the setpoints, 250 and 0 the power. The merge test expects them as 23.5, 10.0, 25.0, 26.0,
    // 25.0 and 0.0.
    const std::uint16_t words[] = {235, 100, 250, 260, 250, 0};
    ArchiveFileWriter writer;
    // The blocks are written in this order; the truncation test relies on the parameters block
    // being the third. With the default day 10, the merged record reads 10.12.2026 9:05:00.
    writer.timeBlock(26, 12, day, 9, 5, 0)
        .eventBlock(1)
        .parametersBlock(60000, 6)
        .descriptorBlock({{0, 0, 1, 0}, {1, 0, 0, 0}})
        .dataBlock(words);
    // Returned by value, so each caller can save, break or truncate its own copy.
    return writer;
}

MergeSettings dotSettings()
{
    // Dot decimals give the "2.350E+1" form that the merged text is compared against; the other
    // settings keep their defaults.
    MergeSettings settings;
    settings.regional = core::RegionalFormat::dotDecimal();
    return settings;
}

TEST(UsbCopy, binaryCopyIsConvertedPrivatelyAndMerged)
{
    const TempFolder folder;
    recorderFile().save(folder / "A.vsb");
    const auto library = builtLibrary();
    ASSERT_TRUE(library.isLoaded());
    const auto loaded = UsbCopy::convertBinary(library, qpath(folder / "A.vsb"), {});
    ASSERT_TRUE(loaded.archive) << loaded.error.toStdString();
    // The intermediate tmp.vsa must not appear in the working directory, and the source folder
    // must still hold only the binary file, so conversion leaves no files beside the input.
    EXPECT_FALSE(QFile::exists(QStringLiteral("tmp.vsa")));
    EXPECT_EQ(QDir(qpath(folder.path())).entryList(QDir::Files), QStringList{"A.vsb"});

    // The binary's path is the source name and folder/data the output root; the merged file path
    // is derived from both.
    const ArchiveReader reader(*loaded.archive, {}, qpath(folder / "A.vsb"), qpath(folder / "data"),
                               dotSettings());
    ReaderChoice choice = reader.initialChoice();
    // The reader's initial choice is taken as is and only merging is switched on.
    choice.setMerge(true);
    const auto outcome = reader.merge(choice);
    ASSERT_TRUE(outcome.file.ok);
    QFile merged(reader.mergedPath());
    ASSERT_TRUE(merged.open(QIODevice::ReadOnly));
    // One record: number 1, the date and time from the time block, then per channel a ^1.n marker
    // and value, setpoint and power in exponent form, ending in CR LF.
    EXPECT_EQ(merged.readAll(),
              "1 10.12.2026 9:05:00 ^1.1 2.350E+1 2.500E+1 2.500E+1 ^1.2 1.000E+2 2.600E+2 "
              "0.000E+0 \r\n");
    // The merged file lands under data/Archives, keeping the binary's base name with a .vst
    // extension.
    EXPECT_EQ(QDir::fromNativeSeparators(reader.mergedPath()),
              qpath(folder / "data" / "Archives" / "A.vst"));
}

TEST(UsbCopy, brokenBinaryCopiesAreToldNotMerged)
{
    const TempFolder folder;
    // A broken trailer is expected to fail conversion outright, while a file cut short still
    // converts into a fragment that names what it lacks.
    recorderFile().save(folder / "crc.vsb", ArchiveFileWriter::Trailer::Broken);
    auto truncated = recorderFile();
    // blockEnds()[2] is the end of the third block, so the descriptor and data blocks are dropped.
    truncated.truncate(truncated.blockEnds()[2]); // after the parameters block
    truncated.save(folder / "short.vsb");
    const auto library = builtLibrary();

    const auto broken = UsbCopy::convertBinary(library, qpath(folder / "crc.vsb"), {});
    EXPECT_FALSE(broken.archive);
    // The error is the path with native separators followed by a fixed text.
    EXPECT_EQ(broken.error, QDir::toNativeSeparators(qpath(folder / "crc.vsb")) +
                                " - ошибка преобразования в *.VSA формат");

    const auto cut = UsbCopy::convertBinary(library, qpath(folder / "short.vsb"), {});
    ASSERT_TRUE(cut.archive);
    ASSERT_EQ(cut.archive->fragments.size(), 1u);
    // Without the descriptor the section has no "timestep=" to "descriptor=" lines at all.
    EXPECT_EQ(cut.archive->fragments[0].failedParameter().value_or(""), "timestep");

    // A library searched for only in a folder that does not exist must yield the library-missing
    // text rather than any conversion.
    const core::HelperLibrary missing(QStringList{qpath(folder / "nowhere")});
    EXPECT_EQ(UsbCopy::convertBinary(missing, qpath(folder / "short.vsb"), {}).error,
              core::HelperLibrary::libraryMissing({}));
}

TEST(ContainerFolder, collectsSubfolderFilesUnderPrefixedNamesWithoutOverwriting)
{
    const TempFolder folder;
    const auto container = folder / "USB";
    std::filesystem::create_directories(container / "DI_5");
    std::filesystem::create_directories(container / "DI_6");
    std::filesystem::create_directories(container / "empty");
    recorderFile(10).save(container / "DI_5" / "A.vsb");
    recorderFile(11).save(container / "DI_6" / "B.vsb");
    recorderFile(12).save(container / "DI_6" / "A.vsb");
    // Its name is what DI_6/A.vsb would take: the first one copied stays.
    recorderFile(13).save(container / "DI_6 A.vsb");
    std::filesystem::create_directories(folder / "data" / "All_DI");
    // A leftover file in data/All_DI, which becomes the work folder, is expected to be gone after
    // collecting: the work folder's file list must hold only the three collected names.
    testing::writeFileBytes(folder / "data" / "All_DI" / "old.vsb", "left from before");

    // Subfolder files take the subfolder name and a space as a prefix; the empty subfolder adds
    // nothing.
    const auto collected = ContainerFolder::collect(qpath(container), qpath(folder / "data"), {});
    ASSERT_FALSE(collected.error) << collected.error->toStdString();
    EXPECT_EQ(QDir(collected.workFolder).entryList(QDir::Files),
              (QStringList{"DI_5 A.vsb", "DI_6 A.vsb", "DI_6 B.vsb"}));
    EXPECT_EQ(collected.copied, 3);
    EXPECT_EQ(collected.notCopied, QStringList{"DI_6 A.vsb"});
    // The kept bytes are those of the top-level file, so the top-level file is copied before the
    // DI_6 subfolder's file with the same prefixed name.
    EXPECT_EQ(testing::readFileBytes(folder / "data" / "All_DI" / "DI_6 A.vsb"),
              testing::readFileBytes(container / "DI_6 A.vsb"));

    const auto library = builtLibrary();
    // Passed true here, and the test expects a kept file; the broken-file test passes false and
    // expects none.
    const auto converted =
        ContainerFolder::convert(library, collected.workFolder, qpath(folder / "data"), true,
                                 core::RegionalFormat::dotDecimal(), {});
    ASSERT_TRUE(converted.loaded.archive) << converted.loaded.error.toStdString();
    EXPECT_EQ(converted.loaded.archive->fragments.size(), 3u);
    EXPECT_TRUE(converted.warning.isEmpty());
    EXPECT_TRUE(converted.archiveName.startsWith("Ar_"));
    // The archive name is the kept file's name, so it must hold no colon.
    EXPECT_FALSE(converted.archiveName.contains(':'));
    EXPECT_TRUE(QFile::exists(converted.keptFile));
    EXPECT_EQ(QFileInfo(converted.keptFile).fileName(), converted.archiveName);
}

// The device description goes into the work folder with the archive files, from the container
// itself or from its only device subfolder, so the conversion knows the device.
TEST(ContainerFolder, theDeviceDescriptionGoesAlong)
{
    const struct
    {
        const char* name;
        std::filesystem::path description; // under the container
        bool goesAlong;
    } cases[] = {
        {"in the container", "dev_info.vsi", true},
        {"in the only device subfolder", "DI_5/dev_info.vsi", true},
        {"in one of two device subfolders", "DI_6/dev_info.vsi", false},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        const auto container = folder / "USB";
        std::filesystem::create_directories(container / "DI_5");
        recorderFile(10).save(container / "DI_5" / "A.vsb");
        // The third case adds a second device subfolder, so a description in only one of them is
        // not taken along.
        if (!c.goesAlong) {
            std::filesystem::create_directories(container / "DI_6");
            recorderFile(11).save(container / "DI_6" / "B.vsb");
        }
        testing::writeFileBytes(container / c.description, "[device]\r\nadress=05\r\n");
        const auto collected =
            ContainerFolder::collect(qpath(container), qpath(folder / "data"), {});
        ASSERT_FALSE(collected.error) << c.name;
        EXPECT_EQ(QFileInfo::exists(QDir(collected.workFolder).filePath("dev_info.vsi")),
                  c.goesAlong)
            << c.name;
        // The description is not reported among the files left out.
        EXPECT_TRUE(collected.notCopied.isEmpty()) << c.name;
    }
}

TEST(ContainerFolder, refusesWhatHoldsNoArchives)
{
    const TempFolder folder;
    std::filesystem::create_directories(folder / "flat");
    const core::TextTable texts;
    const auto nothing =
        ContainerFolder::collect(qpath(folder / "flat"), qpath(folder.path()), texts);
    // The message is built as a fixed prefix, the native path and the table's Arch_NoVsbFolders
    // text.
    EXPECT_EQ(nothing.error.value_or(""), "В директории " +
                                              QDir::toNativeSeparators(qpath(folder / "flat")) +
                                              texts.text(u"Arch_NoVsbFolders"));
    const auto missing =
        ContainerFolder::collect(qpath(folder / "gone"), qpath(folder.path()), texts);
    // A folder that does not exist gets the same kind of message; only its ending is compared.
    EXPECT_TRUE(missing.error.value_or("").endsWith(" нет *.vsb-файлов"));

    // The work folder itself as the container would be emptied before it is read.
    std::filesystem::create_directories(folder / "All_DI");
    recorderFile().save(folder / "All_DI" / "A.vsb");
    // With folder as the data root, folder/All_DI is the work folder itself; collecting from it
    // must fail and leave A.vsb in place.
    EXPECT_TRUE(
        ContainerFolder::collect(qpath(folder / "All_DI"), qpath(folder.path()), texts).error);
    EXPECT_TRUE(QFile::exists(qpath(folder / "All_DI" / "A.vsb")));
}

TEST(ContainerFolder, oneBrokenFileLeavesTheOthersReadable)
{
    const TempFolder folder;
    std::filesystem::create_directories(folder / "c");
    recorderFile().save(folder / "c" / "good.vsb");
    recorderFile().save(folder / "c" / "bad.vsb", ArchiveFileWriter::Trailer::Broken);
    const auto collected = ContainerFolder::collect(qpath(folder / "c"), qpath(folder.path()), {});
    const auto converted =
        ContainerFolder::convert(builtLibrary(), collected.workFolder, qpath(folder.path()), false,
                                 core::RegionalFormat::dotDecimal(), {});
    ASSERT_TRUE(converted.loaded.archive);
    EXPECT_EQ(converted.loaded.archive->fragments.size(), 1u);
    // The broken file yields only a warning, while the good file still gives one fragment.
    EXPECT_EQ(converted.warning, "ошибка преобразования в *.VSA формат");
    EXPECT_TRUE(converted.keptFile.isEmpty());
    EXPECT_FALSE(QDir(qpath(folder / "Archives")).exists());
}

TEST(ReaderCsv, linesBecomeRecordLinesOfDeviceOne)
{
    // A BOM, a blank line, a quoted field holding a semicolon, an empty last field, a line with
    // too few fields, and a last line ending in LF alone.
    const QByteArray csv = "\xEF\xBB\xBF"
                           "01.02.2011;10:00:00;23.5;24,1\r\n"
                           "\r\n"
                           "01.02.2011;10:00:01;\"1;2\";\r\n"
                           "only;two\r\n"
                           "01.02.2011;10:00:02; 7 ^x\n";
    const auto converted = ReaderCsv::convert(csv);
    // Only kept lines are numbered, columns become ^1.n fields, and the empty field becomes X. " 7
    // ^x" is trimmed to "7 ^x", then its space and caret each become an underscore, giving "7__x".
    EXPECT_EQ(converted.lines, (QStringList{"1 01.02.2011 10:00:00 ^1.1 23.5 ^1.2 24,1 ",
                                            "2 01.02.2011 10:00:01 ^1.1 1;2 ^1.2 X ",
                                            "3 01.02.2011 10:00:02 ^1.1 7__x "}));
    // Only "only;two" is left out; the blank line is not counted.
    EXPECT_EQ(converted.leftOut, 1);
    // Only the last extension is replaced, so "a.b.csv" becomes "a.b.vst".
    EXPECT_EQ(QDir::fromNativeSeparators(ReaderCsv::dataFilePath("/m/a.b.csv")), "/m/a.b.vst");
}

} // namespace
} // namespace vostrand::archives
