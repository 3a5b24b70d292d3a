// The four pages and the data-source group of the settings window.

#include "core/lang.h"
#include "core/ui/message_asker.h"
#include "shell/settings_window_rules.h"
#include "shell/ui/setting_controls.h"
#include "shell/ui/settings_window.h"
#include "shell/ui/storage_period_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vostrand::shell::ui {

namespace {

QLabel* label(const QString& text, QWidget* buddy = nullptr)
{
    auto* result = new QLabel(text);
    if (buddy != nullptr)
        result->setBuddy(buddy);
    return result;
}

QToolButton* toolButton(const char* name, const QString& text, const QString& hint = {})
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

} // namespace

QWidget* SettingsWindow::buildPollingPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));

    auto* polling = new QGroupBox(m_lang.text(u"TF1.GroupBox1"));
    auto* pollingLayout = new QGridLayout(polling);
    m_period = m_controls->addSpin(core::SettingKey::PollingPeriod);
    m_recordsPerDay = label(QString());
    m_recordsPerDay->setObjectName(QStringLiteral("TntLabel10"));
    auto* help = new QPushButton(QStringLiteral("?"));
    help->setObjectName(QStringLiteral("TntButton3"));
    connect(help, &QPushButton::clicked, this,
            [this] { m_asker.inform(this, windowTitle(), m_lang.text(u"TF1.TntButton3.Help")); });
    pollingLayout->addWidget(label(m_lang.text(u"TF1.SpinEdit4G.Label"), m_period), 0, 0);
    pollingLayout->addWidget(m_period, 0, 1);
    pollingLayout->addWidget(help, 0, 2);
    pollingLayout->addWidget(m_recordsPerDay, 1, 0, 1, 3);
    pollingLayout->addWidget(
        m_controls->addCheck(core::SettingKey::ReadSetpoint, m_lang.text(u"TF1.ReadSetpoint")), 2,
        0, 1, 3);
    pollingLayout->addWidget(
        m_controls->addCheck(core::SettingKey::ReadPower, m_lang.text(u"TF1.ReadPower")), 3, 0, 1,
        3);
    m_spyToProgram =
        m_controls->addCheck(core::SettingKey::ReadProgramState, m_lang.text(u"TF1.SpyToProgram"));
    connect(m_spyToProgram, &QCheckBox::clicked, this, &SettingsWindow::onProgramMonitoringClicked);
    pollingLayout->addWidget(m_spyToProgram, 4, 0, 1, 3);
    m_showDelays = new QCheckBox(m_lang.text(u"TF1.CheckBox2"));
    m_showDelays->setObjectName(QStringLiteral("CheckBox2"));
    pollingLayout->addWidget(m_showDelays, 5, 0, 1, 3);

    m_delays = new QGroupBox(m_lang.text(u"TF1.GroupBox2"));
    m_delays->setObjectName(QStringLiteral("GroupBox2"));
    auto* delays = new QFormLayout(m_delays);
    m_replyWait = m_controls->addSpin(core::SettingKey::ReplyTimeout, 100);
    m_delayAfterReply = m_controls->addSpin(core::SettingKey::DelayAfterReply);
    m_writePeriod = m_controls->addSpin(core::SettingKey::DiskWritePeriod);
    auto* failLimit = m_controls->addSpin(core::SettingKey::FailedPollLimit);
    failLimit->setToolTip(m_lang.text(u"TF1.FailLimit.Hint"));
    auto* serviceZone = m_controls->addSpin(core::SettingKey::ServiceZone);
    delays->addRow(m_lang.text(u"TF1.ReplyWait"), m_replyWait);
    delays->addRow(m_lang.text(u"TF1.DelayAfterReply"), m_delayAfterReply);
    // The caption is held in m_writePeriodLabel, unlike the other row captions of this group. Its
    // buddy is the disk-write spin.
    m_writePeriodLabel = label(m_lang.text(u"TF1.WritePeriod"), m_writePeriod);
    delays->addRow(m_writePeriodLabel, m_writePeriod);
    delays->addRow(m_lang.text(u"TF1.FailLimit"), failLimit);
    delays->addRow(m_lang.text(u"TF1.ServiceZone"), serviceZone);
    // Hidden to match the checkbox, which starts unchecked. After that, the toggled connection
    // below keeps the two in step.
    m_delays->setVisible(false);
    connect(m_showDelays, &QCheckBox::toggled, m_delays, &QWidget::setVisible);

    auto* other = new QGroupBox(m_lang.text(u"TF1.Other"));
    auto* otherLayout = new QVBoxLayout(other);
    m_nastroika = new QListWidget;
    m_nastroika->setObjectName(QStringLiteral("Nastroika"));
    // `Nastroika`, in its fixed order.
    const std::pair<core::SettingKey, QString> options[] = {
        {core::SettingKey::AutoRun, m_lang.text(u"TF1.Nastroika.Item0")},
        {core::SettingKey::ColourPerDevice, m_lang.text(u"TF1.Nastroika.Item1")},
        {core::SettingKey::RecordersVertical, m_lang.text(u"TF1.Nastroika.Item2")},
        {core::SettingKey::AddPreviousFilesAtStart, m_lang.text(u"TF1.Nastroika.Item3")},
        {core::SettingKey::LogArchiveLoads, m_lang.text(u"TF1.Nastroika.Item4")},
        {core::SettingKey::RememberFileViews, m_lang.text(u"TF1.Nastroika.Item5")},
        {core::SettingKey::LabelsAndEvents, m_lang.text(u"TF1.Nastroika.Item6")},
        {core::SettingKey::SensorHints, m_lang.text(u"TF1.Nastroika.Item7")},
        {core::SettingKey::AskOnCloseWhenIdle, m_lang.text(u"TF1.Nastroika.Item8")},
    };
    // Each item stores its setting key as an int under Qt::UserRole, so a handler can tell which
    // setting a row stands for without relying on its position. The check states start from each
    // setting's default value.
    for (const auto& [setting, caption] : options) {
        auto* item = new QListWidgetItem(caption, m_nastroika);
        item->setData(Qt::UserRole, static_cast<int>(setting));
        // Without Qt::ItemIsUserCheckable the user could not flip the box, and calling
        // setCheckState is what makes the box appear at all.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(core::Settings::definition(setting).defaultValue.toBool()
                                ? Qt::Checked
                                : Qt::Unchecked);
    }
    // The connections are made after the items are filled, so the initial setCheckState calls do
    // not reach onNastroikaClicked. itemChanged also fires for check changes made from the
    // keyboard or by code, which itemClicked alone would miss.
    connect(m_nastroika, &QListWidget::itemChanged, this, &SettingsWindow::onNastroikaClicked);
    connect(m_nastroika, &QListWidget::itemClicked, this, &SettingsWindow::onNastroikaClicked);
    otherLayout->addWidget(m_nastroika);

    // From top to bottom the page holds the polling group, the timing group and then the option
    // list.
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(polling);
    layout->addWidget(m_delays);
    layout->addWidget(other);
    return page;
}

// Builds the storage tab: data files, the database and the archive options. Two fields are taken
// out of the plain binding to settings and are handled by window slots instead.
QWidget* SettingsWindow::buildStoragePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));

    auto* files = new QGroupBox(m_lang.text(u"TF1.Files"));
    auto* filesLayout = new QGridLayout(files);
    m_writeFiles =
        m_controls->addCheck(core::SettingKey::WriteDataFiles, m_lang.text(u"TF1.WriteFiles"));
    m_dataFolder = m_controls->addLine(core::SettingKey::DataFolder);
    // Read-only, so the folder changes only through the ".." button and chooseDataFolder.
    m_dataFolder->setReadOnly(true);
    m_chooseFolder =
        toolButton("SpeedButton14", QStringLiteral(".."), m_lang.text(u"TF1.SpeedButton14.Hint"));
    connect(m_chooseFolder, &QToolButton::clicked, this, &SettingsWindow::chooseDataFolder);
    m_filePeriod = m_controls->addCombo(
        core::SettingKey::FilePeriod,
        {m_lang.text(u"TF1.FilePeriod.Item0"), m_lang.text(u"TF1.FilePeriod.Item1"),
         m_lang.text(u"TF1.FilePeriod.Item2"), m_lang.text(u"TF1.FilePeriod.Item3")});
    m_startTime = new QTimeEdit;
    m_startTime->setObjectName(QStringLiteral("DateTimePicker1"));
    m_startTime->setDisplayFormat(QStringLiteral("HH:mm"));
    // The time edit is not made by m_controls, so its value reaches the settings only through this
    // lambda. With the HH:mm format the seconds never show. Choosing 00:00 stores 00:00:01, while
    // any other time, say 06:30, is stored as it is.
    connect(m_startTime, &QTimeEdit::timeChanged, this, [this](QTime time) {
        // A start at midnight is kept one second past it, as a fresh configuration has it.
        change(core::SettingKey::NewFileStartTime, time == QTime(0, 0) ? QTime(0, 0, 1) : time);
    });
    m_startTimeLabel = label(m_lang.text(u"TF1.StartTime"), m_startTime);
    m_askFileName =
        m_controls->addCheck(core::SettingKey::AskFileNameEachRun, m_lang.text(u"TF1.AskFileName"));
    filesLayout->addWidget(m_writeFiles, 0, 0);
    filesLayout->addWidget(label(m_lang.text(u"TF1.DataFolder"), m_dataFolder), 0, 1);
    filesLayout->addWidget(m_dataFolder, 0, 2);
    filesLayout->addWidget(m_chooseFolder, 0, 3);
    filesLayout->addWidget(m_filePeriod, 1, 0, 1, 2);
    filesLayout->addWidget(m_startTimeLabel, 1, 2);
    filesLayout->addWidget(m_startTime, 1, 3);
    filesLayout->addWidget(m_askFileName, 2, 0, 1, 4);
    filesLayout->addWidget(m_controls->addCheck(core::SettingKey::MonthSubfolders,
                                                m_lang.text(u"TF1.MonthSubfolders")),
                           3, 0, 1, 4);
    m_dataFolder->setToolTip(m_lang.text(u"TF1.DataFolder.Hint"));

    auto* base = new QGroupBox(m_lang.text(u"TF1.Base"));
    auto* baseLayout = new QGridLayout(base);
    // The checkbox has no text of its own; the group box title serves as its caption.
    m_database = m_controls->addCheck(core::SettingKey::DatabaseOn, QString());
    m_database->setToolTip(m_lang.text(u"TF1.Database.Hint"));
    // Connected to clicked only, so setting its state from code does not run onDatabaseSwitched.
    connect(m_database, &QCheckBox::clicked, this, &SettingsWindow::onDatabaseSwitched);
    m_databaseFile = m_controls->addLine(core::SettingKey::DatabaseFile);
    m_databaseFile->setToolTip(m_lang.text(u"TF1.DatabaseFile.Hint"));
    // Taken when typed to its end, not at every key: a half-typed name is no database, and a
    // password in a server URL goes to the password file first.
    disconnect(m_databaseFile, &QLineEdit::textChanged, m_controls, nullptr);
    // The disconnect above uses nullptr as the slot, which removes every connection from the
    // field's textChanged to m_controls. That leaves this editingFinished connection as the
    // field's only way into the settings.
    connect(m_databaseFile, &QLineEdit::editingFinished, this, &SettingsWindow::databaseFileEdited);
    m_databaseCurrent = m_controls->addCheck(core::SettingKey::DatabaseAddCurrent,
                                             m_lang.text(u"TF1.DatabaseCurrent"));
    m_databaseCurrent->setToolTip(m_lang.text(u"TF1.DatabaseCurrent.Hint"));
    // The offer to mark sensors is made only when the box is turned on and m_loading is not set.
    // Turning the box off asks nothing.
    connect(m_databaseCurrent, &QCheckBox::clicked, this, [this](bool on) {
        if (on && !m_loading)
            offerToMarkSensors();
    });
    auto* open = toolButton("SpeedButton15", m_lang.text(u"TF1.SpeedButton15"),
                            m_lang.text(u"TF1.SpeedButton15.Hint"));
    connect(open, &QToolButton::clicked, this, &SettingsWindow::openDatabase);
    auto* create = toolButton("SpeedButton23", m_lang.text(u"TF1.SpeedButton23"),
                              m_lang.text(u"TF1.SpeedButton23.Hint"));
    // Create, compress and describe only emit databaseCommandRequested with their command, whereas
    // open calls openDatabase in this window directly.
    connect(create, &QToolButton::clicked, this,
            [this] { emit databaseCommandRequested(DatabaseCommand::Create); });
    auto* compress = toolButton("SpeedButton24", m_lang.text(u"TF1.SpeedButton24"),
                                m_lang.text(u"TF1.SpeedButton24.Hint"));
    connect(compress, &QToolButton::clicked, this,
            [this] { emit databaseCommandRequested(DatabaseCommand::Compress); });
    auto* describe = toolButton("TntSpeedButton3", m_lang.text(u"TF1.TntSpeedButton3"),
                                m_lang.text(u"TF1.TntSpeedButton3.Hint"));
    connect(describe, &QToolButton::clicked, this,
            [this] { emit databaseCommandRequested(DatabaseCommand::Describe); });
    m_storagePeriod = toolButton("TntSpeedButton2", m_lang.text(u"TF1.TntSpeedButton2"),
                                 m_lang.text(u"TF1.TntSpeedButton2.Hint"));
    // The dialog reads the acquisition thread's last snapshot and posts any accepted change back
    // to that thread.
    connect(m_storagePeriod, &QToolButton::clicked, this,
            [this] { StoragePeriodDialog::run(this, m_acquisition, m_lang); });
    auto* baseHelp = toolButton("BitBtn4", QStringLiteral("?"));
    // This follows the same help pattern as the polling page, but shows the database help text.
    connect(baseHelp, &QToolButton::clicked, this,
            [this] { m_asker.inform(this, windowTitle(), m_lang.text(u"Todatabase")); });
    m_databaseInfo = new QListWidget;
    m_databaseInfo->setObjectName(QStringLiteral("ListBox1"));
    baseLayout->addWidget(m_database, 0, 0);
    baseLayout->addWidget(m_databaseFile, 0, 1, 1, 5);
    baseLayout->addWidget(open, 1, 0);
    baseLayout->addWidget(create, 1, 1);
    baseLayout->addWidget(compress, 1, 2);
    baseLayout->addWidget(describe, 1, 3);
    baseLayout->addWidget(m_storagePeriod, 1, 4);
    baseLayout->addWidget(baseHelp, 1, 5);
    baseLayout->addWidget(m_databaseCurrent, 2, 0, 1, 6);
    baseLayout->addWidget(m_databaseInfo, 3, 0, 1, 6);
    // Lists every control of the database group except the switch m_database itself.
    m_databaseWidgets = {
        m_databaseFile,    open,          create, compress, describe, m_storagePeriod, baseHelp,
        m_databaseCurrent, m_databaseInfo};

    // The archive group is left without a title.
    auto* archives = new QGroupBox;
    auto* archivesLayout = new QGridLayout(archives);
    archivesLayout->addWidget(m_controls->addCheck(core::SettingKey::KeepMergedArchive,
                                                   m_lang.text(u"TF1.KeepMergedArchive")),
                              0, 0, 1, 3);
    auto* clocks = m_controls->addCheck(core::SettingKey::CorrectDeviceClocks,
                                        m_lang.text(u"TF1.CorrectClocks"));
    clocks->setToolTip(m_lang.text(u"TF1.CorrectClocks.Hint"));
    archivesLayout->addWidget(clocks, 1, 0, 1, 3);
    // Read by the archive copies when they are opened; not kept between runs.
    m_csvToDataFile = new QCheckBox(m_lang.text(u"TF1.TntCheckBox4"));
    m_csvToDataFile->setObjectName(QStringLiteral("TntCheckBox4"));
    // Like the checkbox above it, the year field is a plain widget with a fixed starting text, not
    // one made by m_controls.
    m_csvYear = new QLineEdit(QStringLiteral("11"));
    m_csvYear->setObjectName(QStringLiteral("Edit2"));
    archivesLayout->addWidget(m_csvToDataFile, 2, 0);
    archivesLayout->addWidget(label(m_lang.text(u"TF1.Edit2"), m_csvYear), 2, 1);
    archivesLayout->addWidget(m_csvYear, 2, 2);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(files);
    layout->addWidget(base);
    layout->addWidget(archives);
    // The stretch keeps the groups packed at the top when the tab is taller than they need.
    layout->addStretch();
    return page;
}

// Builds the view tab: number formatting and the look of the recorders. Most rows are bound
// controls from m_controls, while the font and colour buttons call out instead.
QWidget* SettingsWindow::buildViewPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));

    auto* results = new QGroupBox(m_lang.text(u"TF1.Results"));
    auto* resultsLayout = new QFormLayout(results);
    resultsLayout->addRow(m_lang.text(u"TF1.SignificantDigits"),
                          m_controls->addSpin(core::SettingKey::SignificantDigits));
    resultsLayout->addRow(m_lang.text(u"TF1.Decimals"),
                          m_controls->addSpin(core::SettingKey::Decimals));
    auto* font = new QPushButton(m_lang.text(u"TF1.TntButton4"));
    font->setObjectName(QStringLiteral("TntButton4"));
    // This connects a signal to a signal: a click simply re-emits sensorListFontRequested, and the
    // window does nothing else with the font.
    connect(font, &QPushButton::clicked, this, &SettingsWindow::sensorListFontRequested);
    resultsLayout->addRow(font);

    auto* recorders = new QGroupBox(m_lang.text(u"TF1.Recorders"));
    auto* form = new QFormLayout(recorders);
    form->addRow(m_lang.text(u"TF1.GapMinutes"), m_controls->addSpin(core::SettingKey::GapMinutes));
    form->addRow(m_lang.text(u"TF1.TimeAxisHours"),
                 m_controls->addSpin(core::SettingKey::TimeAxisHours));
    m_windowColour = new QPushButton;
    m_windowColour->setObjectName(QStringLiteral("ColorBox2"));
    // Each colour button passes itself and its own setting key, so one chooseColour serves both
    // buttons.
    connect(m_windowColour, &QPushButton::clicked, this,
            [this] { chooseColour(m_windowColour, core::SettingKey::WindowColour); });
    m_gridColour = new QPushButton;
    m_gridColour->setObjectName(QStringLiteral("ColorBox3"));
    connect(m_gridColour, &QPushButton::clicked, this,
            [this] { chooseColour(m_gridColour, core::SettingKey::GridColour); });
    form->addRow(m_lang.text(u"TF1.ColorBox2"), m_windowColour);
    form->addRow(m_lang.text(u"TOKBottomDlg4.Grid"), m_gridColour);
    form->addRow(m_lang.text(u"TF1.LeftAxisTitle"),
                 m_controls->addLine(core::SettingKey::LeftAxisTitle));
    form->addRow(m_lang.text(u"TF1.RightAxisTitle"),
                 m_controls->addLine(core::SettingKey::RightAxisTitle));
    form->addRow(m_lang.text(u"TF1.PowerAxis"),
                 m_controls->addCombo(core::SettingKey::PowerAxis,
                                      {m_lang.text(u"TF1.PowerAxis.Item0"),
                                       m_lang.text(u"TOKBottomDlg2.LeftAxis")}));
    form->addRow(
        m_lang.text(u"TF1.CurveStyle"),
        m_controls->addCombo(core::SettingKey::CurveStyle, {m_lang.text(u"TOKBottomDlg2.Solid"),
                                                            m_lang.text(u"TOKBottomDlg2.Dotted")}));
    form->addRow(m_lang.text(u"TF1.LineWidth"), m_controls->addSpin(core::SettingKey::LineWidth));
    auto* thick = m_controls->addSpin(core::SettingKey::HighlightWidth);
    thick->setToolTip(m_lang.text(u"TF1.HighlightWidth.Hint"));
    form->addRow(m_lang.text(u"TF1.HighlightWidth"), thick);
    auto* ticks = m_controls->addSpin(core::SettingKey::MinorTicks);
    ticks->setToolTip(m_lang.text(u"TF1.MinorTicks.Hint"));
    form->addRow(m_lang.text(u"TF1.MinorTicks"), ticks);
    form->addRow(m_controls->addCheck(core::SettingKey::MinorGrid, m_lang.text(u"TF1.MinorGrid")));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(results);
    layout->addWidget(recorders);
    layout->addStretch();
    return page;
}

// Builds the server tab: the built-in server switch and its addresses, export to a spreadsheet
// template, the hidden constants editor and the password lock.
QWidget* SettingsWindow::buildServerPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet4"));

    auto* server = new QGroupBox(m_lang.text(u"TF1.Server"));
    auto* serverLayout = new QGridLayout(server);
    m_server = m_controls->addCheck(core::SettingKey::ServerOn, m_lang.text(u"TF1.ServerOff"));
    // toggled fires for changes made by code as well as by the user. The m_loading check therefore
    // keeps a load of the settings from switching the server.
    connect(m_server, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            onServerSwitched(on);
    });
    m_showRequests = new QCheckBox(m_lang.text(u"TF1.CheckBox34"));
    m_showRequests->setObjectName(QStringLiteral("CheckBox34"));
    // Not a setting: it shows or hides the request log and reports the new state through
    // requestLoggingChanged.
    connect(m_showRequests, &QCheckBox::toggled, this, [this](bool on) {
        m_requestLog->setVisible(on);
        emit requestLoggingChanged(on);
    });
    m_serverAddress = m_controls->addLine(core::SettingKey::ServerAddress);
    m_serverPort = m_controls->addLine(core::SettingKey::ServerPort);
    m_addresses = new QComboBox;
    m_addresses->setObjectName(QStringLiteral("ComboBox1"));
    // The list is filled once, when the page is built, from the addresses the machine has at that
    // moment. Setting the index to -1 leaves the box showing none of them.
    m_addresses->addItems(listenAddresses(QNetworkInterface::allAddresses()));
    m_addresses->setCurrentIndex(-1);
    // activated is emitted only on a user choice, including when the same entry is chosen again.
    // Filling the box above therefore calls nothing.
    connect(m_addresses, &QComboBox::activated, this, &SettingsWindow::onAddressChosen);
    m_requestLog = new QPlainTextEdit;
    m_requestLog->setObjectName(QStringLiteral("Memo1"));
    m_requestLog->setReadOnly(true);
    // Hidden to match m_showRequests, which starts unchecked.
    m_requestLog->setVisible(false);
    auto* addressLabel = label(m_lang.text(u"IP_Address"), m_serverAddress);
    auto* portLabel = label(m_lang.text(u"IP_PortLabel"), m_serverPort);
    serverLayout->addWidget(m_server, 0, 0);
    serverLayout->addWidget(m_showRequests, 0, 1, 1, 2);
    serverLayout->addWidget(addressLabel, 1, 0);
    serverLayout->addWidget(m_serverAddress, 1, 1);
    serverLayout->addWidget(m_addresses, 1, 2);
    serverLayout->addWidget(portLabel, 2, 0);
    serverLayout->addWidget(m_serverPort, 2, 1);
    serverLayout->addWidget(m_requestLog, 3, 0, 1, 3);
    // Holds the server controls, without the m_server switch and without the request log.
    m_serverWidgets = {m_showRequests, m_serverAddress, m_serverPort,
                       m_addresses,    addressLabel,    portLabel};

    auto* excel = new QGroupBox(m_lang.text(u"TF1.Excel"));
    auto* excelLayout = new QGridLayout(excel);
    m_template = m_controls->addLine(core::SettingKey::ExportTemplate);
    auto* chooseTemplate = new QPushButton(QStringLiteral("..."));
    chooseTemplate->setObjectName(QStringLiteral("Button1"));
    connect(chooseTemplate, &QPushButton::clicked, this, &SettingsWindow::chooseTemplate);
    auto* headers =
        m_controls->addCheck(core::SettingKey::ExportHeaders, m_lang.text(u"TF1.ExportHeaders"));
    headers->setToolTip(m_lang.text(u"TF1.ExportHeaders.Hint"));
    auto* startRow = m_controls->addSpin(core::SettingKey::ExportStartRow);
    excelLayout->addWidget(label(m_lang.text(u"TF1.ExportTemplate"), m_template), 0, 0);
    excelLayout->addWidget(m_template, 0, 1);
    excelLayout->addWidget(chooseTemplate, 0, 2);
    excelLayout->addWidget(headers, 1, 0, 1, 3);
    excelLayout->addWidget(label(m_lang.text(u"TF1.ExportStartRow"), startRow), 2, 0);
    excelLayout->addWidget(startRow, 2, 1);

    m_constantsLabel = label(m_lang.text(u"TF1.TntLabel3"));
    m_constantsLabel->setObjectName(QStringLiteral("TntLabel3"));
    m_constants = new QPlainTextEdit;
    m_constants->setObjectName(QStringLiteral("TntMemo1"));
    m_constants->setToolTip(m_lang.text(u"TF1.TntMemo1.Hint"));
    // textChanged fires on every keystroke and also when the text is set from code, so
    // saveMathConstants runs in both cases.
    connect(m_constants, &QPlainTextEdit::textChanged, this, &SettingsWindow::saveMathConstants);
    // The constants label and editor start hidden, and nothing on this page shows them.
    m_constantsLabel->setVisible(false);
    m_constants->setVisible(false);

    m_passwordLock =
        m_controls->addCheck(core::SettingKey::PasswordLockOn, m_lang.text(u"TF1.PasswordLock"));
    m_passwordLock->setToolTip(m_lang.text(u"TF1.PasswordLock.Hint"));
    m_setPassword = new QPushButton(m_lang.text(u"TF1.TntButton1"));
    m_setPassword->setObjectName(QStringLiteral("TntButton1"));
    m_setPassword->setToolTip(m_lang.text(u"TF1.TntButton1.Hint"));
    // Starts hidden next to the lock checkbox, and nothing on this page shows it.
    m_setPassword->setVisible(false);
    connect(m_setPassword, &QPushButton::clicked, this, &SettingsWindow::setPassword);
    auto* lock = new QHBoxLayout;
    lock->addWidget(m_passwordLock);
    lock->addWidget(m_setPassword);
    lock->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(server);
    layout->addWidget(excel);
    layout->addWidget(m_constantsLabel);
    layout->addWidget(m_constants);
    layout->addLayout(lock);
    layout->addStretch();
    return page;
}

// Builds the pair of radio buttons that choose where data comes from.
QWidget* SettingsWindow::buildSourceGroup()
{
    m_sourceGroup = new QGroupBox(m_lang.text(u"TF1.TntRadioGroup2"));
    m_sourceGroup->setObjectName(QStringLiteral("TntRadioGroup2"));
    m_sourceGroup->setToolTip(m_lang.text(u"TF1.TntRadioGroup2.Hint"));
    m_fromDevices = new QRadioButton(m_lang.text(u"Devices"));
    m_fromDevices->setObjectName(QStringLiteral("TntRadioGroup2Devices"));
    m_fromServer = new QRadioButton(m_lang.text(u"TF1.TntRadioGroup2.Server"));
    m_fromServer->setObjectName(QStringLiteral("TntRadioGroup2Server"));
    // The group is parented to the window because a QButtonGroup is not a widget, so no layout
    // takes it over. Each button's id is its core::DataSource value, so the id from idClicked
    // converts straight back to the source. The group is exclusive by default, so at most one
    // button is checked.
    m_source = new QButtonGroup(this);
    m_source->addButton(m_fromDevices, static_cast<int>(core::DataSource::Devices));
    m_source->addButton(m_fromServer, static_cast<int>(core::DataSource::Server));
    // idClicked comes only from user clicks, not from checking a button in code.
    connect(m_source, &QButtonGroup::idClicked, this, &SettingsWindow::onSourceClicked);
    auto* layout = new QHBoxLayout(m_sourceGroup);
    layout->addWidget(m_fromDevices);
    layout->addWidget(m_fromServer);
    return m_sourceGroup;
}

} // namespace vostrand::shell::ui
