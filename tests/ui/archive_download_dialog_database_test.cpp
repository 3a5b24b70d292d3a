// The archive dialog's database mode: the marks and times of the list, the loop over the
// marked devices into an SQLite file, and the question that offers the database view.
#include "archive_dialog_fixture.h"
#include "archives/ui/archive_download_dialog.h"
#include "core/date_time.h"
#include "storage/database_queries.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace vostrand::archives::ui {
namespace {

using testing::ArchiveDialogFixture;
using testing::kArchiveStart;

// Files of 3000 records 1 s apart with 60 s from a file's last record to the next file: the
// third file ends 2 × (2999 + 60) + 2999 s in, so from here on it holds 118 records.
const QDateTime kLastFileTail = kArchiveStart.addSecs(9000);
const QDateTime kLastRecord = kArchiveStart.addSecs(9117);

// Device 5 with an archive and device 6 that does not answer, on a pty (RTU), with an SQLite
// file as the database.
class ArchiveDatabaseModeTest : public ArchiveDialogFixture
{
protected:
    void SetUp() override
    {
        ArchiveDialogFixture::SetUp();
        ASSERT_FALSE(m_simulator.addInstrument(archived(5, 3, 3000, 1000)));
        startLine();
        if (HasFatalFailure())
            return;
        startDevices({5, 6}, [database = database()](core::Station& station) {
            station.settings().set(core::SettingKey::DatabaseFile, database);
        });
    }

    QString database() const { return m_folder.filePath(QStringLiteral("base.db")); }

    std::unique_ptr<ArchiveDownloadDialog> makeDialog()
    {
        auto dialog = std::make_unique<ArchiveDownloadDialog>(
            acquisition(), m_lang, context(), ArchiveDownloadDialog::ReaderHandOver{});
        m_list = dialog->findChild<QTreeWidget*>("TntListView1");
        return dialog;
    }

    // Switches to database mode and waits for the database's times.
    void enterDatabaseMode(ArchiveDownloadDialog& dialog)
    {
        bool shown = false;
        QObject::connect(&dialog, &ArchiveDownloadDialog::databaseTimesShown,
                         [&shown] { shown = true; });
        dialog.findChildren<QRadioButton*>().at(1)->setChecked(true);
        ASSERT_TRUE(waitFor([&] { return shown; }));
    }

    // OK, then the rows added once the loop is over.
    qint64 runLoop(ArchiveDownloadDialog& dialog)
    {
        std::optional<qint64> rows;
        QObject::connect(&dialog, &ArchiveDownloadDialog::databaseLoadFinished,
                         [&rows](qint64 count, const QString& status) {
                             rows = count;
                             EXPECT_EQ(status, QStringLiteral(" подкачано из приборов в базу "
                                                              "base.db %1 записей")
                                                   .arg(count));
                         });
        dialog.accept();
        EXPECT_TRUE(dialog.loadingIntoDatabase());
        EXPECT_FALSE(m_list->isEnabled());
        EXPECT_TRUE(waitFor([&] { return rows.has_value(); }, 30000));
        return rows.value_or(-1);
    }

    QTreeWidget* m_list = nullptr;
};

TEST_F(ArchiveDatabaseModeTest, marksLoadWhatIsNewAndASecondOkLoadsNothing)
{
    auto dialog = makeDialog();
    enterDatabaseMode(*dialog);
    EXPECT_EQ(m_list->headerItem()->text(2), QStringLiteral("подкачано до"));
    EXPECT_EQ(m_list->topLevelItem(0)->text(2), QStringLiteral("Нет подкачанных"));
    EXPECT_TRUE(dialog->findChild<QDateTimeEdit*>("DateTimePicker3")->isHidden());
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled()) << "nothing marked";
    m_list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    m_list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(ok->isEnabled());
    // Nothing loaded yet: from the start the dialog shows.
    dialog->findChild<QDateTimeEdit*>("DateTimePicker4")->setDateTime(kLastFileTail);
    m_asker.answer(QMessageBox::Yes);
    bool viewWanted = false;
    QObject::connect(dialog.get(), &ArchiveDownloadDialog::databaseViewWanted,
                     [&viewWanted] { viewWanted = true; });

    // The last 118 records of the third file, two channels each; device 6 is silent.
    EXPECT_EQ(runLoop(*dialog), 236);
    EXPECT_EQ(m_list->topLevelItem(0)->text(2), QStringLiteral("+ 01.03.26 12:31"));
    EXPECT_EQ(m_list->topLevelItem(1)->text(2), QStringLiteral("не отвечает"));
    ASSERT_FALSE(m_asker.asked.empty());
    EXPECT_EQ(m_asker.asked.back().caption, QStringLiteral("Подкачано 236 записей"));
    EXPECT_EQ(m_asker.asked.back().text, QStringLiteral("Открыть базу ? \n\n") + database());
    EXPECT_TRUE(viewWanted);
    const auto location = storage::DatabaseLocation::sqliteFile(database());
    const auto counted = storage::DatabaseQueries::count(location, 0.0, 1e6);
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(counted.value->total, 236);
    // The device keeps its mark and the time for the next load.
    ASSERT_TRUE(waitFor([&] {
        const core::DeviceRecord& device = snapshot()->devices.at(0);
        return device.ybase && device.ltim == core::DateTime::toDays(kLastRecord);
    }));

    EXPECT_EQ(runLoop(*dialog), 0);
    EXPECT_EQ(storage::DatabaseQueries::count(location, 0.0, 1e6).value->total, 236);
}

TEST_F(ArchiveDatabaseModeTest, abortEndsTheLoopAfterTheDeviceInFlight)
{
    auto dialog = makeDialog();
    enterDatabaseMode(*dialog);
    m_list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    m_list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    dialog->findChild<QDateTimeEdit*>("DateTimePicker4")->setDateTime(kArchiveStart);
    std::optional<qint64> rows;
    QObject::connect(dialog.get(), &ArchiveDownloadDialog::databaseLoadFinished,
                     [&rows](qint64 count, const QString&) { rows = count; });
    dialog->accept();
    // Once the records stream in.
    const auto labels = dialog->findChildren<QLabel*>();
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text().startsWith(QStringLiteral("Файл "));
        });
    }));
    dialog->findChild<QPushButton*>("SpeedButton27G")->click();
    ASSERT_TRUE(waitFor([&] { return rows.has_value(); }, 10000));
    // What came before "Прервать" is kept; the silent device was never asked.
    EXPECT_TRUE(m_list->topLevelItem(0)->text(2).startsWith(QStringLiteral("+ ")));
    EXPECT_EQ(m_list->topLevelItem(1)->text(2), QStringLiteral("Нет подкачанных"));
    EXPECT_TRUE(m_list->isEnabled());
}

TEST_F(ArchiveDatabaseModeTest, withoutADatabaseTheModeIsRefusedWithItsMessage)
{
    m_acquisition->post([](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::DatabaseFile, QString());
    });
    ASSERT_TRUE(waitFor([&] { return snapshot()->settings.databaseFile().isEmpty(); }));
    auto dialog = makeDialog();
    auto* databaseMode = dialog->findChildren<QRadioButton*>().at(1);
    databaseMode->setChecked(true);
    EXPECT_FALSE(databaseMode->isChecked());
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_EQ(m_asker.asked[0].text,
              QStringLiteral("Не выбрана база данных\n\nВыберите или создайте базу"));
    EXPECT_EQ(m_list->headerItem()->text(2), QStringLiteral("протокол"));
}

} // namespace
} // namespace vostrand::archives::ui
