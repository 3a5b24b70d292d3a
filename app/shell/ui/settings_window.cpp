/*
 * A settings window that keeps its own copy of the station settings and sends every edit to the
 * station as a closure run on the acquisition thread. The constructor builds the pages and routes
 * each control edit through change(). The first snapshot, arriving by signal or read by a
 * zero-delay timer, fills the controls in loadFrom(), sets m_loaded and schedules, once, the
 * restore of the server switch and the lock signal. While m_loading is set, change() and several
 * handlers ignore the signals that filling the controls causes. Later snapshots only refresh the
 * parts that depend on tables or polling state, and the lock, password, database, server and
 * source handlers edit m_settings, post it and emit signals for the owner.
 */
#include "shell/ui/settings_window.h"

#include "acquisition/acquisition_thread.h"
#include "comm/exchange_timing.h"
#include "core/command_queue.h"
#include "core/lang.h"
#include "core/log_file.h"
#include "core/station.h"
#include "core/text_table.h"
#include "core/ui/message_asker.h"
#include "shell/polling_period_advice.h"
#include "shell/settings_lock.h"
#include "shell/settings_window_rules.h"
#include "shell/storage_period.h"
#include "shell/ui/setting_controls.h"
#include "storage/database_location.h"
#include "storage/password_file.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMoveEvent>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vostrand::shell::ui {

namespace {

// `Nastroika` item 5 cannot be cleared: the recorder settings of data files are always kept.
constexpr int kAlwaysKeptItem = 5;

// The delays refresh the link timing at once, so the next exchange already waits by them.
core::SettingKey optionSetting(const QListWidgetItem& item)
{
    // The item's Qt::UserRole data is read as an int and cast to a SettingKey; an item without
    // such data gives 0, since toInt() on an invalid QVariant returns 0.
    return static_cast<core::SettingKey>(item.data(Qt::UserRole).toInt());
}

// Only these two keys are true; change() uses this to rebuild the bus timing from the station
// settings after the station copy has taken the new value.
bool changesTiming(core::SettingKey setting)
{
    return setting == core::SettingKey::ReplyTimeout ||
           setting == core::SettingKey::DelayAfterReply;
}

// Fine, and any value the switch does not name, fall through to the white background.
QString fieldStyle(AdviceLevel level)
{
    switch (level) {
    case AdviceLevel::Attention:
        return QStringLiteral("background-color: yellow;");
    case AdviceLevel::Danger:
        return QStringLiteral("background-color: red;");
    case AdviceLevel::Fine:
        break;
    }
    return QStringLiteral("background-color: white;");
}

// Besides the colour, the level is kept as the dynamic property "adviceLevel", and an empty hint
// constant clears the tooltip instead of looking up a text.
void showAdvice(QWidget* field, const FieldAdvice& advice, const core::Lang& lang)
{
    field->setStyleSheet(fieldStyle(advice.level));
    field->setProperty("adviceLevel", static_cast<int>(advice.level));
    field->setToolTip(advice.hintConstant.isEmpty() ? QString() : lang.text(advice.hintConstant));
}

} // namespace

// The window flags make this a separate top-level window that stays above others, even when it has
// a parent.
SettingsWindow::SettingsWindow(acquisition::AcquisitionThread& acquisition, const core::Lang& lang,
                               core::ui::MessageAsker& asker, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_acquisition(acquisition)
    , m_lang(lang)
    , m_asker(asker)
    , m_controls(new SettingControls(this))
{
    // Registration lets DatabaseCommand travel through queued signal connections, such as
    // databaseCommandRequested.
    qRegisterMetaType<DatabaseCommand>();
    setObjectName(QStringLiteral("TF1"));
    setWindowTitle(m_lang.text(u"TF1.Caption"));

    // The tab order matters: applyLock() enables pages by index 0 to 3, so polling, storage, view
    // and server must stay first in this order, and the publishing tab at index 4 is never touched
    // by the lock.
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(buildPollingPage(), m_lang.text(u"TF1.TabSheet1"));
    m_pages->addTab(buildStoragePage(), m_lang.text(u"TF1.TabSheet2"));
    m_pages->addTab(buildViewPage(), m_lang.text(u"TF1.TabSheet3"));
    m_pages->addTab(buildServerPage(), m_lang.text(u"TF1.TabSheet4"));
    m_pages->addTab(buildPublishingPage(), m_lang.text(u"TF1.Publishing"));

    auto* close = new QPushButton(m_lang.text(u"CloseButton"));
    close->setObjectName(QStringLiteral("TntButton2"));
    // Closing only hides, so the window and its state are kept for the next showSettings().
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    auto* bottom = new QHBoxLayout;
    // The source group takes the spare width, and the close button sits at the bottom edge.
    bottom->addWidget(buildSourceGroup(), 1);
    bottom->addWidget(close, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(bottom);

    // Every control edit reaches change(), which drops it while loadFrom() is filling the
    // controls.
    connect(m_controls, &SettingControls::changed, this, &SettingsWindow::change);
    connect(&m_acquisition, &acquisition::AcquisitionThread::snapshotPublished, this,
            &SettingsWindow::showSnapshot);
    // The first snapshot may have been published before the window was made.
    QTimer::singleShot(0, this, [this] {
        // The m_loaded check keeps this from loading a second time when snapshotPublished already
        // arrived before the timer ran.
        if (!m_loaded)
            if (const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot())
                showSnapshot(snapshot);
    });
}

SettingsWindow::~SettingsWindow() = default;

// Each time the window is shown, the window copy is read again from the latest snapshot before the
// saved position is applied.
void SettingsWindow::showSettings()
{
    if (const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot())
        loadFrom(*snapshot);
    // The window moves only when both coordinates have been saved; otherwise its current position
    // stays.
    if (m_settings.hasBeenSet(core::SettingKey::SettingsWindowTop) &&
        m_settings.hasBeenSet(core::SettingKey::SettingsWindowLeft))
        move(m_settings.value(core::SettingKey::SettingsWindowLeft).toInt(),
             m_settings.value(core::SettingKey::SettingsWindowTop).toInt());
    show();
    raise();
    activateWindow();
}

// The lock is judged from the window copy, so it reflects changes posted but not yet seen in a
// snapshot.
bool SettingsWindow::isLocked() const
{
    return SettingsLock::isLocked(m_settings);
}

// A checkbox not built yet counts as unchecked.
bool SettingsWindow::csvToDataFile() const
{
    return m_csvToDataFile && m_csvToDataFile->isChecked();
}

QString SettingsWindow::csvYear() const
{
    // While the field does not exist, the literal "11" is returned.
    return m_csvYear ? m_csvYear->text().trimmed() : QStringLiteral("11");
}

void SettingsWindow::continueFrom(const SettingsWindow& previous)
{
    // Marking the switch as used stops the deferred start in loadFrom() from starting a server
    // that the previous window already started.
    m_serverRequested = true;
    m_pages->setCurrentIndex(previous.m_pages->currentIndex());
    m_csvToDataFile->setChecked(previous.csvToDataFile());
    m_csvYear->setText(previous.csvYear());
    // Geometry is taken only from a visible previous window; showSettings() then loads and may
    // move the window to the saved position.
    if (previous.isVisible()) {
        setGeometry(previous.geometry());
        showSettings();
    }
}

void SettingsWindow::setLogFile(core::LogFile* log)
{
    m_log = log;
}

void SettingsWindow::showSnapshot(acquisition::SnapshotPtr snapshot)
{
    // A null snapshot is ignored, leaving m_snapshot as it was.
    if (!snapshot)
        return;
    // This is true for the first snapshot and whenever the polling state differs, because only
    // then can the storage controls' enabled states change.
    const bool stateChanged = !m_snapshot || m_snapshot->state != snapshot->state;
    m_snapshot = snapshot;
    // Before the first load, the snapshot fills every control; afterwards user edits in the
    // controls are not overwritten.
    if (!m_loaded) {
        loadFrom(*snapshot);
        return;
    }
    if (stateChanged)
        updateStorageStates();
    // The tables change with every pass; the controls keep what the user set.
    const bool mathDevice = snapshot->devices.FindDeviceByAddress(core::kMathNetAdress).has_value();
    // The constants editor and its label are shown only while a device at kMathNetAdress exists.
    m_constantsLabel->setVisible(mathDevice);
    m_constants->setVisible(mathDevice);
    updatePollingAdvice();
}

void SettingsWindow::loadFrom(const acquisition::StationSnapshot& snapshot)
{
    // While this is set, change() and the handlers that check it ignore the signals that loading
    // the controls causes.
    m_loading = true;
    // The snapshot is copied into a new shared pointer, so m_snapshot no longer aliases the
    // caller's object.
    m_snapshot = std::make_shared<const acquisition::StationSnapshot>(snapshot);
    m_settings = snapshot.settings;
    m_controls->load(m_settings);
    {
        const QSignalBlocker blocker(m_startTime);
        m_startTime->setTime(m_settings.newFileStartTime());
    }
    // These controls are not covered by m_controls->load(), so each is filled here with its
    // signals blocked.
    for (int i = 0; i < m_nastroika->count(); ++i) {
        QListWidgetItem* item = m_nastroika->item(i);
        const QSignalBlocker blocker(m_nastroika);
        item->setCheckState(m_settings.value(optionSetting(*item)).toBool() ? Qt::Checked
                                                                            : Qt::Unchecked);
    }
    {
        const QSignalBlocker blocker(m_source);
        const core::DataSource source = m_settings.dataSource();
        // Exclusivity is turned off so that both buttons can end unchecked when the source is
        // neither Devices nor Server; an exclusive group will not uncheck its checked button.
        m_source->setExclusive(false);
        m_fromDevices->setChecked(source == core::DataSource::Devices);
        m_fromServer->setChecked(source == core::DataSource::Server);
        m_source->setExclusive(true);
    }
    // An empty server address takes the first entry of the address list, without posting it.
    if (m_serverAddress->text().isEmpty() && m_addresses->count() > 0) {
        const QSignalBlocker blocker(m_serverAddress);
        m_serverAddress->setText(m_addresses->itemText(0));
    }
    m_dataFolder->setToolTip(m_dataFolder->text());
    m_databaseFile->setToolTip(m_databaseFile->text());
    // The lock checkbox can be used only while PasswordLockSwitchable is true.
    m_passwordLock->setEnabled(m_settings.value(core::SettingKey::PasswordLockSwitchable).toBool());
    const bool mathDevice = snapshot.devices.FindDeviceByAddress(core::kMathNetAdress).has_value();
    m_constantsLabel->setVisible(mathDevice);
    m_constants->setVisible(mathDevice);
    // The flag is cleared before the update calls below, since those only read settings and set
    // widget states.
    m_loading = false;
    if (!m_loaded) {
        m_loaded = true;
        // Deferred, so that whoever made the window has connected to it: a server switch
        // restored from the configuration starts listening, a restored lock is announced.
        QTimer::singleShot(0, this, [this] {
            // The server is started only if the restored switch is on and no one has used the
            // switch since the window was made.
            if (m_server->isChecked() && !m_serverRequested)
                onServerSwitched(true);
            emit lockChanged(isLocked());
        });
    }

    // The constants are no part of the snapshot: fetch them from the station.
    auto show = core::deliverTo<QStringList>(this, [this](const QStringList& constants) {
        const QSignalBlocker blocker(m_constants);
        m_constants->setPlainText(constants.join(QLatin1Char('\n')));
    });
    m_acquisition.post([show = std::move(show)](core::Station& station, comm::Bus&) {
        show(station.mathConstants());
    });

    // Every derived state is refreshed from the new copy; applyLock() comes last so that the
    // loaded lock enables or disables the pages.
    updatePollingAdvice();
    updateStorageStates();
    updateDatabaseStates();
    updateServerStates();
    updatePublishingStates();
    updatePasswordStates();
    updateSourceStates();
    updateColourButton(m_windowColour, core::SettingKey::WindowColour);
    updateColourButton(m_gridColour, core::SettingKey::GridColour);
    applyLock();
}

// Edits made while loading are dropped, so restoring values never posts them back to the station.
void SettingsWindow::change(core::SettingKey setting, const QVariant& value)
{
    if (m_loading)
        return;
    m_settings.set(setting, value);
    // The value posted is the one the window copy returns after set(), so the station gets exactly
    // what the window holds.
    const QVariant stored = m_settings.value(setting);
    // The closure captures by value and runs later on the acquisition side with the station and
    // the bus.
    m_acquisition.post([setting, stored](core::Station& station, comm::Bus& bus) {
        station.settings().set(setting, stored);
        if (changesTiming(setting))
            bus.setTiming(comm::ExchangeTiming::fromSettings(station.settings()));
    });

    // Only these keys feed derived states; ReplyTimeout both refreshes the bus timing in the
    // closure and changes the polling advice.
    if (setting == core::SettingKey::PollingPeriod || setting == core::SettingKey::ReadSetpoint ||
        setting == core::SettingKey::ReadPower || setting == core::SettingKey::ReplyTimeout)
        updatePollingAdvice();
    else if (setting == core::SettingKey::WriteDataFiles || setting == core::SettingKey::FilePeriod)
        updateStorageStates();
    else if (setting == core::SettingKey::DatabaseAddCurrent)
        updateDatabaseStates();
    else if (setting == core::SettingKey::PasswordLockOn)
        updatePasswordStates();
}

// Values already changed in the window copy, for example by SettingsLock, are posted unchanged
// through change().
void SettingsWindow::postSettings(std::initializer_list<core::SettingKey> settings)
{
    for (const core::SettingKey setting : settings)
        change(setting, m_settings.value(setting));
}

void SettingsWindow::updatePollingAdvice()
{
    // Without a snapshot there are no device or sensor tables to judge the period by.
    if (!m_snapshot)
        return;
    const PollingPeriodAdvice advice =
        advisePollingPeriod(m_snapshot->devices, m_snapshot->sensors, m_settings);
    showAdvice(m_period, advice.field, m_lang);
    m_recordsPerDay->setText(m_lang.text(u"R_todai") + QLatin1Char(' ') +
                             QString::number(advice.recordsPerDay));
}

// The reply-wait advice depends only on the reply timeout in milliseconds.
void SettingsWindow::updateReplyWaitAdvice()
{
    showAdvice(m_replyWait, adviseReplyWait(m_settings.replyTimeoutMs()), m_lang);
}

// Both advices are recomputed, since program monitoring may change what they judge.
void SettingsWindow::onProgramMonitoringClicked(bool on)
{
    m_spyToProgram->setToolTip(on ? m_lang.text(u"TF1.SpyToProgram.On")
                                  : m_lang.text(u"TF1.SpyToProgram.Off"));
    updateReplyWaitAdvice();
    updatePollingAdvice();
}

void SettingsWindow::onNastroikaClicked()
{
    // Check changes made by loadFrom() are not posted.
    if (m_loading)
        return;
    // Item kAlwaysKeptItem is forced back to checked with signals blocked, so an attempt to clear
    // it never reaches the settings.
    if (QListWidgetItem* kept = m_nastroika->item(kAlwaysKeptItem);
        kept != nullptr && kept->checkState() != Qt::Checked) {
        const QSignalBlocker blocker(m_nastroika);
        kept->setCheckState(Qt::Checked);
    }
    // Only items whose check state differs from the window copy are posted; for example,
    // unchecking one item posts just that item's key.
    for (int i = 0; i < m_nastroika->count(); ++i) {
        const QListWidgetItem* item = m_nastroika->item(i);
        const core::SettingKey setting = optionSetting(*item);
        const bool on = item->checkState() == Qt::Checked;
        if (m_settings.value(setting).toBool() != on)
            change(setting, on);
    }
}

void SettingsWindow::updateStorageStates()
{
    // The current file's folder, write period and rollover are fixed while polling runs.
    const bool polling = m_snapshot && m_snapshot->state != acquisition::PollingState::Stopped;
    // The start time is shown only for file period 0 and the ask-for-name box only for file period
    // 3; both are locked while polling.
    const bool daily = m_filePeriod->currentIndex() == 0;
    m_startTimeLabel->setVisible(daily);
    m_startTime->setVisible(daily);
    m_startTimeLabel->setEnabled(daily && !polling);
    m_startTime->setEnabled(daily && !polling);
    m_filePeriod->setEnabled(!polling);
    m_askFileName->setVisible(m_filePeriod->currentIndex() == 3);
    m_askFileName->setEnabled(!polling);
    const bool files = m_writeFiles->isChecked();
    // The folder, its chooser and the write period are usable only when files are written and
    // polling is stopped.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_dataFolder), static_cast<QWidget*>(m_chooseFolder),
          static_cast<QWidget*>(m_writePeriodLabel), static_cast<QWidget*>(m_writePeriod)})
        widget->setEnabled(files && !polling);
}

// The database widgets are hidden rather than disabled when storage is off; the storage period
// button also needs the current-data box.
void SettingsWindow::updateDatabaseStates()
{
    const bool on = m_database->isChecked();
    for (QWidget* widget : std::as_const(m_databaseWidgets))
        widget->setVisible(on);
    m_storagePeriod->setEnabled(on && m_databaseCurrent->isChecked());
}

void SettingsWindow::onDatabaseSwitched(bool on)
{
    if (m_loading)
        return;
    // Switching on with no file asks first: Yes opens a file dialog, No asks the owner to create
    // one through the signal.
    if (on && m_databaseFile->text().trimmed().isEmpty()) {
        const auto answer =
            m_asker.ask(this, m_lang.text(u"Warning"), core::withLineFeeds(m_lang.text(u"No_Base")),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning);
        if (answer == QMessageBox::Yes)
            openDatabase();
        else
            emit databaseCommandRequested(DatabaseCommand::Create);
        // Nothing chosen or made: storage cannot be on without a database.
        if (m_databaseFile->text().trimmed().isEmpty()) {
            m_database->setChecked(false);
            change(core::SettingKey::DatabaseOn, false);
            on = false;
        }
    }
    log(on ? m_lang.text(u"On_Base") : m_lang.text(u"Of_Base"));
    updateDatabaseStates();
    if (on) {
        emit databaseChanged();
        offerToMarkSensors();
    }
}

// This returns silently unless storage and current data are on, a snapshot exists and no sensor is
// marked; it reads lastSnapshot() rather than m_snapshot.
void SettingsWindow::offerToMarkSensors()
{
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    if (!m_database->isChecked() || !m_databaseCurrent->isChecked() || !snapshot ||
        !noSensorMarkedForStorage(snapshot->sensors))
        return;
    log(m_lang.text(u"NoSensorStored"));
    const auto answer = m_asker.ask(this, m_lang.text(u"Warning"),
                                    m_lang.text(u"NoSensorStored") + QStringLiteral("\n\n") +
                                        m_lang.text(u"MarkAllStored"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning);
    if (answer != QMessageBox::Yes)
        return;
    // Marking runs on the acquisition side against the station's own sensor list.
    m_acquisition.post(
        [](core::Station& station, comm::Bus&) { markAllStored(station.sensors()); });
}

void SettingsWindow::databaseFileEdited()
{
    QString typed = m_databaseFile->text().trimmed();
    // A password typed into a server URL is kept in the password file, never in the settings.
    if (const auto location = storage::DatabaseLocation::parse(typed);
        location && !location->isSqlite() && !location->password().isEmpty()) {
        const core::FileResult kept = storage::PasswordFile::keep(*location);
        // A failed save only warns; the field is still replaced by the display text.
        if (!kept.ok)
            m_asker.inform(this, m_lang.text(u"Warning"),
                           QDir::toNativeSeparators(kept.fileName) + QStringLiteral(": ") +
                               kept.error,
                           QMessageBox::Warning);
        typed = location->displayText();
        const QSignalBlocker blocker(m_databaseFile);
        m_databaseFile->setText(typed);
    }
    m_databaseFile->setToolTip(typed);
    // Retyping the stored value posts nothing and emits nothing.
    if (typed == m_settings.databaseFile())
        return;
    change(core::SettingKey::DatabaseFile, typed);
    // databaseChanged is emitted only while storage is on and the name is not empty.
    if (m_database->isChecked() && !typed.isEmpty())
        emit databaseChanged();
}

void SettingsWindow::setDatabaseFile(const QString& file)
{
    {
        const QSignalBlocker blocker(m_databaseFile);
        m_databaseFile->setText(file);
    }
    m_databaseFile->setToolTip(file);
    // Posted by whoever made it already; the window keeps its copy in step.
    m_settings.set(core::SettingKey::DatabaseFile, file);
    // The folder is kept as the absolute path of the file's directory, so the next open dialog
    // starts there.
    m_settings.set(core::SettingKey::DatabaseFolder, QFileInfo(file).absolutePath());
}

void SettingsWindow::openDatabase()
{
    const QString filter =
        m_lang.text(u"DataBase") + QStringLiteral(" SQLite (*.db *.sqlite);;* (*)");
    const QString file = QFileDialog::getOpenFileName(
        this, m_lang.text(u"Base_fil"),
        m_settings.value(core::SettingKey::DatabaseFolder).toString(), filter);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    m_databaseFile->setText(file);
    // The chosen name goes through the same path as a typed one, including the password handling
    // and the databaseChanged signal.
    databaseFileEdited();
    change(core::SettingKey::DatabaseFolder, QFileInfo(file).absolutePath());
    log(m_lang.text(u"Fil_base") + QStringLiteral(": ") + file);
}

void SettingsWindow::showDatabaseInformation(const QStringList& lines)
{
    // The list is replaced, not appended to.
    m_databaseInfo->clear();
    m_databaseInfo->addItems(lines);
}

void SettingsWindow::chooseDataFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, m_lang.text(u"Vi_fold"), m_dataFolder->text());
    // A cancelled dialog leaves the field unchanged; the chosen path is shown with native
    // separators and copied to the tooltip.
    if (folder.isEmpty())
        return;
    m_dataFolder->setText(QDir::toNativeSeparators(folder));
    m_dataFolder->setToolTip(m_dataFolder->text());
}

void SettingsWindow::chooseTemplate()
{
    // The dialog opens in the directory of the current template.
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), QFileInfo(m_template->text()).absolutePath(),
                                     QStringLiteral("*.xlt *.xltx *.xlsx;;* (*)"));
    if (!file.isEmpty())
        m_template->setText(QDir::toNativeSeparators(file));
}

void SettingsWindow::updateColourButton(QPushButton* button, core::SettingKey setting)
{
    // Colours are stored as one integer; rgbFromStored() splits it into the three channels used in
    // the style sheet.
    const Rgb rgb = rgbFromStored(m_settings.value(setting).toLongLong());
    button->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);")
                              .arg(rgb.red)
                              .arg(rgb.green)
                              .arg(rgb.blue));
}

void SettingsWindow::chooseColour(QPushButton* button, core::SettingKey setting)
{
    const Rgb rgb = rgbFromStored(m_settings.value(setting).toLongLong());
    const QColor chosen = QColorDialog::getColor(QColor(rgb.red, rgb.green, rgb.blue), this);
    // An invalid colour means the dialog was cancelled, so nothing is posted.
    if (!chosen.isValid())
        return;
    change(setting, storedFromRgb({chosen.red(), chosen.green(), chosen.blue()}));
    updateColourButton(button, setting);
}

void SettingsWindow::updateServerStates()
{
    const bool on = m_server->isChecked();
    m_server->setText(on ? m_lang.text(u"TF1.ServerOn") : m_lang.text(u"TF1.ServerOff"));
    for (QWidget* widget : std::as_const(m_serverWidgets))
        widget->setEnabled(on);
    // The request log's visibility follows its own checkbox, not the server switch.
    m_requestLog->setVisible(m_showRequests->isChecked());
}

void SettingsWindow::onServerSwitched(bool on)
{
    // Any use of the switch counts, so the deferred restore in loadFrom() will not start the
    // server again.
    m_serverRequested = true;
    if (on) {
        const std::optional<quint16> port = serverPort(m_serverPort->text());
        // An unparsable port unchecks the switch with signals blocked, posts ServerOn false unless
        // loading, warns and emits no request.
        if (!port) {
            // Never listen on a port nobody asked for.
            const QSignalBlocker blocker(m_server);
            m_server->setChecked(false);
            if (!m_loading)
                change(core::SettingKey::ServerOn, false);
            m_asker.inform(this, windowTitle(),
                           m_lang.text(u"TF1.BadPort").arg(m_serverPort->text()),
                           QMessageBox::Warning);
            updateServerStates();
            return;
        }
        // An empty address takes the first entry of the address list before the request is sent.
        if (m_serverAddress->text().trimmed().isEmpty() && m_addresses->count() > 0)
            m_serverAddress->setText(m_addresses->itemText(0));
        // The address shown is the one listened on: keep it with the switch.
        if (!m_loading && m_settings.tcpServerAddress() != m_serverAddress->text())
            change(core::SettingKey::ServerAddress, m_serverAddress->text());
        updateServerStates();
        emit serverSwitchRequested(true, m_serverAddress->text().trimmed(), *port);
        return;
    }
    updateServerStates();
    // Switching off still sends the address, and port 0 when the port text does not parse.
    emit serverSwitchRequested(false, m_serverAddress->text().trimmed(),
                               serverPort(m_serverPort->text()).value_or(0));
}

void SettingsWindow::onAddressChosen(int index)
{
    // A negative index means no selection.
    if (index < 0 || m_loading)
        return;
    // With the server off, choosing an address only repeats an off request; the address field
    // keeps its text.
    if (!m_server->isChecked()) {
        emit serverSwitchRequested(false, m_serverAddress->text().trimmed(),
                                   serverPort(m_serverPort->text()).value_or(0));
        return;
    }
    // A new address clears the request log and restarts listening through onServerSwitched(true).
    m_serverAddress->setText(m_addresses->itemText(index));
    m_requestLines.clear();
    m_requestLog->clear();
    onServerSwitched(true);
}

void SettingsWindow::appendRequestLog(const QStringList& lines)
{
    // Lines are collected in m_requestLines by the shared helper, and the editor then shows the
    // whole collection.
    shell::appendRequestLog(m_requestLines, lines);
    m_requestLog->setPlainText(m_requestLines.join(QLatin1Char('\n')));
}

void SettingsWindow::updateSourceStates()
{
    // When no answer is given for the source, the delay fields keep their enabled state.
    if (const std::optional<bool> enabled = replyDelaysEnabled(m_settings.dataSource())) {
        m_replyWait->setEnabled(*enabled);
        m_delayAfterReply->setEnabled(*enabled);
    }
}

void SettingsWindow::onSourceClicked(int id)
{
    // The button id is the DataSource value, posted as an int.
    const auto source = static_cast<core::DataSource>(id);
    change(core::SettingKey::DataSource, id);
    updateSourceStates();
    if (serverSourceStopsLocalServer(source) && m_server->isChecked())
        m_server->setChecked(false); // posts the switch and stops listening
    emit dataSourceChosen(source);
}

void SettingsWindow::updatePasswordStates()
{
    m_setPassword->setVisible(m_passwordLock->isChecked());
}

void SettingsWindow::setPassword()
{
    // Nothing happens unless the lock checkbox is on.
    if (!m_passwordLock->isChecked())
        return;
    m_setPassword->setEnabled(false);
    // The button stays disabled during the password dialogs, and the guard enables it again on
    // every return path.
    const auto reenable = qScopeGuard([this] { m_setPassword->setEnabled(true); });

    if (SettingsLock::hasPassword(m_settings)) {
        const std::optional<QString> old = m_asker.askPassword(
            this, m_lang.text(u"Change_Password"), m_lang.text(u"old_password"));
        // A wrong old password warns; any result other than Set, including a cancelled dialog,
        // ends here.
        const PasswordChange checked = SettingsLock::checkOldPassword(m_settings, old);
        if (checked == PasswordChange::OldWrong)
            m_asker.inform(this, windowTitle(), m_lang.text(u"Invalid_password"),
                           QMessageBox::Warning);
        if (checked != PasswordChange::Set)
            return;
    }
    const std::optional<QString> typed =
        m_asker.askPassword(this, m_lang.text(u"Password_settings"), m_lang.text(u"new_password"));
    if (!typed)
        return;
    const std::optional<QString> repeated =
        m_asker.askPassword(this, m_lang.text(u"Password"), m_lang.text(u"Repeat"));
    // confirmNewPassword() decides the outcome and may change the window copy; the three keys are
    // posted whatever the outcome.
    const PasswordChange outcome = SettingsLock::confirmNewPassword(m_settings, typed, repeated);
    postSettings({core::SettingKey::Password, core::SettingKey::PasswordLockOn,
                  core::SettingKey::PasswordLockSwitchable});
    {
        const QSignalBlocker blocker(m_passwordLock);
        // The checkbox is synced with signals blocked, so the sync does not trigger its own
        // handler.
        m_passwordLock->setChecked(m_settings.passwordLockOn());
    }
    m_passwordLock->setEnabled(m_settings.value(core::SettingKey::PasswordLockSwitchable).toBool());
    updatePasswordStates();
    if (outcome == PasswordChange::Set)
        m_asker.inform(this, windowTitle(), m_lang.text(u"Password") + QStringLiteral(" Ok !"));
    else
        m_asker.inform(this, windowTitle(), m_lang.text(u"No_Password"), QMessageBox::Warning);
}

bool SettingsWindow::toggleLock(QWidget* parent)
{
    // Never judge the password by the defaults of a window that has not read the station yet.
    if (!m_loaded) {
        const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
        if (!snapshot)
            return false;
        loadFrom(*snapshot);
    }
    const bool locked = isLocked();
    // A cancelled or wrong password leaves the lock as it was and returns false.
    if (SettingsLock::passwordRequired(m_settings)) {
        const QString caption = locked ? m_lang.text(u"set_display") : m_lang.text(u"set_hide");
        const std::optional<QString> typed =
            m_asker.askPassword(parent, caption, m_lang.text(u"Password"));
        if (!typed)
            return false;
        if (!SettingsLock::passwordMatches(m_settings, *typed)) {
            m_asker.inform(parent, caption, m_lang.text(u"Invalid_password"), QMessageBox::Warning);
            return false;
        }
    }
    // The lock is flipped in the window copy, posted, applied to the pages and announced.
    SettingsLock::setLocked(m_settings, !locked);
    postSettings({core::SettingKey::SettingsLocked});
    applyLock();
    emit lockChanged(!locked);
    return true;
}

void SettingsWindow::applyLock()
{
    const bool locked = isLocked();
    // SettingsWindowLock gives the caption and which page and the source group may be used.
    const SettingsWindowLock state = SettingsLock::windowState(locked, m_lang.table());
    // The first caption stays until the lock is used.
    if (locked || windowTitle() != m_lang.text(u"TF1.Caption"))
        setWindowTitle(state.caption);
    // Pages are addressed by index, so this depends on the tab order set in the constructor.
    m_pages->widget(0)->setEnabled(state.pollingPage);
    m_pages->widget(1)->setEnabled(state.storagePage);
    m_pages->widget(2)->setEnabled(state.viewPage);
    m_pages->widget(3)->setEnabled(state.serverPage);
    m_sourceGroup->setEnabled(state.dataSource);
}

void SettingsWindow::log(const QString& text)
{
    // Without a log file, messages are dropped.
    if (m_log != nullptr)
        m_log->append(QDateTime::currentDateTime(), text);
}

void SettingsWindow::saveMathConstants()
{
    // Trailing blank lines are dropped, inner ones kept; for example "a\n\nb\n\n" splits into five
    // parts and is saved as "a", "", "b".
    QStringList lines = m_constants->toPlainText().split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    m_acquisition.post(
        [lines](core::Station& station, comm::Bus&) { station.mathConstants() = lines; });
}

void SettingsWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Moves while hidden or before the first load are not saved, such as the move() in
    // showSettings() before show().
    if (!isVisible() || !m_loaded)
        return;
    // The position is written straight into the window copy and posted directly, without going
    // through change().
    m_settings.set(core::SettingKey::SettingsWindowTop, y());
    m_settings.set(core::SettingKey::SettingsWindowLeft, x());
    const int top = y();
    const int left = x();
    m_acquisition.post([top, left](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::SettingsWindowTop, top);
        station.settings().set(core::SettingKey::SettingsWindowLeft, left);
    });
}

} // namespace vostrand::shell::ui
