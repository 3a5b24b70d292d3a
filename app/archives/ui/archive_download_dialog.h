#pragma once

#include "acquisition/ui/dialog_context.h"
#include "acquisition/ui/job_runner.h"
#include "archives/archive_database_load.h"
#include "archives/archive_download.h"
#include "archives/device_clock_check.h"
#include "core/device_table.h"
#include "storage/database_location.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QDialog>

class QBoxLayout;
class QCheckBox;
class QDialogButtonBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace vostrand::core {
class Lang;
}

namespace vostrand::archives::ui {

// "Архивы из внутренней памяти приборов" (`TOKRightDlg1`): pick a device and an interval,
// OK reads that part of its archive into a text archive in the data folder's "Archives";
// in database mode ("подкачать в базу") OK reads every marked device in turn from the time
// the database holds of it and adds what is newer to the database.
// The reading is a Bus job: the window stays live, the gauge moves, "Прервать" stops it after
// the exchange in flight, and polling passes run in between.
class ArchiveDownloadDialog : public QDialog
{
    Q_OBJECT

public:
    // What happens to a saved text archive: the archive reader takes it with the device's
    // index and interval (records outside it are not merged).
    using ReaderHandOver =
        std::function<void(const ArchiveDownloadResult& result, int deviceIndex)>;

    ArchiveDownloadDialog(acquisition::AcquisitionThread& acquisition, const core::Lang& lang,
                          acquisition::ui::DialogContext context, ReaderHandOver handOver,
                          QWidget* parent = nullptr);
    ~ArchiveDownloadDialog() override;

    // `N23Click`: "Нет приборов" for an empty device list, else the dialog (shown, deleted
    // when closed), for the caller to connect to.
    static ArchiveDownloadDialog* run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                                      const core::Lang& lang,
                                      const acquisition::ui::DialogContext& context,
                                      ReaderHandOver handOver);

    bool downloading() const { return m_download != nullptr; }
    void selectDevice(int index);
    void accept() override; // OK: the download, then the hand-over
    void reject() override;

    // Database mode.
    bool inDatabaseMode() const;
    bool loadingIntoDatabase() const { return m_loop != nullptr; }
    // "Править время начала": to the "от" picker, or "Сначала выберите прибор".
    void editStartTime();
    // "?": what the dialog does and where the files go.
    void showHelp();

signals:
    void archiveChecked(bool present);
    void downloadFinished();
    // Database mode: the database's times are in the list.
    void databaseTimesShown();
    // Database mode: the loop over the marked devices has ended; `status` is the main
    // window's " подкачано из приборов в базу ..." text.
    void databaseLoadFinished(qint64 rows, const QString& status);
    // The user asked to see the database after a load.
    void databaseViewWanted();
    void clockCheckFinished();

private:
    // Database mode, in archive_download_dialog_database.cpp.
    struct DatabaseLoop;
    void connectDatabaseMode();
    void setToShown(bool shown); // "до" and its caption
    void databaseModeToggled(bool on);
    void enterDatabaseMode();
    void leaveDatabaseMode();
    void showDatabaseTimes(const std::map<int, double>& times, const QString& error);
    void markChanged(QTreeWidgetItem* item, int column);
    void databaseArchiveChecked(int deviceIndex, bool present);
    void updateDatabaseOk();
    void startDatabaseLoad();
    void loadNextDevice();
    void deviceDownloaded();
    void deviceLoaded(const ArchiveDatabaseLoadResult& loaded);
    void finishDatabaseLoad();
    void showDatabaseProgress();
    void stopDatabaseLoad();
    QString databaseTimeText(const core::DeviceRecord& device) const;
    std::optional<double> databaseTime(const core::DeviceRecord& device) const;

    void buildControls();
    // The list's third column: protocol, clock check or time in the database, by mode.
    static constexpr int kThirdColumn = 2;

    void fillDevices();
    // Archive mode's third column and status: the protocols, the "Archives" folder.
    void showProtocols();
    void showArchiveFolder();
    void archiveTypeRead(int deviceIndex, std::optional<quint16> type);
    // The download in m_download, stopped by its own abort so that it saves what it read.
    void runDownload(acquisition::ui::JobRunner::Finished done);
    void setLocked(bool locked);
    void showProgress();
    void finished();

    void addListingView(QBoxLayout* layout);
    void addHelpAndStartTimeMenu(QDialogButtonBox* buttons);
    void startClockCheck(const core::TextTable& texts);
    void clockChecked(int deviceIndex, const QString& text);
    void showListing();

    acquisition::AcquisitionThread& m_acquisition;
    const core::Lang& m_lang;
    acquisition::ui::DialogContext m_context;
    ReaderHandOver m_handOver;
    core::DeviceTable m_devices;
    QString m_dataFolder;
    int m_selected = -1;
    std::shared_ptr<ArchiveDownload> m_download;
    acquisition::ui::JobRunner* m_downloads;
    acquisition::ui::JobRunner* m_clockCheck;

    QTreeWidget* m_list = nullptr;
    QRadioButton* m_archiveMode = nullptr;
    QRadioButton* m_databaseMode = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_memo = nullptr;
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QCheckBox* m_listing = nullptr;
    QCheckBox* m_listFiles = nullptr;
    QPushButton* m_abort = nullptr;
    QProgressBar* m_gauge = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPlainTextEdit* m_listingView = nullptr;
    QTimer* m_progressTimer = nullptr;

    // Database mode.
    std::optional<storage::DatabaseLocation> m_database;
    std::optional<std::map<int, double>> m_databaseTimes; // by decimal address, once read
    std::shared_ptr<DatabaseLoop> m_loop; // shared: made and read in the database file only
};

} // namespace vostrand::archives::ui
