/*
 * Downloads a chosen device's file archive over Modbus for a time interval, and optionally checks
 * every device's clock. The constructor copies the devices, data folder and clock setting from the
 * acquisition thread's last snapshot, builds the controls and fills one list row per device.
 * Selecting a row asks the station's thread for the device's archive type; the answer enables the
 * interval pickers and OK. accept builds an ArchiveRequest and runs an ArchiveDownload job while a
 * timer polls its progress and listing. finished unlocks the controls, shows the result's
 * messages, stores the interval back into the station's device record and, when something was
 * saved, closes the dialog and hands the result over.
 */
#include "archives/ui/archive_download_dialog.h"

#include "archives/archive_download_files.h"
#include "comm/bus.h"
#include "comm/modbus_exchanges.h"
#include "core/command_queue.h"
#include "core/date_time.h"
#include "core/lang.h"
#include "core/program_version.h"
#include "core/station.h"
#include "core/ui/message_asker.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vostrand::archives::ui {

namespace {

// Poll period of the progress timer: both the gauge and the listing view are refreshed at this
// rate.
constexpr int kProgressMs = 200;
constexpr int kListMinimumWidth = 420;

// Seconds and milliseconds are dropped, so 12:34:56.7 becomes 12:34. A day number of zero or less,
// meaning no stored time, gives the current time.
QDateTime wholeMinutes(double days)
{
    QDateTime time = days > 0 ? core::DateTime::toDateTime(days) : QDateTime::currentDateTime();
    time.setTime(QTime(time.time().hour(), time.time().minute()));
    return time;
}

} // namespace

// Without a snapshot the device list and data folder stay empty, so OK can never become enabled
// (see archiveTypeRead).
ArchiveDownloadDialog::ArchiveDownloadDialog(acquisition::AcquisitionThread& acquisition,
                                             const core::Lang& lang,
                                             acquisition::ui::DialogContext context,
                                             ReaderHandOver handOver, QWidget* parent)
    : QDialog(parent)
    , m_acquisition(acquisition)
    , m_lang(lang)
    , m_context(std::move(context))
    , m_handOver(std::move(handOver))
    , m_downloads(new acquisition::ui::JobRunner(acquisition, this))
    , m_clockCheck(new acquisition::ui::JobRunner(acquisition, this))
{
    setObjectName(QStringLiteral("TOKRightDlg1"));
    setWindowTitle(m_lang.text(u"TOKRightDlg1.Caption"));
    bool correctClocks = false;
    if (const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot()) {
        m_devices = snapshot->devices;
        m_dataFolder = snapshot->settings.dataFolder();
        correctClocks = snapshot->settings.correctDeviceClocks();
    }
    buildControls();
    fillDevices();
    connectDatabaseMode();
    if (correctClocks)
        startClockCheck(lang.table());
}

// The runners stop what still runs.
ArchiveDownloadDialog::~ArchiveDownloadDialog() = default;

// With no snapshot or no devices the user is told so and null is returned. Otherwise the dialog is
// opened with open(), without blocking, and deletes itself on close; the returned pointer is valid
// only until then.
ArchiveDownloadDialog* ArchiveDownloadDialog::run(QWidget* parent,
                                                  acquisition::AcquisitionThread& acquisition,
                                                  const core::Lang& lang,
                                                  const acquisition::ui::DialogContext& context,
                                                  ReaderHandOver handOver)
{
    const acquisition::SnapshotPtr snapshot = acquisition.lastSnapshot();
    if (!snapshot || snapshot->devices.Devcount() == 0) {
        context.asker->inform(parent, QString(), lang.text(u"TOKRightDlg1.NoDevices"));
        return nullptr;
    }
    auto* dialog =
        new ArchiveDownloadDialog(acquisition, lang, context, std::move(handOver), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void ArchiveDownloadDialog::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("TntListView1"));
    m_list->setHeaderLabels({m_lang.text(u"TOKRightDlg1.ColDevice"),
                             m_lang.text(u"TOKRightDlg1.ColAddress"),
                             m_lang.text(u"TOKRightDlg1.ColProtocol")});
    m_list->setRootIsDecorated(false);
    // The third column's texts (" коррекция 60 c", "Нет подкачанных") are read whole.
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setMinimumWidth(kListMinimumWidth);
    layout->addWidget(m_list);

    auto* modes = new QGroupBox(m_lang.text(u"TOKRightDlg1.Modes"), this);
    modes->setObjectName(QStringLiteral("TntRadioGroup1"));
    modes->setToolTip(m_lang.text(u"TOKRightDlg1.ModesHint"));
    auto* modesLayout = new QHBoxLayout(modes);
    m_archiveMode = new QRadioButton(m_lang.text(u"TOKRightDlg1.ModeArchive"), modes);
    m_databaseMode = new QRadioButton(m_lang.text(u"TOKRightDlg1.ModeBase"), modes);
    m_archiveMode->setChecked(true);
    modesLayout->addWidget(m_archiveMode);
    modesLayout->addWidget(m_databaseMode);
    layout->addWidget(modes);

    m_label = new QLabel(this);
    m_memo = new QLabel(this);
    layout->addWidget(m_label);
    layout->addWidget(m_memo);

    auto* interval = new QFormLayout;
    m_from = new QDateTimeEdit(this);
    m_from->setObjectName(QStringLiteral("DateTimePicker4"));
    m_to = new QDateTimeEdit(this);
    m_to->setObjectName(QStringLiteral("DateTimePicker3"));
    for (QDateTimeEdit* picker : {m_from, m_to}) {
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        picker->setCalendarPopup(true);
        // The pickers stay disabled until the selected device reports a file archive.
        picker->setEnabled(false);
    }
    interval->addRow(m_lang.text(u"TOKRightDlg1.From"), m_from);
    interval->addRow(m_lang.text(u"TOKRightDlg1.To"), m_to);
    layout->addLayout(interval);

    auto* options = new QHBoxLayout;
    m_listing = new QCheckBox(m_lang.text(u"TOKRightDlg1.Listing"), this);
    m_listing->setObjectName(QStringLiteral("CheckBoxView"));
    m_listing->setToolTip(m_lang.text(u"TOKRightDlg1.ListingHint"));
    m_listFiles = new QCheckBox(m_lang.text(u"TOKRightDlg1.ListFiles"), this);
    m_listFiles->setObjectName(QStringLiteral("TntCheckBox1"));
    m_abort = new QPushButton(m_lang.text(u"TOKRightDlg1.Abort"), this);
    m_abort->setObjectName(QStringLiteral("SpeedButton27G"));
    m_abort->setVisible(false);
    options->addWidget(m_listing);
    options->addWidget(m_listFiles);
    options->addStretch();
    options->addWidget(m_abort);
    layout->addLayout(options);
    addListingView(layout);

    m_gauge = new QProgressBar(this);
    m_gauge->setValue(0);
    layout->addWidget(m_gauge);
    m_status = new QLabel(this);
    layout->addWidget(m_status);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    // OK stays disabled until a device's archive type has been read.
    m_ok->setEnabled(false);
    addHelpAndStartTimeMenu(buttons);
    layout->addWidget(buttons);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressMs);
    connect(m_progressTimer, &QTimer::timeout, this, &ArchiveDownloadDialog::showProgress);
    connect(buttons, &QDialogButtonBox::accepted, this, &ArchiveDownloadDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ArchiveDownloadDialog::reject);
    connect(m_abort, &QPushButton::clicked, m_downloads, &acquisition::ui::JobRunner::stop);
    // Row numbers equal device indices, because fillDevices adds one row per record in order. A
    // null item, as sent when the list empties, is ignored.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            selectDevice(m_list->indexOfTopLevelItem(item));
    });
}

void ArchiveDownloadDialog::fillDevices()
{
    // NetAdress is hex text shown in decimal: "1A" shows 26, and text that is not hex shows 0. The
    // list owns each item, so the pointer is not kept.
    for (const core::DeviceRecord& device : m_devices.records()) {
        auto* item = new QTreeWidgetItem(
            m_list, {device.Name, QString::number(device.NetAdress.toInt(nullptr, 16)),
                     ArchiveDownloadFiles::protocolText(device)});
        Q_UNUSED(item);
    }
    if (m_devices.Devcount() == 0)
        setWindowTitle(m_lang.text(u"NoTerm1"));
    showArchiveFolder();
}

// Puts the protocol header and texts back in the third column, which startClockCheck takes over
// for clock results.
void ArchiveDownloadDialog::showProtocols()
{
    m_list->headerItem()->setText(kThirdColumn, m_lang.text(u"TOKRightDlg1.ColProtocol"));
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        m_list->topLevelItem(row)->setText(kThirdColumn,
                                           ArchiveDownloadFiles::protocolText(m_devices.at(row)));
}

// The same Archives folder the download writes into (see accept).
void ArchiveDownloadDialog::showArchiveFolder()
{
    m_status->setText(m_dataFolder.isEmpty()
                          ? m_lang.text(u"TOKRightDlg1.NoFolder")
                          : m_lang.text(u"TOKRightDlg1.Folder") +
                                QDir::toNativeSeparators(QDir(m_dataFolder).filePath("Archives")));
}

// Ignored while a download runs. OK is disabled at once, so an answer for the previous device
// cannot leave it enabled. Virtual and non-Modbus devices stop at a label, with no query.
void ArchiveDownloadDialog::selectDevice(int index)
{
    if (!m_devices.isValidIndex(index) || downloading())
        return;
    m_selected = index;
    m_ok->setEnabled(false);
    const core::DeviceRecord& device = m_devices.at(index);
    m_memo->clear();
    if (device.isMathDevice()) {
        m_label->setText(m_lang.text(u"TOKRightDlg1.Virtual"));
        return;
    }
    if (!device.isModbus()) {
        m_label->setText(m_lang.text(u"TOKRightDlg1.OwnProtocol"));
        return;
    }
    m_label->setText(m_lang.text(u"TOKRightDlg1.ReadFrom") + device.Name +
                     m_lang.text(u"TOKRightDlg1.Through") +
                     (device.YesRJ45 ? QStringLiteral(" IP-") : QStringLiteral(" COM-")) +
                     m_lang.text(u"TOKRightDlg1.Port"));
    m_memo->setText(m_lang.text(u"TOKRightDlg1.FileArchive"));
    // The stored interval from the device's last download, written back in finished.
    m_from->setDateTime(wholeMinutes(device.lti));
    m_to->setDateTime(wholeMinutes(device.rti));
    // The query runs on the acquisition thread. The device is captured by value; a serial device
    // first gets its port and baud rate set on the bus.
    acquisition::ui::queryStation<std::optional<quint16>>(
        m_acquisition, this,
        [device](core::Station&, comm::Bus& bus) -> std::optional<quint16> {
            if (!device.YesRJ45)
                bus.usePort({device.Port, device.BaudRate.toInt()});
            return ArchiveDownload::archiveType(bus, device);
        },
        [this, index](std::optional<quint16> type) { archiveTypeRead(index, type); });
}

void ArchiveDownloadDialog::archiveTypeRead(int deviceIndex, std::optional<quint16> type)
{
    // A late answer for another row, or one arriving during a download, changes nothing.
    if (deviceIndex != m_selected || downloading())
        return;
    const bool present = type == ArchiveDownload::kFileArchive;
    if (!present)
        m_memo->setText(m_devices.at(deviceIndex).Name + m_lang.text(u"TOKRightDlg1.NoArchive"));
    m_from->setEnabled(present);
    m_to->setEnabled(present);
    // OK needs both a file archive and a data folder to save into.
    m_ok->setEnabled(present && !m_dataFolder.isEmpty());
    if (inDatabaseMode())
        databaseArchiveChecked(deviceIndex, present);
    emit archiveChecked(present);
}

// Overrides QDialog::accept, so OK does not close the dialog; it closes only in finished, and only
// when something was saved.
void ArchiveDownloadDialog::accept()
{
    if (inDatabaseMode())
        return startDatabaseLoad();
    if (downloading() || !m_devices.isValidIndex(m_selected))
        return;
    ArchiveRequest request;
    request.device = m_devices.at(m_selected);
    request.deviceIndex = m_selected;
    request.from = m_from->dateTime();
    request.to = m_to->dateTime();
    request.listing = m_listing->isChecked();
    request.listFiles = m_listFiles->isChecked();
    request.archivesFolder = QDir(m_dataFolder).filePath(QStringLiteral("Archives"));
    request.format = m_context.regional;
    request.programTitle = core::programTitle();
    m_listingView->clear();
    // The download is shared with the job and with the abort callback, so it outlives finished
    // resetting m_download.
    m_download = std::make_shared<ArchiveDownload>(request, m_lang.table());
    setLocked(true);
    m_gauge->setValue(0);
    m_progressTimer->start();
    runDownload([this](comm::BusJob::Outcome) { finished(); });
}

// The third argument is what the runner calls to stop the job: it aborts the captured download.
void ArchiveDownloadDialog::runDownload(acquisition::ui::JobRunner::Finished done)
{
    m_downloads->start(ArchiveDownload::makeJob(m_download), std::move(done),
                       [download = m_download] { download->abort(); });
}

// Cancel is disabled while locked, but Esc or the window's close button still reach this, so a
// running job is stopped instead of closing the dialog under it.
void ArchiveDownloadDialog::reject()
{
    if (loadingIntoDatabase()) {
        stopDatabaseLoad(); // the dialog stays for the rows' results
        return;
    }
    if (downloading()) {
        m_downloads->stop(); // the dialog closes when the job has ended
        return;
    }
    QDialog::reject();
}

void ArchiveDownloadDialog::setLocked(bool locked)
{
    // Cancel and the device list are locked too, so the selection cannot change during a download;
    // only Abort stays usable.
    for (QWidget* control : std::initializer_list<QWidget*>{m_ok, m_cancel, m_list, m_from, m_to,
                                                            m_archiveMode, m_databaseMode})
        control->setEnabled(!locked);
    m_abort->setVisible(locked);
}

// The maximum is at least 1, so a download that reports nothing yet shows an empty bar rather than
// QProgressBar's busy indicator for a 0..0 range. The value is capped at the maximum.
void ArchiveDownloadDialog::showProgress()
{
    if (!m_download)
        return;
    showListing();
    const ArchiveDownloadProgress progress = m_download->progress();
    m_gauge->setMaximum(static_cast<int>(std::max<qint64>(1, progress.maximum)));
    m_gauge->setValue(static_cast<int>(std::min(progress.value, progress.maximum)));
    if (!progress.label.isEmpty())
        m_label->setText(progress.label);
}

void ArchiveDownloadDialog::finished()
{
    // The timer stops and one last showProgress runs before m_download is moved out, since
    // showProgress does nothing once it is null.
    m_progressTimer->stop();
    showProgress();
    const std::shared_ptr<ArchiveDownload> download = std::move(m_download);
    setLocked(false);
    const ArchiveDownloadResult& result = download->result();
    for (const QString& message : result.messages)
        m_context.asker->inform(this, QString(), message);
    const int index = download->request().deviceIndex;
    // The device keeps the interval for the next download.
    const double from = core::DateTime::toDays(result.from);
    const double to = core::DateTime::toDays(result.to);
    const QString netAdress = download->request().device.NetAdress;
    // The interval is written on the station's thread. The device is found again by its address
    // rather than by index, since the station's list may have changed during the download.
    m_acquisition.post([netAdress, from, to](core::Station& station, comm::Bus&) {
        if (const auto found = station.devices().FindDeviceByAddress(netAdress))
            station.devices().edit(*found, [from, to](core::DeviceRecord& record) {
                record.lti = from;
                record.rti = to;
            });
    });
    emit downloadFinished();
    // When nothing was saved the dialog stays open for another try.
    if (!result.saved())
        return;
    // QDialog's close defers deletion on WA_DeleteOnClose, so m_handOver can still be called after
    // accepting.
    QDialog::accept();
    if (m_handOver)
        m_handOver(result, index);
}

void ArchiveDownloadDialog::addListingView(QBoxLayout* layout)
{
    m_listingView = new QPlainTextEdit(this);
    m_listingView->setObjectName(QStringLiteral("ListingView"));
    m_listingView->setReadOnly(true);
    m_listingView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_listingView->setVisible(false);
    layout->addWidget(m_listingView);
    // The listing view follows the check box; text is collected whether or not it is shown.
    connect(m_listing, &QCheckBox::toggled, m_listingView, &QWidget::setVisible);
}

void ArchiveDownloadDialog::addHelpAndStartTimeMenu(QDialogButtonBox* buttons)
{
    auto* help = buttons->addButton(QStringLiteral("?"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpButton"));
    connect(help, &QPushButton::clicked, this, &ArchiveDownloadDialog::showHelp);
    auto* editStart = new QAction(m_lang.text(u"TOKRightDlg1.EditStart"), m_list);
    editStart->setObjectName(QStringLiteral("EditStartTime"));
    connect(editStart, &QAction::triggered, this, &ArchiveDownloadDialog::editStartTime);
    m_list->addAction(editStart);
    // The start-time action appears in the device list's right-click menu.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ArchiveDownloadDialog::editStartTime()
{
    if (!m_devices.isValidIndex(m_selected)) {
        m_context.asker->inform(this, windowTitle(), m_lang.text(u"TOKRightDlg1.SelectFirst"));
        return;
    }
    m_from->setFocus(Qt::PopupFocusReason);
}

void ArchiveDownloadDialog::showHelp()
{
    const QString folder = m_dataFolder.isEmpty()
                               ? QStringLiteral("Archives")
                               : QDir::toNativeSeparators(QDir(m_dataFolder).filePath("Archives"));
    m_context.asker->inform(this, windowTitle(),
                            m_lang.text(u"TOKRightDlg1.Help") + folder +
                                m_lang.text(u"TOKRightDlg1.HelpRest"));
}

// The third column tells each device's clock instead of its protocol; the rows fill in as
// the devices answer, between polling passes.
void ArchiveDownloadDialog::startClockCheck(const core::TextTable& texts)
{
    // Devices with a clock get an empty third column until their answer arrives; the others keep
    // their protocol text.
    m_list->headerItem()->setText(kThirdColumn, m_lang.text(u"TOKRightDlg1.ColSync"));
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (DeviceClockCheck::hasClock(m_devices.at(row)))
            m_list->topLevelItem(row)->setText(kThirdColumn, QString());
    }
    auto check = std::make_shared<DeviceClockCheck>(m_devices, texts);
    // Each row's result is handed to this dialog as an index and text pair and goes to
    // clockChecked.
    const auto report = core::deliverTo<std::pair<int, QString>>(
        this, [this](std::pair<int, QString> row) { clockChecked(row.first, row.second); });
    auto job = DeviceClockCheck::makeJob(check, [report](int index, const QString& text) {
        report({index, text});
    });
    m_clockCheck->start(std::move(job),
                        [this](comm::BusJob::Outcome) { emit clockCheckFinished(); });
}

void ArchiveDownloadDialog::clockChecked(int deviceIndex, const QString& text)
{
    // An index without a row gives a null item and is ignored.
    if (QTreeWidgetItem* item = m_list->topLevelItem(deviceIndex))
        item->setText(kThirdColumn, text);
}

void ArchiveDownloadDialog::showListing()
{
    if (!m_download)
        return;
    // takeListing returns only the lines added since the last call, so each batch is appended
    // once.
    const QStringList lines = m_download->takeListing();
    if (!lines.isEmpty())
        m_listingView->appendPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace vostrand::archives::ui
