// The database mode of the archive dialog ("подкачать в базу"): the list with marks and the
// time the database holds of each device, and the loop that downloads every marked device
// in turn (each a Bus job) and adds what is newer to the database (off the window's thread).
#include "archives/ui/archive_download_dialog.h"
#include "core/background_job.h"
#include "core/date_time.h"
#include "core/lang.h"
#include "core/program_version.h"
#include "core/station.h"
#include "core/text_table.h"
#include "core/ui/message_asker.h"
#include "storage/archive_rows_store.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

namespace vostrand::archives::ui {

namespace {

// Converts a time held as a day count (the form used by the database and the device records) to
// "dd.MM.yy HH:mm" for the third column.
QString shortTime(double days)
{
    return core::DateTime::toDateTime(days).toString(QStringLiteral("dd.MM.yy HH:mm"));
}

// Only Modbus devices that are not math devices get a mark in database mode and can enter the
// loop.
bool hasArchive(const core::DeviceRecord& device)
{
    return device.isModbus() && !device.isMathDevice();
}

int decimalAddress(const core::DeviceRecord& device)
{
    // NetAdress is parsed as hexadecimal, so "1A" becomes 26. This number keys m_databaseTimes and
    // the addresses passed to loadedUpTo. A non-hex address gives 0.
    return device.NetAdress.toInt(nullptr, 16);
}

} // namespace

// One pass over the marked devices.
struct ArchiveDownloadDialog::DatabaseLoop
{
    // Row numbers, which index both m_list and m_devices because the two share one order.
    std::vector<int> devices; // indices, in list order
    // Advanced before a device's download starts, so it counts devices already started.
    std::size_t next = 0;
    // The row whose download or database load is in progress; deviceDownloaded and deviceLoaded
    // write their results into this row's item.
    int current = -1;
    std::optional<double> held; // what the database held of the current device
    // A single end time for every device, fixed when the loop starts; it is later stored as each
    // device's rtim.
    QDateTime to;
    // Sum of the rows added by every device whose database load succeeded.
    qint64 rows = 0;
    bool stopped = false; // "Прервать": no device after the current one
    // Set only between a device's answered download and deviceLoaded; showDatabaseProgress reads
    // its progress.
    std::shared_ptr<ArchiveDatabaseLoad> load;
};

void ArchiveDownloadDialog::connectDatabaseMode()
{
    connect(m_databaseMode, &QRadioButton::toggled, this,
            &ArchiveDownloadDialog::databaseModeToggled);
    connect(m_list, &QTreeWidget::itemChanged, this, &ArchiveDownloadDialog::markChanged);
    // Only raises the flag: the current device still finishes its download and load, and
    // loadNextDevice then ends the loop instead of starting the next one.
    connect(m_abort, &QPushButton::clicked, this, [this] {
        if (m_loop)
            m_loop->stopped = true;
    });
    // The same timer runs in both modes; showDatabaseProgress does nothing unless a database load
    // is running.
    connect(m_progressTimer, &QTimer::timeout, this, &ArchiveDownloadDialog::showDatabaseProgress);
    // After the selection's own handler: in database mode OK follows the marks.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        if (inDatabaseMode())
            updateDatabaseOk();
    });
}

// loadNextDevice takes its end from m_loop->to, not from "до", so database mode hides that picker.
void ArchiveDownloadDialog::setToShown(bool shown)
{
    m_to->setVisible(shown);
    // The form that holds "до" is not kept in a member, so its caption is found through
    // labelForField on every QFormLayout under the dialog.
    for (auto* form : layout()->findChildren<QFormLayout*>()) {
        if (QWidget* label = form->labelForField(m_to))
            label->setVisible(shown);
    }
}

bool ArchiveDownloadDialog::inDatabaseMode() const
{
    return m_databaseMode->isChecked();
}

void ArchiveDownloadDialog::databaseModeToggled(bool on)
{
    if (on)
        enterDatabaseMode();
    else
        leaveDatabaseMode();
}

// Reads the database location from the latest snapshot's settings, marks the devices from their
// saved ybase flags, and starts a background read of the time the database holds for every
// address; the result arrives in showDatabaseTimes.
void ArchiveDownloadDialog::enterDatabaseMode()
{
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    m_database = snapshot ? storage::DatabaseLocation::parse(snapshot->settings.databaseFile())
                          : std::nullopt;
    if (!m_database) {
        m_context.asker->inform(this, QString(), core::withLineFeeds(m_lang.text(u"ArcNoBase")));
        // Checking the archive button unchecks this one, so databaseModeToggled(false) runs
        // leaveDatabaseMode and restores the archive view.
        m_archiveMode->setChecked(true);
        return;
    }
    m_list->headerItem()->setText(kThirdColumn, m_lang.text(u"ArcDbUpTo"));
    // Without the blocker, setting check states would fire itemChanged and markChanged would write
    // every ybase back to the station.
    const QSignalBlocker quiet(m_list);
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        const core::DeviceRecord& device = m_devices.at(row);
        item->setText(kThirdColumn, QString());
        if (hasArchive(device))
            item->setCheckState(0, device.ybase ? Qt::Checked : Qt::Unchecked);
    }
    m_label->setText(m_lang.text(u"ArcDbReading"));
    m_status->setText(m_lang.text(u"ArcDbStatus") + m_database->displayText());
    setToShown(false);
    // Cleared so that OK stays disabled, since updateDatabaseOk requires the times, until this
    // read comes back.
    m_databaseTimes.reset();
    updateDatabaseOk();
    std::vector<int> addresses;
    for (const core::DeviceRecord& device : m_devices.records())
        addresses.push_back(decimalAddress(device));
    auto done = core::deliverTo<storage::Fetched<std::map<int, double>>>(
        this, [this](storage::Fetched<std::map<int, double>> read) {
            // A failed read has no value and a non-empty error; the empty map only fills the
            // argument.
            showDatabaseTimes(read.value.value_or(std::map<int, double>{}), read.error);
        });
    // The location is copied into the job, so the background work does not read the dialog's
    // members.
    core::startInBackground([location = *m_database, addresses, done = std::move(done)] {
        done(storage::ArchiveRowsStore::loadedUpTo(location, addresses));
    });
}

void ArchiveDownloadDialog::showDatabaseTimes(const std::map<int, double>& times,
                                              const QString& error)
{
    // The user may have left database mode while the read was running; a late result is then
    // dropped.
    if (!inDatabaseMode())
        return;
    // After an error m_databaseTimes stays empty, so OK remains disabled until database mode is
    // entered again.
    if (!error.isEmpty()) {
        m_label->setText(m_lang.text(u"Er_to_base2"));
        m_context.asker->inform(this, QString(),
                                m_database->displayText() + QStringLiteral("\n") + error);
        return;
    }
    m_databaseTimes = times;
    const QSignalBlocker quiet(m_list);
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (hasArchive(m_devices.at(row)))
            m_list->topLevelItem(row)->setText(kThirdColumn, databaseTimeText(m_devices.at(row)));
    }
    m_label->setText(m_lang.text(u"ArcDbMark"));
    updateDatabaseOk();
    emit databaseTimesShown();
}

void ArchiveDownloadDialog::leaveDatabaseMode()
{
    // Stopping the loop first keeps its callbacks from writing database results into the
    // archive-mode list.
    stopDatabaseLoad();
    const QSignalBlocker quiet(m_list);
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        m_list->topLevelItem(row)->setData(0, Qt::CheckStateRole, QVariant());
    showProtocols();
    setToShown(true);
    m_label->clear();
    showArchiveFolder();
    m_ok->setEnabled(false);
    // Selecting the device again restores the archive-mode state for it, including whether OK can
    // be enabled.
    if (m_selected >= 0)
        selectDevice(m_selected);
}

// Writes the mark to the dialog's device copy and, through the acquisition thread, to the
// station's device found by NetAdress. Changes in other columns or outside database mode are
// ignored.
void ArchiveDownloadDialog::markChanged(QTreeWidgetItem* item, int column)
{
    const int row = m_list->indexOfTopLevelItem(item);
    if (column != 0 || !inDatabaseMode() || !m_devices.isValidIndex(row))
        return;
    const bool marked = item->checkState(0) == Qt::Checked;
    m_devices.edit(row, [marked](core::DeviceRecord& record) { record.ybase = marked; });
    const QString netAdress = m_devices.at(row).NetAdress;
    m_acquisition.post([netAdress, marked](core::Station& station, comm::Bus&) {
        if (const auto found = station.devices().FindDeviceByAddress(netAdress))
            station.devices().edit(*found,
                                   [marked](core::DeviceRecord& record) { record.ybase = marked; });
    });
    // A newly marked row shows its database time again, replacing any earlier result text.
    if (marked && m_databaseTimes)
        item->setText(kThirdColumn, databaseTimeText(m_devices.at(row)));
    updateDatabaseOk();
}

// Sets "до" to now plus the database reach and "от" to the time the database holds. When the
// database holds nothing, "от" keeps its value, and loadNextDevice uses that as the start.
void ArchiveDownloadDialog::databaseArchiveChecked(int deviceIndex, bool present)
{
    updateDatabaseOk();
    if (!present)
        return;
    const core::DeviceRecord& device = m_devices.at(deviceIndex);
    m_to->setDateTime(QDateTime::currentDateTime().addSecs(ArchiveDownload::kDatabaseReachSeconds));
    if (const auto held = databaseTime(device))
        m_from->setDateTime(core::DateTime::toDateTime(*held));
    m_label->setText(m_lang.text(u"ArcDbMarked"));
}

void ArchiveDownloadDialog::updateDatabaseOk()
{
    bool marked = false;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        marked = marked || m_list->topLevelItem(row)->checkState(0) == Qt::Checked;
    // OK needs at least one marked row, the database times already read, and no loop running.
    m_ok->setEnabled(marked && m_databaseTimes.has_value() && !m_loop);
}

// Returns nullopt both before the times are read and for a device the database holds nothing of.
std::optional<double> ArchiveDownloadDialog::databaseTime(const core::DeviceRecord& device) const
{
    if (!m_databaseTimes)
        return std::nullopt;
    const auto found = m_databaseTimes->find(decimalAddress(device));
    if (found == m_databaseTimes->end())
        return std::nullopt;
    return found->second;
}

QString ArchiveDownloadDialog::databaseTimeText(const core::DeviceRecord& device) const
{
    const auto held = databaseTime(device);
    return held ? shortTime(*held) : m_lang.text(u"ArcDbNone");
}

void ArchiveDownloadDialog::startDatabaseLoad()
{
    // Refuses to start while a loop or a single download runs, or without the database and its
    // times.
    if (m_loop || downloading() || !m_database || !m_databaseTimes)
        return;
    auto loop = std::make_shared<DatabaseLoop>();
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (m_list->topLevelItem(row)->checkState(0) == Qt::Checked &&
            hasArchive(m_devices.at(row)))
            loop->devices.push_back(row);
    }
    // With nothing to load the dialog is neither locked nor started.
    if (loop->devices.empty())
        return;
    loop->to = QDateTime::currentDateTime().addSecs(ArchiveDownload::kDatabaseReachSeconds);
    m_loop = std::move(loop);
    setLocked(true);
    m_progressTimer->start();
    loadNextDevice();
}

// Ends the loop once it is stopped or every device has run. Otherwise it downloads the next device
// from its database time (or from "от") up to the shared end, with the same listing options and
// "Archives" folder as archive mode.
void ArchiveDownloadDialog::loadNextDevice()
{
    if (!m_loop)
        return;
    if (m_loop->stopped || m_loop->next >= m_loop->devices.size())
        return finishDatabaseLoad();
    const int index = m_loop->devices[m_loop->next++];
    const core::DeviceRecord& device = m_devices.at(index);
    m_loop->current = index;
    m_loop->held = databaseTime(device);
    // Dropped so that the progress label shows no old load while this device downloads.
    m_loop->load.reset();
    ArchiveRequest request;
    request.device = device;
    request.deviceIndex = index;
    // Nothing loaded yet: from the start the dialog shows.
    request.from = m_loop->held ? core::DateTime::toDateTime(*m_loop->held) : m_from->dateTime();
    request.to = m_loop->to;
    request.listing = m_listing->isChecked();
    request.listFiles = m_listFiles->isChecked();
    if (!m_dataFolder.isEmpty())
        request.archivesFolder = QDir(m_dataFolder).filePath(QStringLiteral("Archives"));
    request.format = m_context.regional;
    request.programTitle = core::programTitle();
    m_download = std::make_shared<ArchiveDownload>(request, m_lang.table());
    // The outcome is ignored; deviceDownloaded judges the device by its result.
    runDownload([this](comm::BusJob::Outcome) { deviceDownloaded(); });
}

void ArchiveDownloadDialog::deviceDownloaded()
{
    // Moving m_download out makes downloading() false again before the next device starts.
    const std::shared_ptr<ArchiveDownload> download = std::move(m_download);
    if (!m_loop || !download)
        return;
    const ArchiveDownloadResult& result = download->result();
    QTreeWidgetItem* item = m_list->topLevelItem(m_loop->current);
    if (!result.messages.isEmpty())
        item->setToolTip(kThirdColumn,
                         core::withLineFeeds(result.messages.join(QLatin1Char('\r'))));
    // A device that did not answer is skipped without a database step.
    if (!result.answered) {
        item->setText(kThirdColumn, m_lang.text(u"ArcNoAnswer"));
        return loadNextDevice();
    }
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    // Without a snapshot the service zone falls back to 32000.
    const int serviceZone = snapshot ? snapshot->settings.serviceZone() : 32000;
    m_loop->load = std::make_shared<ArchiveDatabaseLoad>(*m_database, serviceZone);
    auto done = core::deliverTo<ArchiveDatabaseLoadResult>(
        this, [this](ArchiveDatabaseLoadResult loaded) { deviceLoaded(loaded); });
    // The result, address and held time are copied into the job, and its result comes back to
    // deviceLoaded.
    core::startInBackground([load = m_loop->load, result,
                             netAdress = download->request().device.NetAdress, held = m_loop->held,
                             done = std::move(done)] { done(load->run(result, netAdress, held)); });
}

void ArchiveDownloadDialog::deviceLoaded(const ArchiveDatabaseLoadResult& loaded)
{
    if (!m_loop)
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(m_loop->current);
    const core::DeviceRecord& device = m_devices.at(m_loop->current);
    m_loop->load.reset();
    // A failed load marks the row and its tooltip, and the loop goes on with the next device.
    if (!loaded.ok()) {
        item->setText(kThirdColumn, m_lang.text(u"Er_to_base2"));
        item->setToolTip(kThirdColumn, loaded.error);
        return loadNextDevice();
    }
    m_loop->rows += loaded.rows;
    // When the load reports no new time, the row keeps the time held before.
    const std::optional<double> upTo = loaded.upTo ? loaded.upTo : m_loop->held;
    item->setText(kThirdColumn,
                  QStringLiteral("+ ") + (upTo ? shortTime(*upTo) : m_lang.text(u"ArcDbNone")));
    // Updating m_databaseTimes lets a later mark or a second run start from the new time. ltim and
    // rtim go to the station's device as day counts.
    if (upTo) {
        (*m_databaseTimes)[decimalAddress(device)] = *upTo;
        // The device keeps the time for its hint and the next load.
        const QString netAdress = device.NetAdress;
        const double ltim = *upTo;
        const double rtim = core::DateTime::toDays(m_loop->to);
        m_acquisition.post([netAdress, ltim, rtim](core::Station& station, comm::Bus&) {
            if (const auto found = station.devices().FindDeviceByAddress(netAdress))
                station.devices().edit(*found, [ltim, rtim](core::DeviceRecord& record) {
                    record.ltim = ltim;
                    record.rtim = rtim;
                });
        });
    }
    loadNextDevice();
}

void ArchiveDownloadDialog::finishDatabaseLoad()
{
    // rows is taken before m_loop is reset, because the reset destroys it.
    m_progressTimer->stop();
    const qint64 rows = m_loop->rows;
    m_loop.reset();
    setLocked(false);
    // If the user left database mode during the run, "до" is shown again here.
    setToShown(!inDatabaseMode());
    updateDatabaseOk();
    const QString count = QString::number(rows) + m_lang.text(u"ArcDbRecords");
    const QString status =
        m_lang.text(u"ArcDbLoaded") + m_database->shortName() + QLatin1Char(' ') + count;
    m_label->setText(status.trimmed());
    emit databaseLoadFinished(rows, status);
    const QString caption = m_lang.text(u"BaseReload") + QLatin1Char(' ') + count;
    const QString question =
        m_lang.text(u"BaseOpen") + QStringLiteral(" \r\r") + m_database->displayText();
    // Answering Yes only emits databaseViewWanted; opening the database is left to whoever is
    // connected.
    if (m_context.asker->ask(this, caption, core::withLineFeeds(question),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        emit databaseViewWanted();
}

void ArchiveDownloadDialog::showDatabaseProgress()
{
    if (!m_loop || !m_loop->load)
        return;
    m_label->setText(
        ArchiveDatabaseLoad::label(m_lang.text(u"ArcDbFilling"), m_loop->load->progress()));
}

// The loop itself ends when the current device's work reaches loadNextDevice, which sees the flag.
void ArchiveDownloadDialog::stopDatabaseLoad()
{
    if (!m_loop)
        return;
    m_loop->stopped = true;
    m_downloads->stop();
}

} // namespace vostrand::archives::ui
