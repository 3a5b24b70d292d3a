/*
 * Runs the dialog that adds a device. The user picks a serial, network or math link, a protocol
 * and an address. OK then checks the fields, tests capacity and duplicate addresses against the
 * last station snapshot, and identifies the device through a bus job. After the user confirms, it
 * adds the device and saves the configuration through a station query. The State member drives
 * which controls are enabled. Editing moves to Identifying, and possibly Aborting, then to Adding,
 * and back to Editing unless the dialog closes. Math devices skip identification and go straight
 * to the addition.
 */
#include "devices/ui/add_device_dialog.h"

#include "comm/bus.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/ui/message_asker.h"
#include "devices/device_add_texts.h"
#include "devices/device_identification.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace vostrand::devices::ui {

namespace {

const QString kPresetIp = QStringLiteral("192.168.1.4");
const QString kPresetIpPort = QStringLiteral("502");
constexpr int kSerialLink = 0;
constexpr int kIpLink = 1;
constexpr int kMathLink = 2;

// The name a port is opened by: the device path on Unix, "COMn" on Windows.
QString portNameOf(const QSerialPortInfo& info)
{
#ifdef Q_OS_WIN
    return info.portName();
#else
    return info.systemLocation();
#endif
}

// Either table at its limit blocks the addition.
bool atCapacity(const acquisition::StationSnapshot& snapshot)
{
    return snapshot.sensors.SensCount() >= DeviceTableEdits::kSensorLimit ||
           snapshot.devices.Devcount() >= DeviceTableEdits::kDeviceLimit;
}

} // namespace

AddDeviceDialog::AddDeviceDialog(acquisition::AcquisitionThread& acquisition,
                                 const core::Lang& lang, acquisition::ui::DialogContext context,
                                 QWidget* parent)
    : QDialog(parent)
    , m_acquisition(acquisition)
    , m_lang(lang)
    , m_context(std::move(context))
    , m_runner(new acquisition::ui::JobRunner(acquisition, this))
{
    // Lets the job outcome travel through queued signal connections between threads.
    qRegisterMetaType<comm::BusJob::Outcome>();
    setObjectName(QStringLiteral("TOKBottomDlg6"));
    setWindowTitle(m_lang.text(u"TOKBottomDlg6.Caption"));
    buildControls();

    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    QString currentPort;
    // The port and speed come from the last snapshot's settings. The speed falls back to 9600 when
    // there is no snapshot or the setting is empty.
    QString currentSpeed = QStringLiteral("9600");
    if (snapshot) {
        currentPort = snapshot->settings.serialPortName();
        const QString speed = snapshot->settings.value(core::SettingKey::SerialBaudRate).toString();
        if (!speed.isEmpty())
            currentSpeed = speed;
    }
    fillPorts(currentPort, currentSpeed);
    // Called explicitly to set labels, visibility and the protocol list for the serial link. The
    // protocol index is then set after that list has been refilled.
    linkChanged(kSerialLink);
    m_protocol->setCurrentIndex(AddDeviceForm::kInitialProtocolIndex);

    // The address of the last device search; the snapshot does not carry it.
    acquisition::ui::queryStation<core::ScanParameters>(
        m_acquisition, this, [](core::Station& station, comm::Bus&) { return station.scan(); },
        [this](const core::ScanParameters& scan) {
            // Only a field still holding its preset value is replaced, so anything the user typed
            // before the reply arrived is kept.
            if (m_ip->text() == kPresetIp && !scan.Scan_IP_adr.isEmpty())
                m_ip->setText(scan.Scan_IP_adr);
            if (m_ipPort->text() == kPresetIpPort && !scan.Scan_IP_port.isEmpty())
                m_ipPort->setText(scan.Scan_IP_port);
        });
    connect(m_runner, &acquisition::ui::JobRunner::progress, this, [this](int done, int total) {
        // The range is set on every update, because the job's total may differ from the step count
        // set at the start.
        m_progress->setRange(0, total);
        m_progress->setValue(done);
    });
}

AddDeviceDialog::~AddDeviceDialog() = default;

void AddDeviceDialog::buildControls()
{
    m_linkGroup = new QGroupBox(m_lang.text(u"TOKBottomDlg6.TntRadioGroup1"), this);
    m_linkGroup->setObjectName(QStringLiteral("TntRadioGroup1"));
    auto* linkLayout = new QVBoxLayout(m_linkGroup);
    const QString linkTexts[3] = {m_lang.text(u"TOKBottomDlg6.TntRadioGroup1.Item0"),
                                  m_lang.text(u"TOKBottomDlg6.TntRadioGroup1.Item1"),
                                  m_lang.text(u"TOKBottomDlg6.TntRadioGroup1.Item2")};
    for (int i = 0; i < 3; ++i) {
        m_linkButtons[i] = new QRadioButton(linkTexts[i], m_linkGroup);
        m_linkButtons[i]->setObjectName(QStringLiteral("TntRadioGroup1_%1").arg(i));
        linkLayout->addWidget(m_linkButtons[i]);
        connect(m_linkButtons[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                linkChanged(i);
        });
    }

    // Makes a label with an object name, owned by the dialog.
    const auto label = [this](const char* name, const QString& text) {
        auto* made = new QLabel(text, this);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    m_portLabel = label("TntLabel1", m_lang.text(u"Port"));
    m_speedLabel = label("TntLabel2", m_lang.text(u"Baund"));
    m_protocolLabel = label("TntLabel3", m_lang.text(u"Protocol"));
    m_addressLabel = label("TntLabel4", m_lang.text(u"Address"));
    m_lineSettings = label("TntLabel5", m_lang.text(u"LineSettings8N1"));
    m_status = label("TntLabel6", QString());
    m_status->setWordWrap(true);

    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("Combo1"));
    // Editable: a pty or a port the system does not list can be typed by hand.
    m_port->setEditable(true);
    // A typed port name is used as the current text and is not added to the list.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("Combo2"));

    // What is typed stays as typed; OK refuses an address or port that is no such thing.
    m_ip = new QLineEdit(kPresetIp, this);
    m_ip->setObjectName(QStringLiteral("TntEdit1"));
    m_ipPort = new QLineEdit(kPresetIpPort, this);
    m_ipPort->setObjectName(QStringLiteral("TntEdit2"));

    m_protocol = new QComboBox(this);
    m_protocol->setObjectName(QStringLiteral("ComboBox2"));
    m_address = new QLineEdit(QStringLiteral("1"), this);
    m_address->setObjectName(QStringLiteral("Edit1"));
    connect(m_address, &QLineEdit::textEdited, this, &AddDeviceDialog::addressEdited);
    m_formulas = new QLineEdit(QStringLiteral("1"), this);
    m_formulas->setObjectName(QStringLiteral("TntEdit3"));

    m_help = new QPushButton(QStringLiteral(" ? "), this);
    m_help->setObjectName(QStringLiteral("TntButton1"));
    // Not auto-default, so Enter in a field triggers OK rather than help.
    m_help->setAutoDefault(false);
    connect(m_help, &QPushButton::clicked, this, &AddDeviceDialog::showHelp);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->hide();

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setText(m_lang.text(u"CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AddDeviceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AddDeviceDialog::reject);
    // Checking it emits toggled, which runs linkChanged for the serial link once all widgets
    // exist.
    m_linkButtons[kSerialLink]->setChecked(true);

    auto* grid = new QGridLayout;
    grid->addWidget(m_portLabel, 0, 0);
    // Several widgets share one grid cell. linkChanged shows only the ones that belong to the
    // current link, so one of each group is visible at a time.
    grid->addWidget(m_port, 0, 1);
    grid->addWidget(m_ip, 0, 1);
    grid->addWidget(m_speedLabel, 1, 0);
    grid->addWidget(m_speed, 1, 1);
    grid->addWidget(m_ipPort, 1, 1);
    grid->addWidget(m_formulas, 1, 1);
    grid->addWidget(m_protocolLabel, 2, 0);
    grid->addWidget(m_protocol, 2, 1);
    grid->addWidget(m_addressLabel, 3, 0);
    grid->addWidget(m_address, 3, 1);
    grid->addWidget(m_help, 3, 2);
    grid->addWidget(m_lineSettings, 4, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_linkGroup);
    layout->addLayout(grid);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
    // The dialog resizes to fit as rows are shown and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AddDeviceDialog::fillPorts(const QString& currentPort, const QString& currentSpeed)
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        m_port->addItem(portNameOf(info));
    if (ports.isEmpty())
        m_status->setText(m_lang.text(u"NoComPort"));
    // A port from the settings that the system does not list is added so it can still be selected.
    if (!currentPort.isEmpty() && m_port->findText(currentPort) < 0)
        m_port->addItem(currentPort);
    m_port->setCurrentIndex(m_port->findText(currentPort));
    // An empty current port finds no item. The index becomes -1, and the edit text is set to the
    // empty port.
    if (m_port->currentIndex() < 0)
        m_port->setEditText(currentPort);

    for (const qint32 rate : QSerialPortInfo::standardBaudRates())
        m_speed->addItem(QString::number(rate));
    // A speed from the settings that is not a standard rate is appended, so it can still be
    // selected.
    if (m_speed->findText(currentSpeed) < 0)
        m_speed->addItem(currentSpeed);
    m_speed->setCurrentIndex(m_speed->findText(currentSpeed));
}

int AddDeviceDialog::linkIndex() const
{
    for (int i = 0; i < 3; ++i) {
        if (m_linkButtons[i]->isChecked())
            return i;
    }
    // Falls back to the serial link if no button is checked.
    return kSerialLink;
}

void AddDeviceDialog::linkChanged(int index)
{
    const DeviceLink link = AddDeviceForm::linkOf(index);
    const bool serial = link == DeviceLink::Serial;
    const bool ip = link == DeviceLink::Tcp;
    const bool math = link == DeviceLink::Math;

    m_portLabel->setText(ip ? m_lang.text(u"IP_Address") : m_lang.text(u"Port"));
    m_speedLabel->setText(math ? m_lang.text(u"TOKBottomDlg6.MathChannels")
                          : ip ? m_lang.text(u"IP_PortLabel")
                               : m_lang.text(u"Baund"));
    m_portLabel->setVisible(!math);
    m_port->setVisible(serial);
    m_speed->setVisible(serial);
    m_lineSettings->setVisible(serial);
    m_ip->setVisible(ip);
    m_ipPort->setVisible(ip);
    m_formulas->setVisible(math);
    m_protocolLabel->setVisible(!math);
    m_protocol->setVisible(!math);

    // The protocol list is rebuilt for each link. The math link gets its items but keeps no chosen
    // index.
    m_protocol->clear();
    m_protocol->addItems(AddDeviceForm::protocolItems(link));
    if (!math)
        m_protocol->setCurrentIndex(AddDeviceForm::protocolIndexOnSwitch(link));

    // A math device always uses the fixed math address and cannot be edited. Other links restore
    // the last address the user typed.
    if (math) {
        m_address->setText(QString::number(DeviceRequest::kMathAddress));
        m_address->setEnabled(false);
    } else {
        m_address->setText(m_lastAddress);
        m_address->setEnabled(m_state == State::Editing);
    }
}

// Connected to textEdited, which only fires on user input. Calling setText here therefore does not
// re-enter this slot.
void AddDeviceDialog::addressEdited(const QString& text)
{
    const DeviceLink link = AddDeviceForm::linkOf(linkIndex());
    if (link == DeviceLink::Math)
        return;
    const QString corrected = DeviceRequest::correctedAddressText(text, link);
    if (corrected != text)
        m_address->setText(corrected);
    // Remembers the address so that switching to the math link and back restores it.
    m_lastAddress = m_address->text();
}

void AddDeviceDialog::showHelp()
{
    m_context.asker->inform(this, QStringLiteral("VostrandNet"),
                            m_lang.text(u"TOKBottomDlg6.Help"));
}

AddDeviceFields AddDeviceDialog::fields() const
{
    AddDeviceFields fields;
    fields.linkIndex = linkIndex();
    fields.portName = m_port->currentText();
    fields.baudRate = m_speed->currentText();
    fields.ipAddress = m_ip->text();
    fields.ipPort = m_ipPort->text();
    fields.protocolIndex = m_protocol->currentIndex();
    fields.address = m_address->text();
    fields.formulas = m_formulas->text();
    return fields;
}

void AddDeviceDialog::setState(State state)
{
    m_state = state;
    const bool editing = state == State::Editing;
    // The address stays disabled on the math link even while editing.
    const bool math = linkIndex() == kMathLink;
    m_linkGroup->setEnabled(editing);
    for (QWidget* field : {static_cast<QWidget*>(m_port), static_cast<QWidget*>(m_speed),
                           static_cast<QWidget*>(m_ip), static_cast<QWidget*>(m_ipPort),
                           static_cast<QWidget*>(m_protocol), static_cast<QWidget*>(m_formulas)})
        field->setEnabled(editing);
    m_address->setEnabled(editing && !math);
    m_ok->setEnabled(editing);
    // Cancel works only while editing or identifying, and reads "Прервать" during identification.
    // It is disabled while aborting or adding.
    m_cancel->setEnabled(editing || state == State::Identifying);
    m_cancel->setText(state == State::Identifying ? m_lang.text(u"TOKRightDlg1.Abort")
                                                  : m_lang.text(u"CancelButton"));
    m_progress->setVisible(!editing);
    // A 0..0 range turns the bar into a busy indicator while the tables are changed.
    if (state == State::Adding)
        m_progress->setRange(0, 0);
    emit stateChanged(state);
}

void AddDeviceDialog::accept()
{
    // Ignores OK outside editing, for example a second press during identification.
    if (m_state != State::Editing)
        return;
    const AddDeviceFormResult form = AddDeviceForm::request(fields(), m_lang.table());
    // Invalid fields show a warning, and the dialog stays in editing.
    if (!form.request) {
        m_context.asker->inform(this, m_lang.text(u"Warning"), form.error, QMessageBox::Warning);
        return;
    }
    if (!form.notice.isEmpty())
        m_context.asker->inform(this, m_lang.text(u"Information"), form.notice);
    const DeviceRequest& request = *form.request;
    const DeviceAddTexts texts(m_lang);

    // The edit checks again on the tables themselves; this spares an identification that
    // could only be refused.
    if (const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot()) {
        if (atCapacity(*snapshot)) {
            const DeviceMessage message = texts.capacity();
            m_context.asker->inform(this, message.caption, message.text);
            return;
        }
        if (DeviceTableEdits::findByAddress(snapshot->devices, request.address)) {
            const DeviceMessage message = texts.duplicateAddress(request.address);
            m_context.asker->inform(this, message.caption, message.text, QMessageBox::Critical);
            return;
        }
    }
    if (request.isMath()) {
        // A math device is added with an empty identification result and no bus exchange.
        postAddition(request, IdentificationResult{});
        return;
    }
    startIdentification(request);
}

void AddDeviceDialog::reject()
{
    switch (m_state) {
    case State::Editing:
        // Only in editing does Cancel close the dialog.
        QDialog::reject();
        return;
    case State::Identifying:
        // Stops the job. The dialog stays in Aborting until identificationFinished reports, then
        // returns to editing.
        m_runner->stop();
        setState(State::Aborting);
        return;
    // Close and Escape are ignored here, so the dialog cannot be dismissed while an exchange ends
    // or the tables change.
    case State::Aborting:
    case State::Adding:
        return;
    }
}

void AddDeviceDialog::startIdentification(const DeviceRequest& request)
{
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    // Without a snapshot, the service zone defaults to 32000.
    const int serviceZone = snapshot ? snapshot->settings.serviceZone() : 32000;
    m_identification = std::make_shared<DeviceIdentification>(request, serviceZone);
    auto job = DeviceIdentification::makeJob(m_identification);
    m_progress->setRange(0, job->stepCount());
    m_progress->setValue(0);
    setState(State::Identifying);
    m_runner->start(std::move(job),
                    [this](comm::BusJob::Outcome outcome) { identificationFinished(outcome); });
}

void AddDeviceDialog::identificationFinished(comm::BusJob::Outcome outcome)
{
    // Takes the identification out of the member so it is not reused by a later start or a
    // repeated finish.
    const std::shared_ptr<DeviceIdentification> identification = std::move(m_identification);
    // An aborted job, or a finish that arrives after "Прервать", returns to editing without any
    // message.
    if (!identification || outcome == comm::BusJob::Outcome::Aborted ||
        m_state == State::Aborting) {
        setState(State::Editing);
        return;
    }
    const DeviceRequest& request = identification->request();
    const IdentificationResult& result = identification->result();
    const DeviceAddTexts texts(m_lang);
    if (!result.identified()) {
        // A port that would not open is the whole story: nothing was asked of the device.
        if (result.outcome == IdentificationOutcome::PortUnavailable) {
            const DeviceMessage port =
                texts.portUnavailable(request.serial.portName, result.linkError);
            m_context.asker->inform(this, port.caption, port.text, QMessageBox::Critical);
        } else {
            const DeviceMessage silent = texts.noReply(request.address, result.linkError);
            m_context.asker->inform(this, silent.caption, silent.text, QMessageBox::Critical);
        }
        setState(State::Editing);
        return;
    }
    const DeviceMessage question = texts.confirmation(request, result);
    const auto answer =
        m_context.asker->ask(this, question.caption, question.text,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Information);
    // Answering No closes the whole dialog. The direct QDialog::reject call bypasses the state
    // switch in reject().
    if (answer != QMessageBox::Yes) {
        setState(State::Editing);
        QDialog::reject();
        return;
    }
    postAddition(request, result);
}

void AddDeviceDialog::postAddition(const DeviceRequest& request,
                                   const IdentificationResult& identification)
{
    setState(State::Adding);
    // The text table and the config file path are copied so that the station-side lambda captures
    // only values and no members of the dialog.
    const core::TextTable texts = m_lang.table();
    const QString configFile = m_context.configFile;
    acquisition::ui::queryStation<Addition>(
        m_acquisition, this,
        [request, identification, texts, configFile](core::Station& station, comm::Bus&) {
            Addition addition;
            addition.added =
                request.isMath()
                    ? DeviceTableEdits::addMathDevice(station, request, texts)
                    : DeviceTableEdits::addDevice(station, request, identification, texts);
            // The configuration is saved only when the device was actually added.
            if (addition.added.added())
                addition.saved = acquisition::ui::saveConfiguration(station, configFile);
            return addition;
        },
        [this, request, identification](const Addition& addition) {
            additionDone(request, identification, addition);
        });
}

void AddDeviceDialog::additionDone(const DeviceRequest& request,
                                   const IdentificationResult& identification,
                                   const Addition& addition)
{
    const DeviceAddTexts texts(m_lang);
    const bool added = addition.added.added();
    // Each message is shown as information on success and as critical on failure.
    for (const DeviceMessage& message :
         texts.messagesFor(request, DeviceAdditionResult{identification, addition.added}))
        m_context.asker->inform(this, message.caption, message.text,
                                added ? QMessageBox::Information : QMessageBox::Critical);
    setState(State::Editing);
    // After a failed addition the dialog stays open in editing so the fields can be corrected.
    if (!added)
        return;
    acquisition::ui::reportSaveFailure(this, m_lang, *m_context.asker, addition.saved);
    m_addedDevice = addition.added.deviceIndex;
    QDialog::accept();
}

bool AddDeviceDialog::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                          const core::Lang& lang, const acquisition::ui::DialogContext& context)
{
    // When a table is already full, the dialog is never opened.
    if (const acquisition::SnapshotPtr snapshot = acquisition.lastSnapshot();
        snapshot && atCapacity(*snapshot)) {
        const DeviceMessage message = DeviceAddTexts(lang).capacity();
        context.asker->inform(parent, message.caption, message.text);
        return false;
    }
    AddDeviceDialog dialog(acquisition, lang, context, parent);
    // Returns true only when the dialog was accepted and a device index was recorded.
    return dialog.exec() == QDialog::Accepted && dialog.addedDevice().has_value();
}

} // namespace vostrand::devices::ui
