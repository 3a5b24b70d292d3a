#include "shell/ui/main_commands.h"

#include "core/lang.h"
#include "core/ui/icons.h"
#include "shell/data_source_commands.h"

#include <iterator>

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace vostrand::shell::ui {

namespace {

using core::ui::Icons;

// One control of a command. Its text is found by object name in controlTexts().
struct ControlInfo
{
    const char* objectName = nullptr; // null: the command has no such control
    bool offWhenLocked = false;
    CommandState DataSourceCommands::*bySource = nullptr; // follows the data source
};

struct CommandInfo
{
    Command command;
    QIcon (*icon)();
    ControlInfo menuItem;
    ControlInfo toolButton;
    bool planned = false; // a part of the program not built yet
};

constexpr bool kLocked = true;

// Every command of the main window, in the order of Command.
const CommandInfo kCommands[] = {
    {Command::OpenDataFile, &Icons::openFile, {"MenuOpen"}, {"ToolButtonOpen"}},
    {Command::OpenArchiveCopy, &Icons::archive, {"csvUSB1"}, {"ToolButtonUsb"}},
    {Command::OpenContainerFolder, &Icons::archive, {"OpenContainer1"}, {"TntToolButton6"}},
    {Command::ArchiveDownload,
     &Icons::download,
     {"N23", false, &DataSourceCommands::archiveDownload},
     {"TntToolButton3", false, &DataSourceCommands::archiveDownloadButton}},
    {Command::MergeDataFiles, &Icons::merge, {"dad1"}, {"ToolButtonMerge"}},
    {Command::DatabaseView, &Icons::database, {"N12"}, {"ToolButtonBase"}},
    {Command::Exit, &Icons::exit, {"Exit1"}, {}},
    {Command::Polling, &Icons::start, {"MenuGet_current"}, {"ToolButton18"}},
    {Command::SensorPanel, &Icons::sensorPanel, {"Gut1"}, {"ToolButton2", kLocked}},
    {Command::AddDevice,
     &Icons::addDevice,
     {"N15", kLocked, &DataSourceCommands::addDevice},
     {"ToolButton11", kLocked, &DataSourceCommands::addDeviceButton}},
    {Command::SearchDevices,
     &Icons::searchDevices,
     {"N25", kLocked, &DataSourceCommands::search},
     {"TntToolButton5", kLocked, &DataSourceCommands::searchButton}},
    {Command::ServerDeviceList,
     &Icons::network,
     {"nn9", kLocked, &DataSourceCommands::serverDeviceList},
     {"TntToolButton1", kLocked, &DataSourceCommands::serverChoiceButton}},
    {Command::DeleteDevices,
     &Icons::deleteDevice,
     {"N10", kLocked, &DataSourceCommands::deleteDevices},
     {}},
    {Command::ControlPanel,
     &Icons::controlPanel,
     {"N30", kLocked, &DataSourceCommands::controlPanel},
     {"TntToolButton9", kLocked, &DataSourceCommands::controlPanelButton}},
    {Command::CommandLine,
     &Icons::commandLine,
     {"N27", kLocked, &DataSourceCommands::commandLine},
     {}},
    {Command::NewRecorder, &Icons::recorder, {"N24", kLocked}, {"ToolButtonRecorder", kLocked}},
    {Command::Synchronise, &Icons::synchronise, {"N14"}, {"ToolButtonSync", kLocked}},
    {Command::WindowList, &Icons::windowList, {}, {"TntToolButton12"}},
    {Command::Tile, &Icons::tile, {"Tile1"}, {"ToolButtonTile", kLocked}},
    {Command::Cascade, &Icons::cascade, {"Cascade1"}, {"ToolButtonCascade", kLocked}},
    {Command::Settings, &Icons::settings, {"N29", kLocked}, {"TntToolButton8", kLocked}},
    {Command::Lock, &Icons::unlock, {"N13"}, {}},
    {Command::SaveSensorNames, &Icons::save, {"SensorsNametxt1"}, {}},
    {Command::RestoreSensorNames, &Icons::rename, {"SensorsNametxt2"}, {}},
    {Command::SettingsDump, &Icons::properties, {"TerInfo"}, {}},
    // Adding from the list is locked like the main menu's adding: the lock keeps the device
    // list as it is, whichever way the user goes.
    {Command::AddDeviceFromList,
     &Icons::addDevice,
     {"N4", kLocked, &DataSourceCommands::addDeviceFromList},
     {}},
    {Command::DeleteSelected,
     &Icons::deleteDevice,
     {"N3", kLocked, &DataSourceCommands::deleteSelected},
     {}},
    {Command::ServiceZone, &Icons::serviceZone, {"N21", kLocked}, {}},
    {Command::Help, &Icons::help, {"N1"}, {}},
    {Command::About, &Icons::about, {"About1"}, {}},
};

const CommandInfo& infoOf(Command command)
{
    const CommandInfo& info = kCommands[static_cast<std::size_t>(command)];
    Q_ASSERT(info.command == command);
    return info;
}

const ControlInfo& controlOf(const CommandInfo& info, CommandControl control)
{
    return control == CommandControl::MenuItem ? info.menuItem : info.toolButton;
}

// The menu captions and tool-button hints by object name: a menu's or item's caption, a tool
// button's hint.
QHash<QString, QString> controlTexts(const core::Lang& lang)
{
    return {
        {QStringLiteral("File1"), lang.text(u"TForm1.File1.Caption")},
        {QStringLiteral("Opros1"), lang.text(u"TForm1.Opros1.Caption")},
        {QStringLiteral("Sensors1"), lang.text(u"TForm1.Sensors1.Caption")},
        {QStringLiteral("Devices1"), lang.text(u"TForm1.Devices1.Caption")},
        {QStringLiteral("View1"), lang.text(u"TForm1.View1.Caption")},
        {QStringLiteral("Service1"), lang.text(u"TForm1.Service1.Caption")},
        {QStringLiteral("Lang1"), lang.text(u"TForm1.Lang1.Caption")},
        {QStringLiteral("Help1"), lang.text(u"TForm1.Help1.Caption")},
        {QStringLiteral("MenuOpen"), lang.text(u"TForm1.MenuOpen.Caption")},
        {QStringLiteral("csvUSB1"), lang.text(u"TForm1.csvUSB1.Caption")},
        {QStringLiteral("OpenContainer1"), lang.text(u"TForm1.OpenContainer1.Caption")},
        {QStringLiteral("N23"), lang.text(u"TForm1.N23.Caption")},
        {QStringLiteral("dad1"), lang.text(u"TForm1.dad1.Caption")},
        {QStringLiteral("N12"), lang.text(u"TForm1.N12.Caption")},
        {QStringLiteral("Exit1"), lang.text(u"TForm1.Exit1.Caption")},
        {QStringLiteral("MenuGet_current"), lang.text(u"TForm1.MenuGet_current.Caption")},
        {QStringLiteral("Gut1"), lang.text(u"TForm1.Gut1.Caption")},
        {QStringLiteral("N15"), lang.text(u"TForm1.N15.Caption")},
        {QStringLiteral("N25"), lang.text(u"TForm1.N25.Caption")},
        {QStringLiteral("nn9"), lang.text(u"TForm1.nn9.Caption")},
        {QStringLiteral("N10"), lang.text(u"TForm1.N10.Caption")},
        {QStringLiteral("N30"), lang.text(u"TForm1.N30.Caption")},
        {QStringLiteral("N27"), lang.text(u"TForm1.N27.Caption")},
        {QStringLiteral("N24"), lang.text(u"TForm1.N24.Caption")},
        {QStringLiteral("N14"), lang.text(u"TForm1.N14.Caption")},
        {QStringLiteral("Tile1"), lang.text(u"TForm1.Tile1.Caption")},
        {QStringLiteral("Cascade1"), lang.text(u"TForm1.Cascade1.Caption")},
        {QStringLiteral("N29"), lang.text(u"TForm1.N29.Caption")},
        {QStringLiteral("N13"), lang.text(u"TForm1.N13.Caption")},
        {QStringLiteral("SensorsNametxt1"), lang.text(u"TForm1.SensorsNametxt1.Caption")},
        {QStringLiteral("SensorsNametxt2"), lang.text(u"TForm1.SensorsNametxt2.Caption")},
        {QStringLiteral("TerInfo"), lang.text(u"TForm1.TerInfo.Caption")},
        {QStringLiteral("N4"), lang.text(u"TForm1.N4.Caption")},
        {QStringLiteral("N3"), lang.text(u"TForm1.N3.Caption")},
        {QStringLiteral("N21"), lang.text(u"TForm1.N21.Caption")},
        {QStringLiteral("N1"), lang.text(u"TForm1.N1.Caption")},
        {QStringLiteral("About1"), lang.text(u"TForm1.About1.Caption")},
        {QStringLiteral("ToolButtonOpen"), lang.text(u"TForm1.ToolButtonOpen.Hint")},
        {QStringLiteral("ToolButtonUsb"), lang.text(u"TForm1.ToolButtonUsb.Hint")},
        {QStringLiteral("TntToolButton6"), lang.text(u"TForm1.TntToolButton6.Hint")},
        {QStringLiteral("TntToolButton3"), lang.text(u"TForm1.TntToolButton3.Hint")},
        {QStringLiteral("ToolButtonMerge"), lang.text(u"TForm1.ToolButtonMerge.Hint")},
        {QStringLiteral("ToolButtonBase"), lang.text(u"TForm1.ToolButtonBase.Hint")},
        {QStringLiteral("ToolButton18"), lang.text(u"TForm1.ToolButton18.Hint")},
        {QStringLiteral("ToolButton2"), lang.text(u"TForm1.ToolButton2.Hint")},
        {QStringLiteral("ToolButton11"), lang.text(u"TForm1.ToolButton11.Hint")},
        {QStringLiteral("TntToolButton5"), lang.text(u"TForm1.TntToolButton5.Hint")},
        {QStringLiteral("TntToolButton1"), lang.text(u"TForm1.TntToolButton1.Hint")},
        {QStringLiteral("TntToolButton9"), lang.text(u"TForm1.TntToolButton9.Hint")},
        {QStringLiteral("ToolButtonRecorder"), lang.text(u"TForm1.ToolButtonRecorder.Hint")},
        {QStringLiteral("ToolButtonSync"), lang.text(u"TForm1.ToolButtonSync.Hint")},
        {QStringLiteral("TntToolButton12"), lang.text(u"TForm1.TntToolButton12.Hint")},
        {QStringLiteral("ToolButtonTile"), lang.text(u"TForm1.ToolButtonTile.Hint")},
        {QStringLiteral("ToolButtonCascade"), lang.text(u"TForm1.ToolButtonCascade.Hint")},
        {QStringLiteral("TntToolButton8"), lang.text(u"TForm1.TntToolButton8.Hint")},
    };
}

constexpr CommandControl kBothControls[] = {CommandControl::MenuItem, CommandControl::ToolButton};

// Usable only while a recorder window is open.
bool needsRecorder(Command command)
{
    return command == Command::Synchronise || command == Command::WindowList ||
           command == Command::Tile || command == Command::Cascade;
}

} // namespace

bool MainCommands::isPlanned(Command command)
{
    return infoOf(command).planned;
}

MainCommands::MainCommands(QMainWindow& window, const core::Lang& lang)
    : QObject(&window)
    , m_window(window)
    , m_lang(lang)
{
    static_assert(std::size(kCommands) == kCommandCount);

    QMenu* file = addMenu("File1");
    addItem(file, Command::OpenDataFile);
    addItem(file, Command::OpenArchiveCopy);
    addItem(file, Command::OpenContainerFolder);
    addItem(file, Command::ArchiveDownload);
    file->addSeparator();
    addItem(file, Command::MergeDataFiles);
    addItem(file, Command::DatabaseView);
    file->addSeparator();
    addItem(file, Command::Exit);
    action(Command::Exit)->setMenuRole(QAction::QuitRole);

    QMenu* polling = addMenu("Opros1");
    addItem(polling, Command::Polling);
    addItem(polling, Command::SensorPanel);

    m_sensorsMenu = addMenu("Sensors1");

    QMenu* devices = addMenu("Devices1");
    addItem(devices, Command::AddDevice);
    addItem(devices, Command::SearchDevices);
    addItem(devices, Command::ServerDeviceList);
    addItem(devices, Command::DeleteDevices);
    devices->addSeparator();
    addItem(devices, Command::ControlPanel);
    addItem(devices, Command::CommandLine);

    m_viewMenu = addMenu("View1");
    addItem(m_viewMenu, Command::NewRecorder);
    addItem(m_viewMenu, Command::Synchronise);
    m_viewMenu->addSeparator();
    addItem(m_viewMenu, Command::Tile);
    addItem(m_viewMenu, Command::Cascade);

    QMenu* service = addMenu("Service1");
    addItem(service, Command::Settings);
    addItem(service, Command::Lock);
    action(Command::Lock)->setCheckable(true);
    service->addSeparator();
    addItem(service, Command::SaveSensorNames);
    addItem(service, Command::RestoreSensorNames);
    addItem(service, Command::SettingsDump);
    service->addSeparator();
    m_languageMenu = service->addMenu(Icons::language(), QString());
    m_languageMenu->setObjectName(QStringLiteral("Lang1"));
    m_menuNames.insert(m_languageMenu, QStringLiteral("Lang1"));

    QMenu* help = addMenu("Help1");
    addItem(help, Command::Help);
    addItem(help, Command::About);
    action(Command::About)->setMenuRole(QAction::AboutRole);

    m_toolBar = new QToolBar(&window);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(24, 24));
    window.addToolBar(Qt::TopToolBarArea, m_toolBar);
    QAction* start = addButton(Command::Polling);
    if (auto* startButton = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(start)))
        startButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addButton(Command::SensorPanel)->setCheckable(true);
    m_toolBar->addSeparator();
    for (Command command :
         {Command::AddDevice, Command::SearchDevices, Command::ServerDeviceList, Command::Settings})
        addButton(command);
    m_toolBar->addSeparator();
    for (Command command :
         {Command::OpenDataFile, Command::OpenArchiveCopy, Command::OpenContainerFolder,
          Command::ArchiveDownload, Command::MergeDataFiles, Command::DatabaseView})
        addButton(command);
    m_toolBar->addSeparator();
    addButton(Command::NewRecorder);
    addButton(Command::Tile)->setCheckable(true);
    addButton(Command::Cascade);
    addButton(Command::Synchronise);
    addButton(Command::WindowList);
    addButton(Command::ControlPanel);

    retranslate();
}

QMenu* MainCommands::addMenu(const char* name)
{
    QMenu* made = m_window.menuBar()->addMenu(QString());
    made->setObjectName(QLatin1String(name));
    m_menuNames.insert(made, QLatin1String(name));
    return made;
}

void MainCommands::addItem(QMenu* menu, Command command)
{
    const CommandInfo& info = infoOf(command);
    auto* item = new QAction(info.icon(), QString(), &m_window);
    item->setObjectName(QLatin1String(info.menuItem.objectName));
    item->setEnabled(!info.planned);
    menu->addAction(item);
    m_controls[static_cast<std::size_t>(command)].menuItem = item;
}

QAction* MainCommands::addButton(Command command)
{
    const CommandInfo& info = infoOf(command);
    auto* made = new QAction(info.icon(), QString(), &m_window);
    const QString objectName = QLatin1String(info.toolButton.objectName);
    made->setObjectName(objectName);
    made->setEnabled(!info.planned);
    m_toolBar->addAction(made);
    if (QWidget* widget = m_toolBar->widgetForAction(made))
        widget->setObjectName(objectName);
    m_controls[static_cast<std::size_t>(command)].toolButton = made;
    return made;
}

QAction* MainCommands::made(Command command, CommandControl control) const
{
    const Controls& controls = m_controls[static_cast<std::size_t>(command)];
    return control == CommandControl::MenuItem ? controls.menuItem : controls.toolButton;
}

QAction* MainCommands::action(Command command) const
{
    const Controls& controls = m_controls[static_cast<std::size_t>(command)];
    return controls.menuItem ? controls.menuItem : controls.toolButton;
}

QAction* MainCommands::button(Command command) const
{
    return m_controls[static_cast<std::size_t>(command)].toolButton;
}

void MainCommands::onTriggered(Command command, std::function<void()> handler)
{
    const auto run = [handler] {
        handler();
    };
    for (CommandControl control : kBothControls)
        if (QAction* item = made(command, control))
            connect(item, &QAction::triggered, this, run);
}

void MainCommands::addSensorActions(const QList<QAction*>& actions)
{
    m_sensorsMenu->addActions(actions);
    m_sensorsMenu->menuAction()->setVisible(!actions.isEmpty());
}

void MainCommands::adopt(Command command, QAction* listAction)
{
    const CommandInfo& info = infoOf(command);
    Q_ASSERT(listAction && listAction->objectName() == QLatin1String(info.menuItem.objectName));
    listAction->setIcon(info.icon());
    m_controls[static_cast<std::size_t>(command)].menuItem = listAction;
    setText(command, CommandControl::MenuItem, controlTexts(m_lang));
    applyStates(m_source, m_locked, m_polling);
}

void MainCommands::buildLanguageMenu(const QStringList& names, int current,
                                     std::function<void(int)> chosen)
{
    m_languageMenu->clear();
    delete m_languages;
    m_languages = new QActionGroup(this);
    m_languages->setExclusive(true);
    for (int i = 0; i < names.size(); ++i) {
        QAction* item = m_languageMenu->addAction(names[i]);
        item->setObjectName(QStringLiteral("Language%1").arg(i));
        item->setCheckable(true);
        item->setChecked(i == current);
        m_languages->addAction(item);
        connect(item, &QAction::triggered, this, [chosen, i] { chosen(i); });
    }
}

void MainCommands::applyStates(core::DataSource source, bool locked, bool polling)
{
    m_source = source;
    m_locked = locked;
    m_polling = polling;
    const DataSourceCommands states = commandStates(source, locked);
    for (const CommandInfo& info : kCommands) {
        for (CommandControl control : kBothControls) {
            QAction* item = made(info.command, control);
            if (!item)
                continue;
            const ControlInfo& controlInfo = controlOf(info, control);
            bool sourceEnabled = m_sourceEnabled.value(item, true);
            if (controlInfo.bySource) {
                sourceEnabled = appliedState(states.*controlInfo.bySource, sourceEnabled);
                m_sourceEnabled.insert(item, sourceEnabled);
            }
            item->setEnabled(!info.planned && sourceEnabled &&
                             !(locked && controlInfo.offWhenLocked) &&
                             (m_recorderCount > 0 || !needsRecorder(info.command)));
        }
    }
    m_viewMenu->menuAction()->setEnabled(!locked);
}

void MainCommands::setRecorderCount(int count)
{
    m_recorderCount = count;
    applyStates(m_source, m_locked, m_polling);
}

void MainCommands::showPolling(const QString& menuText, const QString& buttonText, bool polling)
{
    m_polling = polling;
    const QIcon icon = polling ? core::ui::Icons::stop() : core::ui::Icons::start();
    QAction* item = action(Command::Polling);
    if (!menuText.isEmpty())
        item->setText(menuText);
    item->setIcon(icon);
    QAction* startButton = button(Command::Polling);
    if (!buttonText.isEmpty())
        startButton->setText(buttonText.trimmed());
    startButton->setToolTip(item->text().remove(u'&'));
    startButton->setIcon(icon);
}

void MainCommands::showPanelShown(bool shown)
{
    m_panelShown = shown;
    const QString text = shown ? m_lang.text(u"Off_CP") : m_lang.text(u"On_CP");
    action(Command::SensorPanel)->setText(text);
    action(Command::SensorPanel)->setToolTip(text);
    button(Command::SensorPanel)->setToolTip(text);
    button(Command::SensorPanel)->setChecked(shown);
}

void MainCommands::showLocked(bool locked)
{
    QAction* lock = action(Command::Lock);
    lock->setChecked(locked);
    lock->setIcon(locked ? core::ui::Icons::lock() : core::ui::Icons::unlock());
    lock->setText(locked ? m_lang.text(u"set_display") : m_lang.text(u"set_hide"));
}

void MainCommands::setText(Command command, CommandControl control,
                           const QHash<QString, QString>& texts)
{
    QAction* item = made(command, control);
    if (!item)
        return;
    const CommandInfo& info = infoOf(command);
    const ControlInfo& controlInfo = controlOf(info, control);
    const QString name = QLatin1String(controlInfo.objectName);
    const QString planned = m_lang.text(u"TForm1.Planned.Hint");
    if (control == CommandControl::ToolButton) {
        QString hint = texts.value(name);
        if (info.planned)
            hint += QStringLiteral(" (") + planned + QLatin1Char(')');
        item->setText(hint);
        item->setToolTip(hint);
        return;
    }
    item->setText(texts.value(name));
    if (info.planned)
        item->setToolTip(planned);
}

void MainCommands::retranslate()
{
    const QHash<QString, QString> texts = controlTexts(m_lang);
    for (auto it = m_menuNames.constBegin(); it != m_menuNames.constEnd(); ++it)
        it.key()->setTitle(texts.value(it.value()));
    for (const CommandInfo& info : kCommands)
        for (CommandControl control : kBothControls)
            setText(info.command, control, texts);
    for (QMenu* menu : m_window.menuBar()->findChildren<QMenu*>())
        menu->setToolTipsVisible(true);
    showPanelShown(m_panelShown);
    showLocked(action(Command::Lock)->isChecked());
}

} // namespace vostrand::shell::ui
