// The view companion: what a window writes is what it reads back, key by key; missing and
// damaged values take their defaults; the labels file's keys.
#include "core/ini_document.h"
#include "core/text_codec.h"
#include "recorders/series_factory.h"
#include "recorders/view_companion.h"

#include <cstring>
#include <gtest/gtest.h>

namespace vostrand::recorders {
namespace {

using core::IniDocument;

// Reading context: now is where a missing time axis starts, and the axis titles are what missing
// title keys fall back to.
ViewCompanion::Context context()
{
    ViewCompanion::Context made;
    made.now = 46366.5;
    made.leftAxisTitle = QStringLiteral("°C");
    made.rightAxisTitle = QStringLiteral("%");
    return made;
}

// Caption and second name both join a fixed word with the address; power-icon rows measure in %,
// all others in °C.
RecorderRow row(const QString& address, qint16 icon, bool checked)
{
    RecorderRow made;
    made.caption = made.secondName = QStringLiteral("Печь ") + address;
    made.address = address;
    made.unitsText = icon == RecorderRow::kPowerIcon ? QStringLiteral("%") : QStringLiteral("°C");
    made.icon = icon;
    made.checked = checked;
    return made;
}

// A file view as a user leaves it: rows of every kind, looks changed, labels, options.
RecorderModel shownFileView()
{
    RecorderModel model(0);
    // Three rows on one address: icon 47, a setpoint row and a power row; only the setpoint row is
    // unchecked.
    std::vector<RecorderRow> rows = {row(QStringLiteral("1.1"), 47, true),
                                     row(QStringLiteral("1.1"), RecorderRow::kSetpointIcon, false),
                                     row(QStringLiteral("1.1"), RecorderRow::kPowerIcon, true)};
    // Styles start from the factory's defaults, and each of the three then changes a different
    // look so the round trip covers those keys.
    std::vector<SeriesStyle> styles = SeriesFactory::forRows(rows, false, false, {});
    styles[0].colour = 0x1234AB;
    styles[0].normalWidth = styles[0].width = 3;
    styles[1].dotted = true;
    styles[2].rightAxis = true;
    styles[2].marksSize = 11;
    styles[2].title = QStringLiteral("мощность");
    model.setRows(rows, styles);
    for (int p = 0; p < 20; ++p) {
        const float v = static_cast<float>(p);
        // Twenty points one minute (1/1440 of a day) apart, each series holding the point index.
        model.store().addRow(46366.0 + p / 1440.0, std::vector<float>{v, v, v});
    }
    // Labels hang on point numbers 12 and 3; the trailing blank of the second must survive the
    // file.
    model.store().column(0).setLabel(12, QStringLiteral("загрузка"));
    model.store().column(2).setLabel(3, QStringLiteral("старт "));
    RecorderView& view = model.view();
    view.frame = WindowFrame{14, 22, 640, 480, false};
    view.listWidth = 210;
    view.listHeight = 95;
    view.placement = {true, 210, true};
    view.chartColour = 0xEEFFEE;
    view.gridColour = 0x808080;
    view.leftAxisTitle = QStringLiteral("К");
    view.rightAxisTitle = QStringLiteral("P%");
    view.leftAxis = {1e-3, 2500.25};
    view.rightAxis = {0.0, 105.0};
    // Half an hour: 1/48 of a day.
    view.timeAxis = {46366.0, 46366.0 + 1.0 / 48.0};
    view.legendShown = false;
    view.options.set(WindowOption::LeftLogarithmic, true);
    view.options.set(WindowOption::DrawAllPoints, true);
    view.chartTitle = QStringList{QStringLiteral("Обжиг"), QStringLiteral("партия 7")};
    view.titleFont = FontLook{QStringLiteral("Sans"), 12};
    view.schematicPath = QStringLiteral("plant.bmp");
    return model;
}

TEST(ViewCompanionTest, whatAWindowWritesItReadsBackExactly)
{
    const RecorderModel shown = shownFileView();
    // make turns the whole model into an ini document named after day.vst, with numbers in the
    // Russian regional format.
    const IniDocument written =
        ViewCompanion::make(shown, QStringLiteral("day.vst"), core::RegionalFormat::russian());
    // Through the file's bytes, as the next open finds them.
    const IniDocument read = IniDocument::parse(written.serialise());

    RecorderView view;
    // readView fills the view in place and returns the rows; the context supplies whatever the
    // file lacks.
    const std::vector<RecorderRow> rows = ViewCompanion::readView(read, view, context());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], shown.row(1));
    EXPECT_EQ(rows[0].icon, 43); // a measured-value row is stored as 43, whatever its state
    EXPECT_EQ(rows[2], shown.row(2));
    EXPECT_EQ(view.frame, shown.view().frame);
    EXPECT_EQ(view.placement, shown.view().placement);
    // The caption is the file name given to make.
    EXPECT_EQ(view.caption, QStringLiteral("day.vst"));
    EXPECT_EQ(view.leftAxis, shown.view().leftAxis);
    EXPECT_EQ(view.timeAxis, shown.view().timeAxis);
    EXPECT_EQ(view.options, shown.view().options);
    EXPECT_EQ(view.chartTitle, shown.view().chartTitle);
    EXPECT_EQ(view.chartColour, 0xEEFFEEu);
    EXPECT_EQ(view.titleFont->size, 12);
    EXPECT_FALSE(view.legendShown);
    EXPECT_EQ(view.schematicPath, QStringLiteral("plant.bmp"));

    // Styles read back start from the factory's defaults for the rows read and are then
    // overwritten from the file, so any look that was not written would differ from shown.style.
    std::vector<SeriesStyle> styles = SeriesFactory::forRows(rows, false, false, {});
    ViewCompanion::readSeriesLooks(read, rows, styles);
    for (int n = 0; n < 3; ++n) {
        SeriesStyle expected = shown.style(n);
        EXPECT_EQ(styles[static_cast<std::size_t>(n)], expected) << n;
    }
    // readLabels returns one list per series asked for; series 1 had none.
    const auto labels = ViewCompanion::readLabels(read, 3);
    EXPECT_EQ(labels[0], (std::vector<PointLabel>{{12, QStringLiteral("загрузка")}}));
    EXPECT_EQ(labels[2], (std::vector<PointLabel>{{3, QStringLiteral("старт ")}}));
    EXPECT_TRUE(labels[1].empty());

    // Written again from what was read, key by key the same file.
    RecorderModel reopened(0);
    // The reopened model holds other values than the written one, so the equal file below shows
    // that point values are not part of the companion.
    reopened.view() = view;
    reopened.setRows(rows, styles);
    // The points must exist before the labels are attached, since labels past the points are
    // dropped and those on point 12 would be lost.
    for (int p = 0; p < 20; ++p)
        reopened.store().addRow(46366.0 + p / 1440.0, std::vector<float>{1, 1, 1});
    for (int n = 0; n < 3; ++n)
        reopened.setPendingLabels(n, labels[static_cast<std::size_t>(n)]);
    reopened.attachPendingLabels();
    reopened.row(0).icon = 45; // the state icon moved; the companion does not care
    const IniDocument again =
        ViewCompanion::make(reopened, QStringLiteral("day.vst"), core::RegionalFormat::russian());
    // Byte for byte the same as the first write.
    EXPECT_EQ(again.serialise(), written.serialise());
}

TEST(ViewCompanionTest, missingKeysTakeTheirDefaults)
{
    // Only a row count is present, so every other key must take its default.
    const IniDocument empty = IniDocument::parse("[chart]\r\nDCount=1\r\n");
    RecorderView view;
    // A caption set before reading stays when the file names none.
    view.caption = QStringLiteral("Файл - a.vst");
    const std::vector<RecorderRow> rows = ViewCompanion::readView(empty, view, context());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].address, QStringLiteral("?"));
    EXPECT_EQ(rows[0].unitsText, QStringLiteral("°C"));
    EXPECT_FALSE(rows[0].checked);
    EXPECT_EQ(rows[0].icon, -1);
    EXPECT_EQ(view.frame, (WindowFrame{200, 200, 339, 439, false}));
    EXPECT_EQ(view.placement, (ListPlacement{false, 120, true}));
    EXPECT_EQ(view.chartColour, 0xFFFFFFu); // the system's window colour
    EXPECT_EQ(view.gridColour, 0xF0F0F0u);  // and its button face
    EXPECT_EQ(view.caption, QStringLiteral("Файл - a.vst"));
    EXPECT_EQ(view.leftAxisTitle, QStringLiteral("°C"));
    EXPECT_EQ(view.leftAxis, (AxisRange{0.0, 100.0}));
    // Time axis from the context's now over 1/6 of a day.
    EXPECT_EQ(view.timeAxis, (AxisRange{46366.5, 46366.5 + 1.0 / 6.0}));
    EXPECT_EQ(view.options, WindowOptions{});

    std::vector<SeriesStyle> styles(1);
    ViewCompanion::readSeriesLooks(empty, rows, styles);
    // A missing title becomes "Series" followed by the series number.
    EXPECT_EQ(styles[0].title, QStringLiteral("Series 0"));
    EXPECT_EQ(styles[0].colour, 1u);
    EXPECT_EQ(styles[0].width, 1);
    EXPECT_EQ(styles[0].marksSize, 8);
    EXPECT_FALSE(styles[0].active); // the row is not checked
}

TEST(ViewCompanionTest, damagedValuesNeverGiveAWindowOutOfItsSense)
{
    struct Case
    {
        const char* text;
        std::size_t rows;
        WindowFrame frame;
    };
    // Each case pairs a damaged file with the number of rows read and the frame expected.
    const Case cases[] = {
        // Too many rows are cut; sizes out of sense take the defaults.
        {"[chif]\r\nHeight=-40\r\nWidth=99999999\r\nTop=abc\r\n[chart]\r\nDCount=1000000\r\n",
         ViewCompanion::kMaxRows,
         {200, 200, 339, 439, false}},
        {"[chart]\r\nDCount=-5\r\n", 0, {200, 200, 339, 439, false}},
        // A minimum above its maximum ends the reading: the rows after it are not made.
        {"[chif]\r\nLeft=5\r\n[chart]\r\nLeftAxis.Minimum=10\r\nLeftAxis.Maximum=1\r\n"
         "DCount=3\r\n",
         0,
         {5, 200, 339, 439, false}},
        // Binary noise in a file is no key at all.
        {"\x01\x02[ch\xFFif\r\n=\r\n[chart\r\nDCount=2\r\n", 0, {200, 200, 339, 439, false}},
        // Hexadecimal colours and a window far off the area stay as they are here; the
        // window puts them back in reach.
        {"[chif]\r\nLeft=-30000\r\n[chart]\r\nColor=$FF000005\r\nDCount=2\r\n",
         2,
         {-30000, 200, 339, 439, false}},
    };
    for (const Case& c : cases) {
        const IniDocument ini =
            IniDocument::parse(QByteArray(c.text, static_cast<qsizetype>(std::strlen(c.text) + 0)));
        RecorderView view;
        const auto rows = ViewCompanion::readView(ini, view, context());
        EXPECT_EQ(rows.size(), c.rows) << c.text;
        // The frame is optional, so it is compared only when the reading set it.
        if (view.frame) {
            EXPECT_EQ(*view.frame, c.frame) << c.text;
        }
    }
}

// The stored tag is read, yet it neither sets the model's number nor comes back out: make writes
// the model's own 0.
TEST(ViewCompanionTest, aStoredRecorderNumberDoesNotMakeALiveRecorder)
{
    const IniDocument ini = IniDocument::parse("[chif]\r\ntag=7\r\n[chart]\r\nDCount=1\r\n");
    RecorderModel model(0);
    ViewCompanion::readView(ini, model.view(), context());
    EXPECT_EQ(model.number(), 0);
    EXPECT_EQ(ViewCompanion::make(model, QStringLiteral("a.vst"), core::RegionalFormat::russian())
                  .value(u"chif", u"tag"),
              QStringLiteral("0"));
}

TEST(ViewCompanionTest, labelsBeyondThePointsOrEmptyAreDropped)
{
    // Series 0 has four labels. Only the one on point 1 fits: 99 is past the three points, one
    // text is empty and one index is negative. Series 5 lies beyond the single series asked for.
    const IniDocument labels = IniDocument::parse(
        "[Series0]\r\nLCount=4\r\nLabelInd0=1\r\nLabelTxt0=a\r\nLabelInd1=99\r\nLabelTxt1=far\r\n"
        "LabelInd2=2\r\nLabelTxt2=\r\nLabelInd3=-1\r\nLabelTxt3=neg\r\n"
        "[Series5]\r\nLCount=1\r\nLabelTxt0=no series\r\n");
    RecorderModel model(0);
    model.setRows({row(QStringLiteral("1.1"), 43, true)}, {SeriesStyle{}});
    for (int p = 0; p < 3; ++p)
        model.store().addRow(p, std::vector<float>{1.0f});
    const auto read = ViewCompanion::readLabels(labels, 1);
    model.setPendingLabels(0, read[0]);
    model.attachPendingLabels();
    // Attaching keeps only the label on an existing point with a text.
    EXPECT_EQ(model.labelsOf(0), (std::vector<PointLabel>{{1, QStringLiteral("a")}}));
}

TEST(IniDocumentTest, keysAndSectionsCompareWithoutCaseAndKeepTheirBlanks)
{
    // A comment line, one section written twice in different case, a key repeated in different
    // case, and a last line ending in LF alone.
    const IniDocument ini = IniDocument::parse(core::TextCodec::encode(
        u"; comment\r\n[Chart]\r\nCaption= two  blanks \r\nCAPTION=second\r\n[chart]\nX=1"));
    // Lookup ignores case, keeps the value's leading and trailing blanks, and takes the first of
    // the repeated keys.
    EXPECT_EQ(ini.value(u"CHART", u"caption"), QStringLiteral(" two  blanks "));
    EXPECT_EQ(ini.value(u"chart", u"x"), QStringLiteral("1"));
    // Sections differing only in case merge into one, named as first written.
    EXPECT_EQ(ini.sectionNames(), QStringList{QStringLiteral("Chart")});
    IniDocument written;
    written.set(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("line\r\nbreak"));
    // CR and LF in a value each become a blank, so the value stays on one line; a blank line ends
    // each section.
    EXPECT_EQ(written.serialise(), QByteArray("[a]\r\nk=line  break\r\n\r\n"));
}

} // namespace
} // namespace vostrand::recorders
