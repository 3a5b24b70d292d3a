/*
 * Searches one serial line for Modbus devices as a bus job and, on OK, takes the found devices
 * into the tables. The state machine drives every control. `startSearch` goes to Searching,
 * `stopSearch` to Stopping, and `searchFinished` returns to Idle. `accept` then goes to Accepting
 * and runs a `SearchAcceptance` job that reads descriptors. `descriptorsRead` posts the
 * apply-and-save work to the `Station`, and `acceptanceDone` reports files and closes the dialog.
 * Signals from `DeviceSearch` fill the progress bar and the list as addresses answer. The stored
 * scan choices arrive asynchronously and apply only while the user has not touched the fields.
 */
#include "devices/ui/device_search_dialog.h"

#include "comm/bus.h"
#include "core/command_queue.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/ui/icons.h"
#include "core/ui/message_asker.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vostrand::devices::ui {

namespace {

// This is the rate preselected in the speed list. If it were missing from `standardBaudRates`,
// `findText` would give -1 and leave no rate selected.
constexpr qint32 kOpeningSpeed = 115200;

// The name a port is opened by: the device path on Unix, "COMn" on Windows.
QString portNameOf(const QSerialPortInfo& info)
{
#ifdef Q_OS_WIN
    return info.portName();
#else
    return info.systemLocation();
#endif
}

// With `autoDefault` off, a focused start or stop button does not become the dialog's default
// button, so Enter does not press it.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* made = new QPushButton(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setAutoDefault(false);
    return made;
}

} // namespace

DeviceSearchDialog::DeviceSearchDialog(acquisition::AcquisitionThread& acquisition,
                                       const core::Lang& lang, core::ui::MessageAsker& asker,
                                       acquisition::ui::DialogContext context, QWidget* parent)
    : QDialog(parent)
    , m_acquisition(acquisition)
    , m_lang(lang)
    , m_asker(asker)
    , m_context(std::move(context))
    , m_texts(lang.table())
    , m_runner(new acquisition::ui::JobRunner(acquisition, this))
{
    // The registration lets `Outcome` travel through queued signal connections.
    qRegisterMetaType<comm::BusJob::Outcome>();
    setObjectName(QStringLiteral("TOKBottomDlg33"));
    setWindowTitle(m_lang.text(u"TOKBottomDlg33.Caption"));
    buildControls();
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    // The stored port name comes from the snapshot. It is empty when no snapshot exists yet.
    fillPorts(snapshot ? snapshot->settings.serialPortName() : QString());
    // What the user chooses before the stored choices arrive is not overwritten by them.
    const auto touched = [this] {
        m_choicesTouched = true;
    };
    // Any edit of port, speed or protocol, including programmatic index changes, sets the flag.
    // `restoreChoices` then does nothing.
    connect(m_port, &QComboBox::editTextChanged, this, touched);
    connect(m_speed, &QComboBox::currentIndexChanged, this, touched);
    connect(m_protocol, &QComboBox::currentIndexChanged, this, touched);
    // The last search's choices live beside the tables; the snapshot does not carry them.
    acquisition::ui::queryStation<core::ScanParameters>(
        m_acquisition, this, [](core::Station& station, comm::Bus&) { return station.scan(); },
        [this](const core::ScanParameters& scan) { restoreChoices(scan); });
    // The search's own gauge is its addresses; the descriptor reads count their steps.
    connect(m_runner, &acquisition::ui::JobRunner::progress, this, [this](int done, int) {
        // While a search runs, `addressProbed` drives the bar instead, so only Accepting uses the
        // runner's step count.
        if (m_state == State::Accepting)
            m_progress->setValue(done);
    });
    // This sets the initial enabled and visible state of every control and emits `stateChanged`.
    setState(State::Idle);
}

DeviceSearchDialog::~DeviceSearchDialog() = default;

void DeviceSearchDialog::buildControls()
{
    m_header = new QLabel(m_lang.text(u"TOKBottomDlg33.Label1"), this);
    m_header->setObjectName(QStringLiteral("TntLabel2"));
    m_header->setWordWrap(true);

    auto* link = new QGroupBox(m_lang.text(u"TOKBottomDlg33.Link"), this);
    link->setObjectName(QStringLiteral("TntRadioGroup1"));
    auto* serial = new QRadioButton(m_lang.text(u"TOKBottomDlg33.Serial"), link);
    serial->setChecked(true);
    (new QVBoxLayout(link))->addWidget(serial);

    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("Combo1"));
    // Editable: a pty or a port the system does not list can be typed by hand.
    m_port->setEditable(true);
    // With `NoInsert`, typed text is not added as an item, so item indices keep matching the port
    // list that `Scan_COM_port` indexes.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("Combo2"));
    m_protocol = new QComboBox(this);
    m_protocol->setObjectName(QStringLiteral("TntComboBox1"));
    // The order matters: `request` treats index 1 as RTU and any other index as ASCII, and the
    // index is stored as `Scan_IP_protocol`.
    m_protocol->addItems({QStringLiteral("Modbus ASCII"), QStringLiteral("Modbus RTU")});
    auto* lineSettings = new QLabel(m_lang.text(u"LineSettings8N1"), this);
    lineSettings->setObjectName(QStringLiteral("TntLabel5"));

    m_start = button(this, "SpeedButton21", m_lang.text(u"TOKBottomDlg33.SpeedButton21"));
    m_stop = button(this, "SpeedButton16G", m_lang.text(u"TOKBottomDlg33.SpeedButton16G"));
    connect(m_start, &QPushButton::clicked, this, &DeviceSearchDialog::startSearch);
    connect(m_stop, &QPushButton::clicked, this, &DeviceSearchDialog::stopSearch);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar's value is the last probed address, so its range runs from 0 to the last address
    // searched.
    m_progress->setRange(0, DeviceSearch::kLastAddress);
    m_progress->setTextVisible(false);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("TntListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({m_lang.text(u"Model"), m_lang.text(u"Address"),
                             m_lang.text(u"TOKBottomDlg33.ColChannels"), m_lang.text(u"Protocol"),
                             m_lang.text(u"TOKBottomDlg33.ColType")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("TntLabel1"));
    m_result->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setText(m_lang.text(u"CancelButton"));
    // OK and Cancel go through the overrides, which check the state before closing anything.
    connect(buttons, &QDialogButtonBox::accepted, this, &DeviceSearchDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DeviceSearchDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(m_lang.text(u"Port"), this), 0, 0);
    grid->addWidget(m_port, 0, 1);
    grid->addWidget(new QLabel(m_lang.text(u"Baund"), this), 1, 0);
    grid->addWidget(m_speed, 1, 1);
    grid->addWidget(new QLabel(m_lang.text(u"Protocol"), this), 2, 0);
    grid->addWidget(m_protocol, 2, 1);
    grid->addWidget(lineSettings, 3, 0, 1, 2);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_start, 1);
    actions->addWidget(m_stop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addWidget(link);
    layout->addLayout(grid);
    layout->addLayout(actions);
    layout->addWidget(m_progress);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_result);
    layout->addWidget(buttons);
    resize(560, 480);
}

void DeviceSearchDialog::fillPorts(const QString& currentPort)
{
    // Stored choices are indices into this list, so the system's port order decides which port a
    // stored index selects.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        m_port->addItem(portNameOf(info));
    // Without ports the search still takes a typed one (a pty, a port the system hides).
    if (ports.isEmpty())
        m_header->setText(m_texts.noComPort());
    // A stored port the system does not list is appended, so it can still be selected. Example: a
    // stored pty missing from the list becomes the last item.
    if (!currentPort.isEmpty() && m_port->findText(currentPort) < 0)
        m_port->addItem(currentPort);
    m_port->setCurrentIndex(m_port->findText(currentPort));
    for (const qint32 rate : QSerialPortInfo::standardBaudRates())
        m_speed->addItem(QString::number(rate));
    // If the speed combo has no text, `request` fails later, because an empty string does not
    // parse.
    m_speed->setCurrentIndex(m_speed->findText(QString::number(kOpeningSpeed)));
}

void DeviceSearchDialog::restoreChoices(const core::ScanParameters& scan)
{
    // Once the user has changed a field, none of the stored choices are applied.
    if (m_choicesTouched)
        return;
    // Each stored index is applied only when it lies within the current list. Example: a
    // `Scan_COM_port` of 4 with three ports listed leaves the port as it is.
    if (scan.Scan_COM_port >= 0 && scan.Scan_COM_port < m_port->count())
        m_port->setCurrentIndex(scan.Scan_COM_port);
    if (scan.Scan_COM_rate >= 0 && scan.Scan_COM_rate < m_speed->count())
        m_speed->setCurrentIndex(scan.Scan_COM_rate);
    if (scan.Scan_IP_protocol >= 0 && scan.Scan_IP_protocol < m_protocol->count())
        m_protocol->setCurrentIndex(scan.Scan_IP_protocol);
}

std::optional<SearchRequest> DeviceSearchDialog::request() const
{
    bool ok = false;
    // The speed must parse as a positive integer. An empty text or "0" gives no request.
    const qint32 speed = m_speed->currentText().toInt(&ok);
    const QString port = m_port->currentText().trimmed();
    if (!ok || speed <= 0 || port.isEmpty())
        return std::nullopt;
    SearchRequest made;
    made.serial = {port, speed};
    made.protocol = m_protocol->currentIndex() == 1 ? core::LinkProtocol::ModbusRtu
                                                    : core::LinkProtocol::ModbusAscii;
    // The search gets its own copy of the text table.
    made.texts = m_texts.table();
    return made;
}

void DeviceSearchDialog::setState(State state)
{
    m_state = state;
    const bool idle = state == State::Idle;
    // Stopping counts as searching here, so the progress range is kept for the exchange still in
    // flight.
    const bool searching = state == State::Searching || state == State::Stopping;
    for (QWidget* field : {static_cast<QWidget*>(m_port), static_cast<QWidget*>(m_speed),
                           static_cast<QWidget*>(m_protocol)})
        field->setEnabled(idle);
    m_start->setEnabled(idle);
    if (idle)
        m_start->setText(m_lang.text(u"TOKBottomDlg33.SpeedButton21"));
    // Stop is enabled only in Searching, so it can be pressed once; Stopping then waits for the
    // job to end.
    m_stop->setEnabled(state == State::Searching);
    m_progress->setVisible(!idle);
    // OK appears only once something has been found and no search runs. It is enabled only in
    // Idle, so it stays visible but disabled while Accepting.
    m_ok->setVisible(m_foundCount > 0 && state != State::Searching && state != State::Stopping);
    m_ok->setEnabled(idle);
    // Cancel is disabled in Stopping, and `reject` ignores it in that state as well.
    m_cancel->setEnabled(state != State::Stopping);
    if (idle)
        unsetCursor();
    else
        setCursor(Qt::BusyCursor); // busy, yet "Закончить" and Cancel still take clicks
    // The full range is restored here because `accept` narrows it to the descriptor job's step
    // count.
    if (searching)
        m_progress->setRange(0, DeviceSearch::kLastAddress);
    emit stateChanged(state);
}

void DeviceSearchDialog::startSearch()
{
    // A second click, or a call while any job runs, is ignored.
    if (m_state != State::Idle)
        return;
    const auto made = request();
    if (!made) {
        // An empty port and an unparsable speed both give this port message. An empty error string
        // is passed.
        const DeviceMessage port = m_texts.portMessage(m_port->currentText(), QString());
        m_asker.inform(this, port.caption, port.text, QMessageBox::Critical);
        return;
    }
    // Each start makes a new `DeviceSearch`, which is shared with the job and the stop closure.
    // Found devices and the end reason stay readable after the job ends.
    m_search = std::make_shared<DeviceSearch>(*made);
    core::relay(m_search.get(), &DeviceSearch::addressProbed, this,
                [this](auto... arguments) { addressProbed(arguments...); });
    core::relay(m_search.get(), &DeviceSearch::deviceFound, this,
                [this](auto... arguments) { deviceFound(arguments...); });
    // The list and counters are cleared before entering Searching, so OK and the totals reflect
    // only this search.
    m_list->clear();
    m_result->clear();
    m_foundCount = 0;
    m_foundChannels = 0;
    m_progress->setValue(0);
    m_start->setText(m_lang.text(u"TOKBottomDlg33.Wait"));
    setState(State::Searching);
    // "Закончить" tells the search why its job ends.
    auto job = DeviceSearch::makeJob(m_search);
    // The last closure marks the search stopped before aborting the job. It captures shared
    // pointers, not `this`.
    m_runner->start(
        job, [this](comm::BusJob::Outcome outcome) { searchFinished(outcome); },
        [search = m_search, job] {
            search->setStopped();
            job->abort();
        });
}

void DeviceSearchDialog::stopSearch()
{
    // Stop acts only when a job is actually running.
    if (m_state != State::Searching || !m_runner->busy())
        return;
    m_runner->stop();
    // The dialog stays in Stopping until `searchFinished` brings it back to Idle.
    setState(State::Stopping);
}

void DeviceSearchDialog::addressProbed(int address, bool answered)
{
    m_progress->setValue(address);
    // The start button's caption shows each probe while the search runs. `setState(Idle)` restores
    // the caption.
    if (m_state == State::Searching || m_state == State::Stopping)
        m_start->setText(m_texts.probeCaption(address, answered));
}

void DeviceSearchDialog::deviceFound(const FoundDevice& device)
{
    auto* row = new QTreeWidgetItem(m_list);
    row->setIcon(0, core::ui::Icons::icon(core::ui::Icons::Device));
    row->setText(0, device.record.Name);
    row->setText(1, SearchTexts::addressText(device.address));
    row->setText(2, QString::number(device.record.Canals));
    row->setText(3, SearchTexts::protocolText(device.record.protocol()));
    row->setText(4, m_texts.typeText(device.record.Regtype));
    // The header totals are updated as each device is found.
    ++m_foundCount;
    m_foundChannels += device.record.Canals;
    m_header->setText(m_texts.totals(m_foundCount, m_foundChannels));
}

void DeviceSearchDialog::searchFinished(comm::BusJob::Outcome)
{
    // The outcome argument is not read; the search's own end reason decides. When the port was
    // unavailable, no totals or result text are shown.
    if (m_search && m_search->end() == SearchEnd::PortUnavailable) {
        setState(State::Idle);
        const DeviceMessage port =
            m_texts.portMessage(m_search->request().serial.portName, m_search->portError());
        m_asker.inform(this, port.caption, port.text, QMessageBox::Critical);
        return;
    }
    m_header->setText(m_texts.totals(m_foundCount, m_foundChannels));
    // The result text depends only on whether anything was found, whether the search ran out or
    // was stopped.
    m_result->setText(m_texts.result(m_foundCount > 0));
    setState(State::Idle);
}

void DeviceSearchDialog::accept()
{
    if (m_state != State::Idle || !m_search || m_foundCount == 0)
        return;
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    // 32000 is used only when no snapshot exists.
    const int serviceZone = snapshot ? snapshot->settings.serviceZone() : 32000;
    m_acceptance = std::make_shared<SearchAcceptance>(m_search->found(), serviceZone);
    auto job = SearchAcceptance::makeJob(m_acceptance);
    // With `max(1, ...)` a job of zero steps still gets the range 0..1 instead of 0..0, which a
    // progress bar shows as a busy indicator.
    m_progress->setRange(0, std::max(1, job->stepCount()));
    m_progress->setValue(0);
    setState(State::Accepting);
    // No stop closure is passed here. Cancel in Accepting calls `m_runner->stop()`, and the
    // outcome arrives as Aborted.
    m_runner->start(std::move(job),
                    [this](comm::BusJob::Outcome outcome) { descriptorsRead(outcome); });
}

void DeviceSearchDialog::descriptorsRead(comm::BusJob::Outcome outcome)
{
    // After an abort the tables are unchanged and the dialog stays open in Idle.
    if (outcome == comm::BusJob::Outcome::Aborted) {
        setState(State::Idle);
        return;
    }
    // These values are copied into locals so the `[=]` closure holds its own copies of them.
    const std::shared_ptr<SearchAcceptance> acceptance = m_acceptance;
    const SearchTexts texts = m_texts;
    const QString configFile = m_context.configFile;
    const auto writeNames = m_context.writeSensorNames;
    core::ScanParameters choices;
    choices.Scan_COM_or_IP = 0;
    choices.Scan_COM_port = m_port->currentIndex();
    choices.Scan_COM_rate = m_speed->currentIndex();
    choices.Scan_IP_protocol = m_protocol->currentIndex();
    acquisition::ui::queryStation<Acceptance>(
        m_acquisition, this,
        [=](core::Station& station, comm::Bus& bus) {
            Acceptance done;
            done.result = acceptance->apply(station, texts);
            if (done.result.limitText)
                bus.showStatus(core::StatusKind::LinkMessage, *done.result.limitText);
            bus.showStatus(core::StatusKind::RecordCount, done.result.sensorCountText);
            core::ScanParameters scan = choices;
            // Only the serial choices are replaced. The IP address and port are kept from the
            // station's current scan.
            scan.Scan_IP_adr = station.scan().Scan_IP_adr;
            scan.Scan_IP_port = station.scan().Scan_IP_port;
            station.scan() = scan;
            done.saved = acquisition::ui::saveConfiguration(station, configFile, true);
            // Names are written only when the database is on and a writer was supplied. Otherwise
            // `names` stays empty and is skipped when reporting.
            if (station.settings().databaseOn() && writeNames)
                done.names = writeNames(station);
            return done;
        },
        [this](const Acceptance& done) { acceptanceDone(done); });
}

void DeviceSearchDialog::acceptanceDone(const Acceptance& done)
{
    // The flag is set before the messages; `run` requires it together with the Accepted result.
    m_accepted = true;
    const QString information = m_lang.text(u"Information");
    if (!done.result.filesUsed.isEmpty())
        m_asker.inform(this, information, m_texts.filesUsed(done.result.filesUsed));
    for (const core::FileResult& failed : done.result.unreadableFiles)
        m_asker.inform(this, m_lang.text(u"Warning"),
                       QDir::toNativeSeparators(failed.fileName) + QStringLiteral(": ") +
                           failed.error,
                       QMessageBox::Warning);
    // The save result and the optional names result are checked alike. An absent names result is
    // skipped as a null pointer.
    for (const core::FileResult* result : {&done.saved, done.names ? &*done.names : nullptr}) {
        if (result && !result->ok)
            m_asker.inform(this, m_lang.text(u"Warning"),
                           QDir::toNativeSeparators(result->fileName) + QStringLiteral(": ") +
                               result->error,
                           QMessageBox::Warning);
    }
    // The state returns to Idle before the dialog closes.
    setState(State::Idle);
    QDialog::accept();
}

void DeviceSearchDialog::reject()
{
    // Cancel depends on the state, so that a closing dialog never leaves a job half done.
    switch (m_state) {
    case State::Idle:
        QDialog::reject();
        return;
    case State::Searching:
        // Cancel leaves everything unchanged: the search ends with the window.
        stopSearch();
        QDialog::reject();
        return;
    case State::Accepting:
        // Only the descriptor reads can still be given up; the tables are untouched so far.
        m_runner->stop();
        // The dialog stays open; `descriptorsRead` sees Aborted and returns to Idle.
        return;
    case State::Stopping:
        // Cancel is ignored until the stopped search reports its end.
        return;
    }
}

bool DeviceSearchDialog::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                             const core::Lang& lang, core::ui::MessageAsker& asker,
                             const acquisition::ui::DialogContext& context)
{
    DeviceSearchDialog dialog(acquisition, lang, asker, context, parent);
    // True only after `acceptanceDone` ran, because it alone sets `m_accepted`.
    return dialog.exec() == QDialog::Accepted && dialog.m_accepted;
}

} // namespace vostrand::devices::ui
