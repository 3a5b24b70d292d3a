// The layouts of live recorders in the configuration's "Child" group: what is saved is made
// again, a forgotten recorder leaves the others restorable, circular mode keeps no looks.
#include "recorders/recorder_layout_store.h"
#include "recorders/series_factory.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace vostrand::recorders {
namespace {

// The caption and the second name get the same text, built from the address, so a load that
// dropped or swapped either one shows up when the rows are compared.
RecorderRow row(const QString& address, qint16 icon, bool checked)
{
    RecorderRow made;
    made.caption = made.secondName = QStringLiteral("Печь ") + address;
    made.address = address;
    made.icon = icon;
    made.checked = checked;
    return made;
}

// A live recorder as a user leaves it: looks changed, a label, options, a frame.
std::unique_ptr<RecorderModel> recorder(int number)
{
    // The number goes into the model, the caption and the frame's left edge, so recorders saved
    // side by side differ in each of these.
    auto model = std::make_unique<RecorderModel>(number);
    // Two rows share address 1.1 and differ only by icon. The third row carries the power icon.
    std::vector<RecorderRow> rows = {row(QStringLiteral("1.1"), 47, true),
                                     row(QStringLiteral("1.1"), RecorderRow::kSetpointIcon, false),
                                     row(QStringLiteral("2.3"), RecorderRow::kPowerIcon, true)};
    // The styles start from the factory's defaults and are then changed, so the comparisons after
    // a load check values that a default could not match.
    std::vector<SeriesStyle> styles = SeriesFactory::forRows(rows, false, false, {});
    styles[0].colour = 0x1234AB;
    styles[0].normalWidth = styles[0].width = 3;
    styles[1].dotted = true;
    styles[2].rightAxis = true;
    model->setRows(rows, styles);
    // These ten points give the label at index 7 a point to sit on.
    for (int p = 0; p < 10; ++p)
        model->store().addRow(46366.0 + p / 1440.0, std::vector<float>{1.0f, 2.0f, 3.0f});
    model->store().column(2).setLabel(7, QStringLiteral("пуск"));
    RecorderView& view = model->view();
    view.caption = QStringLiteral("Печи, цех %1").arg(number);
    // For recorder 3 the frame starts at x = 30; for recorders 1, 4 and 6 it starts at 10, 40 and
    // 60.
    view.frame = WindowFrame{10 * number, 20, 500, 300, false};
    view.listWidth = 180;
    view.placement = {true, 180, true};
    view.leftAxis = {-5.5, 250.0};
    view.timeAxis = {46366.0, 46366.25};
    view.chartTitle = QStringList{QStringLiteral("Линия 2")};
    view.titleFont = FontLook{QStringLiteral("Sans"), 14};
    // One option is switched on, so the option set compared after a load is not the default one.
    view.options.set(WindowOption::DrawAllPoints, true);
    return model;
}

class RecorderLayoutStoreTest : public ::testing::Test
{
protected:
    QString configFile() const
    {
        return QString::fromStdString((folder / "VostrandNet.ini").string());
    }

    // The models are owned by `made` until the helper returns, so the raw pointers passed to save
    // stay valid during the call.
    void saveNumbers(std::initializer_list<int> numbers) const
    {
        std::vector<std::unique_ptr<RecorderModel>> made;
        std::vector<const RecorderModel*> models;
        for (const int number : numbers) {
            made.push_back(recorder(number));
            models.push_back(made.back().get());
        }
        // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on
        // after a failed save.
        ASSERT_TRUE(store.save(models).ok);
    }

    // The folder is declared before the store, so configFile() already has a folder to read when
    // the store is built.
    testing::TempFolder folder;
    RecorderLayoutStore store{configFile()};
    RecorderLayoutStore::Context context;
};

TEST_F(RecorderLayoutStoreTest, aSavedRecorderIsMadeAgainAsItWas)
{
    saveNumbers({3});
    EXPECT_EQ(store.storedNumbers(), std::vector<int>{3});
    // The models saved in saveNumbers are gone by now, so a fresh recorder(3) serves as the
    // expected layout.
    const auto saved = recorder(3);
    const auto loaded = store.load(3, context);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->number(), 3);
    EXPECT_EQ(loaded->rows(), saved->rows());
    for (int n = 0; n < saved->rowCount(); ++n) {
        EXPECT_EQ(loaded->style(n).colour, saved->style(n).colour) << n;
        EXPECT_EQ(loaded->style(n).normalWidth, saved->style(n).normalWidth) << n;
        EXPECT_EQ(loaded->style(n).dotted, saved->style(n).dotted) << n;
        EXPECT_EQ(loaded->style(n).rightAxis, saved->style(n).rightAxis) << n;
    }
    const RecorderView& view = loaded->view();
    EXPECT_EQ(view.caption, saved->view().caption);
    EXPECT_EQ(view.frame, saved->view().frame);
    EXPECT_TRUE(view.placement.right);
    EXPECT_EQ(view.listWidth, 180);
    EXPECT_EQ(view.leftAxis.min, -5.5);
    EXPECT_EQ(view.leftAxis.max, 250.0);
    EXPECT_EQ(view.timeAxis.min, 46366.0); // doubles kept to the last bit
    EXPECT_EQ(view.timeAxis.max, 46366.25);
    EXPECT_EQ(view.chartTitle, saved->view().chartTitle);
    EXPECT_EQ(view.titleFont, saved->view().titleFont);
    EXPECT_EQ(view.options, saved->view().options);

    // Labels wait for the points, then go to the point with the stored index.
    EXPECT_TRUE(loaded->hasPendingLabels());
    // The same ten times as at saving, so the stored index 7 exists when the labels are attached.
    for (int p = 0; p < 10; ++p)
        loaded->store().addRow(46366.0 + p / 1440.0, std::vector<float>{1.0f, 2.0f, 3.0f});
    loaded->attachPendingLabels();
    EXPECT_EQ(loaded->labelsOf(2), (std::vector<PointLabel>{{7, QStringLiteral("пуск")}}));
    // Recorder 4 was never saved, so load returns nothing for it.
    EXPECT_FALSE(store.load(4, context));
}

TEST_F(RecorderLayoutStoreTest, forgettingOneRecorderKeepsTheOthersRestorable)
{
    saveNumbers({1, 4, 6});
    ASSERT_TRUE(store.forget(4).ok);
    EXPECT_EQ(store.storedNumbers(), (std::vector<int>{1, 6}));
    {
        QSettings settings(configFile(), QSettings::IniFormat);
        // Three saved recorders are listed as Ch1 to Ch3. After forgetting one, only two entries
        // remain, so the count drops to 2 and Ch3 disappears.
        EXPECT_EQ(settings.value(QStringLiteral("Child/ChildCount")).toInt(), 2);
        settings.beginGroup(QStringLiteral("Child"));
        EXPECT_FALSE(settings.childGroups().contains(QStringLiteral("ch4")));
        EXPECT_FALSE(settings.contains(QStringLiteral("Ch3")));
    }
    EXPECT_TRUE(store.load(6, context));
    EXPECT_FALSE(store.load(4, context));

    // A recorder that was never stored changes nothing.
    const QByteArray before = store.groupText();
    ASSERT_TRUE(store.forget(9).ok);
    EXPECT_EQ(store.groupText(), before);
}

TEST_F(RecorderLayoutStoreTest, circularModeIsNotStoredAndKeepsNoSeriesLooks)
{
    const auto circular = recorder(2);
    circular->view().circular = true;
    ASSERT_TRUE(store.save({circular.get()}).ok);
    {
        QSettings settings(configFile(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Child/ch2"));
        // The row name is still saved, but neither a colour nor the label count of series 2, which
        // holds a label, is saved in circular mode.
        EXPECT_TRUE(settings.contains(QStringLiteral("Name0")));
        EXPECT_FALSE(settings.contains(QStringLiteral("Color0")));
        EXPECT_FALSE(settings.contains(QStringLiteral("LCount2")));
    }
    const auto loaded = store.load(2, context);
    ASSERT_TRUE(loaded);
    // The circular flag itself is not restored, and the rows still are.
    EXPECT_FALSE(loaded->view().circular);
    EXPECT_EQ(loaded->rows(), circular->rows());
}

TEST_F(RecorderLayoutStoreTest, valueNamesAreFoundWhateverTheirCase)
{
    {
        // The keys are written straight through QSettings in mixed case, bypassing the store. Each
        // one differs in case from the others' spelling, such as childcount, CH1, TAG and NAME0.
        QSettings settings(configFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Child/childcount"), 1);
        settings.setValue(QStringLiteral("Child/CH1"), 5);
        settings.setValue(QStringLiteral("Child/Ch5/TAG"), 5);
        settings.setValue(QStringLiteral("Child/Ch5/dcount"), 1);
        settings.setValue(QStringLiteral("Child/Ch5/NAME0"), QStringLiteral("Печь"));
        settings.setValue(QStringLiteral("Child/Ch5/lcount0"), 1);
        // The label points at index 2, but the loaded model has no points yet, so the label can
        // only be pending.
        settings.setValue(QStringLiteral("Child/Ch5/labelind0.0"), 2);
        settings.setValue(QStringLiteral("Child/Ch5/LABELTXT0.0"), QStringLiteral("метка"));
    }
    EXPECT_EQ(store.storedNumbers(), std::vector<int>{5});
    const auto loaded = store.load(5, context);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->number(), 5);
    ASSERT_EQ(loaded->rowCount(), 1);
    EXPECT_EQ(loaded->row(0).caption, QStringLiteral("Печь"));
    EXPECT_TRUE(loaded->hasPendingLabels());
}

} // namespace
} // namespace vostrand::recorders
