/*
 * Checks ArchiveReader and ArchiveMerge on text archives built by the fixture helpers. An archive
 * is parsed into fragments, listed as dialog rows, checked parameter by parameter, and merged into
 * one numbered text file with a label file beside it. Other cases show one fragment as a separate
 * view. The tests cover captions and paths, event labels, merging with an interval or under
 * cancellation, damaged data words, the initial choice of outputs for few or many fragments, and
 * marking rows by file, day, month or year.
 */
#include "archives/archive_reader.h"
#include "archives/fragment_labels.h"
#include "core/ini_document.h"
#include "temp_folder.h"
#include "text_archive_fixture.h"

#include <gtest/gtest.h>
#include <stop_token>

#include <QDir>
#include <QFile>

namespace vostrand::archives {
namespace {

using testing::FragmentText;
using testing::TempFolder;
using testing::textArchive;

MergeSettings dotSettings()
{
    // Dot decimals make the expected numbers read as "2.350E+1"; the Russian format in one test
    // gives commas instead.
    MergeSettings settings;
    settings.regional = core::RegionalFormat::dotDecimal();
    return settings;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A marker instead of an empty array makes a missing file differ from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Two channels with measured value, setpoint and power; then a fragment with record size 0;
// then a 16-bit float channel with an archive setup event.
QByteArray threeFragments()
{
    FragmentText first;
    // The words go as measured values, then setpoints, then powers for the two channels. For
    // example, 235 becomes 23.5 with one decimal, 32000 becomes X and 0xFFF6 is −10, which becomes
    // −1.0.
    first.words = {235, 32000, 250, 7, 250, 0xFFF6, 0xFFFB, 12, 0, 0x8300, 1000, 5};
    FragmentText empty;
    empty.number = "0002";
    empty.recordSize = "0000";
    FragmentText floats;
    floats.number = "0003";
    floats.time = "1A0C0B000000";
    floats.step = "0001";
    floats.channels = "0001";
    floats.recordSize = "0001";
    floats.event = "03";
    floats.descriptor = "00001000";
    // One float channel with a 1 s step: the expected lines show the first word as 5.000E+1 and
    // the other two as X.
    floats.words = {0x0832, 0x8801, 0x0000};
    // Address 0A reads as 10, and the name is given in hex.
    return textArchive({first, empty, floats}, "[DEVICE]\r\nadress=0A\r\nchannels=0002\r\nname=" +
                                                   testing::nameHex("TPM-138") + "\r\n");
}

TEST(ArchiveReader, listsFragmentsAsTheDialogShowsThem)
{
    const ArchiveReader reader(TextArchive::parse(threeFragments()), {}, "/media/usb/arch.vsa",
                               "/data", dotSettings());
    EXPECT_EQ(reader.archive().address, 10);
    // Without a preset name, the caption uses the file name from the path; with one, as below, the
    // caption and the merged .vst name both take the preset name.
    EXPECT_EQ(reader.caption(), "arch.vsa - копия архива из TPM-138");
    const auto rows = reader.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].file, "1");
    EXPECT_EQ(rows[0].start, "10.12.2026 9:05:00");
    EXPECT_EQ(rows[0].step, "60");
    EXPECT_EQ(rows[0].fields, "2  Sig,SP,Pw");
    EXPECT_EQ(rows[0].records, "2");
    EXPECT_EQ(rows[0].event, "не определено");
    // Record size 0 gives no record count, shown as "?".
    EXPECT_EQ(rows[1].records, "?");
    EXPECT_EQ(rows[2].fields, "1  Sig");
    EXPECT_EQ(rows[2].records, "3");
    EXPECT_EQ(rows[2].event, "настройка архива");
    EXPECT_EQ(reader.unitsText(), "°C");
    EXPECT_EQ(QDir::fromNativeSeparators(reader.mergedPath()), "/data/Archives/arch.vst");

    const ArchiveReader preset(TextArchive::parse(threeFragments()), "Ar_x.vsa", "/tmp/tmp.vsa",
                               "/data", dotSettings());
    EXPECT_EQ(preset.caption(), " Из архива Ar_x.vsa");
    EXPECT_EQ(QDir::fromNativeSeparators(preset.mergedPath()), "/data/Archives/Ar_x.vst");
}

TEST(ArchiveReader, eventLabelsFromCodeOrText)
{
    FragmentText unknown;
    unknown.event = "13";
    FragmentText texted;
    texted.event = "5F";
    texted.eventText = testing::nameHex("_Stop");
    const auto archive = TextArchive::parse(textArchive({unknown, texted}));
    const core::TextTable texts;
    // An unknown code with no text gives "?"; with text, the label is that text without its
    // leading underscore.
    EXPECT_EQ(eventLabel(archive.fragments[0], texts), "?");
    EXPECT_EQ(eventLabel(archive.fragments[1], texts), "Stop");
}

TEST(ArchiveReader, mergesMarkedFragmentsWithLabelsAndSkipsBadOnes)
{
    const TempFolder folder;
    const QString data = QString::fromStdString(folder.path().string());
    const ArchiveReader reader(TextArchive::parse(threeFragments()), {}, "arch.vsa", data,
                               dotSettings());
    ReaderChoice choice = reader.initialChoice();
    choice.setMerge(true);
    const auto outcome = reader.merge(choice);
    ASSERT_TRUE(outcome.file.ok) << outcome.file.error.toStdString();
    // Line numbers run on across fragments: two records, then the skipped fragment, then three.
    EXPECT_EQ(outcome.lines, 5);
    ASSERT_EQ(outcome.skipped.size(), 1);
    EXPECT_EQ(outcome.skipped[0], "Файл 2 - ошибка в параметре recordsize. Файл пропущен");
    EXPECT_EQ(
        readAll(reader.mergedPath()),
        "1 10.12.2026 9:05:00 ^10.1 2.350E+1 2.500E+1 2.500E+1 ^10.2 X 7.000E+0 -1.000E+0 \r\n"
        "2 10.12.2026 9:06:00 ^10.1 -5.000E-1 0.000E+0 1.000E+2 ^10.2 1.200E+1 X 5.000E-1 \r\n"
        "3 11.12.2026 0:00:00 ^10.1 5.000E+1 \r\n"
        "4 11.12.2026 0:00:01 ^10.1 X \r\n"
        "5 11.12.2026 0:00:02 ^10.1 X \r\n");

    const auto labels = core::IniDocument::read(ArchiveMerge::labelsPath(reader.mergedPath()));
    ASSERT_TRUE(labels.document);
    const auto value = [&](const char* key) {
        return labels.document->value(u"Series0", QString::fromLatin1(key)).value_or("<none>");
    };
    // One label per marked fragment; LabelInd is the merged line where the fragment starts, and 0
    // for the skipped one.
    EXPECT_EQ(value("LCount"), "3");
    EXPECT_EQ(value("LabelInd0"), "1");
    EXPECT_EQ(value("LabelTxt0"), "не определено");
    EXPECT_EQ(value("LabelInd1"), "0") << "a skipped fragment's event stands on no record";
    EXPECT_EQ(value("LabelInd2"), "3");
    EXPECT_EQ(value("LabelTxt2"), "настройка архива");
}

TEST(ArchiveReader, mergeOfADownloadKeepsOnlyTheDevicesInterval)
{
    const TempFolder folder;
    MergeSettings settings = dotSettings();
    settings.writeLabels = false;
    settings.regional = core::RegionalFormat::russian();
    const ArchiveReader reader(TextArchive::parse(threeFragments()), "dl.vsa", {},
                               QString::fromStdString(folder.path().string()), settings);
    ReaderChoice choice = reader.initialChoice();
    choice.setMerge(true);
    // Both ends are inclusive, lines are renumbered from 1, and the Russian format writes decimal
    // commas.
    const RecordInterval interval{QDateTime({2026, 12, 10}, {9, 6}, Qt::UTC),
                                  QDateTime({2026, 12, 11}, {0, 0, 1}, Qt::UTC)};
    const auto outcome = reader.merge(choice, interval);
    EXPECT_EQ(
        readAll(reader.mergedPath()),
        "1 10.12.2026 9:06:00 ^10.1 -5,000E-1 0,000E+0 1,000E+2 ^10.2 1,200E+1 X 5,000E-1 \r\n"
        "2 11.12.2026 0:00:00 ^10.1 5,000E+1 \r\n"
        "3 11.12.2026 0:00:01 ^10.1 X \r\n");
    EXPECT_FALSE(QFile::exists(ArchiveMerge::labelsPath(reader.mergedPath())));
}

TEST(ArchiveReader, cancelledMergeLeavesTheOldFilesAndNothingElse)
{
    const TempFolder folder;
    const QString data = QString::fromStdString(folder.path().string());
    FragmentText fragment;
    fragment.channels = "0001";
    fragment.recordSize = "0001";
    fragment.descriptor = "00000001";
    // 5000 one-word records give progress enough steps to pass 10% well before the end.
    fragment.words.assign(5000, 0x00EB);
    const ArchiveReader reader(TextArchive::parse(textArchive({fragment})), {}, "arch.vsa", data,
                               dotSettings());
    const QString archives = QDir(data).filePath("Archives");
    ASSERT_TRUE(QDir().mkpath(archives));
    const QString labels = ArchiveMerge::labelsPath(reader.mergedPath());
    // The old merge and labels must come through the stop byte for byte.
    for (const auto& [path, text] : {std::pair{reader.mergedPath(), "old merge\r\n"},
                                     std::pair{labels, "[Series0]\r\nLCount=7\r\n"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ReaderChoice choice = reader.initialChoice();
    choice.setMerge(true);
    std::stop_source stop;
    const auto outcome = reader.merge(
        choice, std::nullopt,
        [&stop](int percent) {
            if (percent >= 10)
                stop.request_stop();
        },
        stop.get_token());
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.file.ok);
    EXPECT_FALSE(outcome.labels);
    EXPECT_EQ(readAll(reader.mergedPath()), "old merge\r\n");
    EXPECT_EQ(readAll(labels), "[Series0]\r\nLCount=7\r\n");
    // Hidden files are listed too, so a hidden temporary file would also fail this check.
    EXPECT_EQ(QDir(archives).entryList(QDir::Files | QDir::Hidden),
              QStringList({"arch.lab", "arch.vst"}))
        << "no temporary file stays behind";
}

TEST(ArchiveReader, fragmentChecksNameTheLastFailingParameter)
{
    struct Case
    {
        const char* what;
        FragmentText fragment;
        const char* parameter; // null: the fragment is read
    };
    const auto with = [](auto change) {
        FragmentText fragment;
        fragment.words = {1, 2, 3, 4, 5, 6};
        change(fragment);
        return fragment;
    };
    // Each case breaks one header value of an otherwise good two-channel fragment; the "time and
    // size" case breaks two and expects "time".
    const Case cases[] = {
        {"well formed", with([](FragmentText&) {}), nullptr},
        {"record size 0", with([](FragmentText& f) { f.recordSize = "0000"; }), "recordsize"},
        {"no channels", with([](FragmentText& f) { f.channels = "0000"; }), "arcchannels"},
        {"step not hex", with([](FragmentText& f) { f.step = "00G1"; }), "timestep"},
        {"month 13", with([](FragmentText& f) { f.time = "1A0D0A090500"; }), "time"},
        {"short time", with([](FragmentText& f) { f.time = "1A0C"; }), "time"},
        {"time and size", with([](FragmentText& f) {
             f.time = "";
             f.recordSize = "0000";
         }),
         "time"},
        {"fewer words than channels", with([](FragmentText& f) { f.recordSize = "0001"; }),
         "recordsize"},
        {"one descriptor for two channels",
         with([](FragmentText& f) { f.descriptor = "00000001"; }), "descriptor"},
    };
    const core::TextTable texts;
    for (const Case& c : cases) {
        const auto archive = TextArchive::parse(textArchive({c.fragment}));
        ASSERT_EQ(archive.fragments.size(), 1u) << c.what;
        const auto failed = archive.fragments[0].failedParameter();
        if (c.parameter)
            EXPECT_EQ(failed.value_or("<read>"), c.parameter) << c.what;
        else
            EXPECT_FALSE(failed) << c.what << ": " << failed->toStdString();
    }
}

TEST(ArchiveReader, damagedDataNeverGivesAWrongValue)
{
    FragmentText fragment;
    fragment.channels = "0001";
    fragment.recordSize = "0001";
    fragment.descriptor = "00000000";
    fragment.withData = false;
    // "00G1" is no number; the lone "7" after the last whole word is no record.
    const QByteArray text = textArchive({fragment}) + "[DATA]\r\n00EBxx0000G10007\r\n";
    // Each four-character group is one word and one record; a group that does not read as hex
    // gives X, never a number.
    const ArchiveReader reader(TextArchive::parse(text), {}, "x.vsa", {}, dotSettings());
    const auto lines =
        ArchiveMerge(reader.archive(), dotSettings()).fragmentLines(reader.archive().fragments[0]);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "1 10.12.2026 9:05:00 ^10.1 2.350E+2 ");
    EXPECT_EQ(lines[1], "2 10.12.2026 9:06:00 ^10.1 X ");
    EXPECT_EQ(lines[2], "3 10.12.2026 9:07:00 ^10.1 X ");
    EXPECT_EQ(lines[3], "4 10.12.2026 9:08:00 ^10.1 7.000E+0 ");
}

TEST(ArchiveReader, missingDeviceKeysAndEmptyInput)
{
    FragmentText fragment;
    fragment.words = {1, 2, 3, 4, 5, 6};
    const auto archive = TextArchive::parse(textArchive({fragment}, "[DEVICE]\r\nadress=\r\n"));
    EXPECT_FALSE(archive.address);
    // With no readable address, the address text falls back to "1".
    EXPECT_EQ(ArchiveMerge(archive, dotSettings()).addressText(), "1");
    EXPECT_TRUE(TextArchive::parse("").fragments.empty());
    // A byte order mark before the first section still lets the section be found.
    EXPECT_TRUE(TextArchive::parse("\xEF\xBB\xBF[FILE]\r\n").fragments.size() == 1);
}

TEST(ArchiveReader, manyFragmentsStartWithMergeAndOpen)
{
    std::string text = "[DEVICE]\r\nadress=01\r\n";
    for (int i = 0; i < 10'000; ++i) {
        FragmentText fragment;
        fragment.words = {1, 2, 3, 4, 5, 6};
        text += testing::fragmentSection(fragment);
    }
    const TempFolder folder;
    const ArchiveReader reader(TextArchive::parse(QByteArray::fromStdString(text)), "many.vsa", {},
                               QString::fromStdString(folder.path().string()), dotSettings());
    const ReaderChoice choice = reader.initialChoice();
    // With 10,000 fragments, the reader starts with merge and open chosen and every fragment
    // marked; the three-fragment archive below starts with separate output instead.
    EXPECT_TRUE(choice.merge);
    EXPECT_TRUE(choice.openMerged);
    EXPECT_FALSE(choice.separate);
    EXPECT_EQ(choice.markedCount(), 10'000);
    EXPECT_EQ(reader.merge(choice).lines, 10'000);

    const ArchiveReader few(TextArchive::parse(threeFragments()), {}, "x.vsa", {}, dotSettings());
    EXPECT_TRUE(few.initialChoice().separate);
    EXPECT_FALSE(few.initialChoice().merge);
}

TEST(ArchiveReader, markingModesMarkRowsOfTheSameDayMonthOrYear)
{
    const auto at = [](const char* time) {
        FragmentText fragment;
        fragment.time = time;
        return fragment;
    };
    // The times give rows for 10 Dec 2026 at 09:05 and 16:00, 11 Dec 2026, 1 Dec 2027, and a row
    // with no time, which no mode unmarks.
    const ArchiveReader reader(
        TextArchive::parse(textArchive({at("1A0C0A090500"), at("1A0C0A100000"), at("1A0C0B000000"),
                                        at("1B0C01000000"), at("")})),
        {}, "x.vsa", {}, dotSettings());
    struct Case
    {
        MarkingMode mode;
        std::vector<bool> marked; // after unmarking row 0
    };
    // Unmarking row 0 unmarks every row that shares its unit: Day reaches row 1, Year rows 1 and
    // 2, and Month also reaches row 3, a December of the next year.
    const Case cases[] = {
        {MarkingMode::File, {false, true, true, true, true}},
        {MarkingMode::Day, {false, false, true, true, true}},
        {MarkingMode::Month, {false, false, false, false, true}},
        {MarkingMode::Year, {false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        ReaderChoice choice = reader.initialChoice();
        reader.mark(choice, 0, false, c.mode);
        EXPECT_EQ(choice.marked, c.marked) << int(c.mode);
    }
    ReaderChoice choice = reader.initialChoice();
    // Turning both outputs off brings merge and open back on, so some output always stays chosen.
    choice.setMerge(false);
    choice.setSeparate(false);
    EXPECT_FALSE(choice.separate);
    EXPECT_TRUE(choice.merge && choice.openMerged);
}

TEST(ArchiveReader, separateViewHasARowPerChannelAndKind)
{
    const ArchiveReader reader(TextArchive::parse(threeFragments()), {}, "x.vsa", {},
                               dotSettings());
    const auto view = reader.view(0, [](const QString& address) {
        return address == "10.2" ? QStringLiteral("Печь") : QString();
    });
    EXPECT_EQ(view.caption, "Файл 1 - 10.12.2026 9:05:00 TPM-138 не определено");
    // Each of the two channels gets three rows, for value, setpoint and power, so row 3 is the
    // second channel's first row and takes the name looked up for address 10.2.
    ASSERT_EQ(view.rows.size(), 6u);
    EXPECT_EQ(view.rows[0].caption, "Датчик 1");
    EXPECT_EQ(view.rows[2].icon, recorders::RecorderRow::kPowerIcon);
    EXPECT_EQ(view.rows[3].caption, "Печь");
    EXPECT_EQ(view.rows[3].address, "10.2");
    EXPECT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(reader.view(1).skipped, "Файл 2 - ошибка в параметре recordsize. Файл пропущен");
}

} // namespace
} // namespace vostrand::archives
