/*
 * Builds the main window's menu bar and tool bar from the table kCommands, which is indexed by
 * Command. Each command's menu item and tool-button action are kept in m_controls. Captions and
 * hints come from the language table by text key. retranslate sets every menu title and control
 * text, and it runs once at the end of construction. applyStates decides each control's enabled
 * state from whether the command is planned, the data-source rule, the lock, and whether a
 * recorder is open. setRecorderCount and adopt rerun it with the last source, lock and polling
 * values. onTriggered connects only the controls that exist at the time it is called.
 */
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

// One control of a command: its object name, and the text key of a menu item's caption or a
// tool button's hint.
struct ControlInfo
{
    const char* objectName = nullptr; // null: the command has no such control
    // Read only for controls that were made; setText returns early for a command's missing
    // control.
    const char16_t* textKey = nullptr;
    // When true, the control is disabled while locked. A command can lock its button but not its
    // menu item, as SensorPanel, Synchronise, Tile and Cascade do.
    bool offWhenLocked = false;
    // Points to the member of DataSourceCommands that rules this control. When null, the control's
    // remembered source state is left as it is.
    CommandState DataSourceCommands::*bySource = nullptr; // follows the data source
};

struct CommandInfo
{
    Command command;
    // Called each time a control is made, so every control gets its own QIcon from Icons.
    QIcon (*icon)();
    ControlInfo menuItem;
    ControlInfo toolButton;
    // A planned command's controls are disabled, and its tool button hint gets the
    // "TForm1.Planned.Hint" text added in brackets.
    bool planned = false; // a part of the program not built yet
};

// Fills the offWhenLocked field of ControlInfo in the table, where it is the third value.
constexpr bool kLocked = true;

// Every command of the main window, in the order of Command.
const CommandInfo kCommands[] = {
    {Command::OpenDataFile,
     &Icons::openFile,
     {"MenuOpen", u"TForm1.MenuOpen.Caption"},
     {"ToolButtonOpen", u"TForm1.ToolButtonOpen.Hint"}},
    {Command::OpenArchiveCopy,
     &Icons::archive,
     {"csvUSB1", u"TForm1.csvUSB1.Caption"},
     {"ToolButtonUsb", u"TForm1.ToolButtonUsb.Hint"}},
    {Command::OpenContainerFolder,
     &Icons::archive,
     {"OpenContainer1", u"TForm1.OpenContainer1.Caption"},
     {"TntToolButton6", u"TForm1.TntToolButton6.Hint"}},
    {Command::ArchiveDownload,
     &Icons::download,
     {"N23", u"TForm1.N23.Caption", false, &DataSourceCommands::archiveDownload},
     {"TntToolButton3", u"TForm1.TntToolButton3.Hint", false,
      &DataSourceCommands::archiveDownloadButton}},
    {Command::MergeDataFiles,
     &Icons::merge,
     {"dad1", u"TForm1.dad1.Caption"},
     {"ToolButtonMerge", u"TForm1.ToolButtonMerge.Hint"}},
    {Command::DatabaseView,
     &Icons::database,
     {"N12", u"TForm1.N12.Caption"},
     {"ToolButtonBase", u"TForm1.ToolButtonBase.Hint"}},
    {Command::Exit, &Icons::exit, {"Exit1", u"TForm1.Exit1.Caption"}, {}},
    {Command::Polling,
     &Icons::start,
     {"MenuGet_current", u"TForm1.MenuGet_current.Caption"},
     {"ToolButton18", u"TForm1.ToolButton18.Hint"}},
    {Command::SensorPanel,
     &Icons::sensorPanel,
     {"Gut1", u"TForm1.Gut1.Caption"},
     {"ToolButton2", u"TForm1.ToolButton2.Hint", kLocked}},
    {Command::AddDevice,
     &Icons::addDevice,
     {"N15", u"TForm1.N15.Caption", kLocked, &DataSourceCommands::addDevice},
     {"ToolButton11", u"TForm1.ToolButton11.Hint", kLocked, &DataSourceCommands::addDeviceButton}},
    {Command::SearchDevices,
     &Icons::searchDevices,
     {"N25", u"TForm1.N25.Caption", kLocked, &DataSourceCommands::search},
     {"TntToolButton5", u"TForm1.TntToolButton5.Hint", kLocked, &DataSourceCommands::searchButton}},
    {Command::ServerDeviceList,
     &Icons::network,
     {"nn9", u"TForm1.nn9.Caption", kLocked, &DataSourceCommands::serverDeviceList},
     {"TntToolButton1", u"TForm1.TntToolButton1.Hint", kLocked,
      &DataSourceCommands::serverChoiceButton}},
    {Command::DeleteDevices,
     &Icons::deleteDevice,
     {"N10", u"TForm1.N10.Caption", kLocked, &DataSourceCommands::deleteDevices},
     {}},
    {Command::ControlPanel,
     &Icons::controlPanel,
     {"N30", u"TForm1.N30.Caption", kLocked, &DataSourceCommands::controlPanel},
     {"TntToolButton9", u"TForm1.TntToolButton9.Hint", kLocked,
      &DataSourceCommands::controlPanelButton}},
    {Command::CommandLine,
     &Icons::commandLine,
     {"N27", u"TForm1.N27.Caption", kLocked, &DataSourceCommands::commandLine},
     {}},
    {Command::NewRecorder,
     &Icons::recorder,
     {"N24", u"TForm1.N24.Caption", kLocked},
     {"ToolButtonRecorder", u"TForm1.ToolButtonRecorder.Hint", kLocked}},
    {Command::Synchronise,
     &Icons::synchronise,
     {"N14", u"TForm1.N14.Caption"},
     {"ToolButtonSync", u"TForm1.ToolButtonSync.Hint", kLocked}},
    {Command::WindowList,
     &Icons::windowList,
     {},
     {"TntToolButton12", u"TForm1.TntToolButton12.Hint"}},
    {Command::Tile,
     &Icons::tile,
     {"Tile1", u"TForm1.Tile1.Caption"},
     {"ToolButtonTile", u"TForm1.ToolButtonTile.Hint", kLocked}},
    {Command::Cascade,
     &Icons::cascade,
     {"Cascade1", u"TForm1.Cascade1.Caption"},
     {"ToolButtonCascade", u"TForm1.ToolButtonCascade.Hint", kLocked}},
    {Command::Settings,
     &Icons::settings,
     {"N29", u"TForm1.N29.Caption", kLocked},
     {"TntToolButton8", u"TForm1.TntToolButton8.Hint", kLocked}},
    {Command::Lock, &Icons::unlock, {"N13", u"TForm1.N13.Caption"}, {}},
    {Command::SaveSensorNames,
     &Icons::save,
     {"SensorsNametxt1", u"TForm1.SensorsNametxt1.Caption"},
     {}},
    {Command::RestoreSensorNames,
     &Icons::rename,
     {"SensorsNametxt2", u"TForm1.SensorsNametxt2.Caption"},
     {}},
    {Command::SettingsDump, &Icons::properties, {"TerInfo", u"TForm1.TerInfo.Caption"}, {}},
    // Adding from the list is locked like the main menu's adding: the lock keeps the device
    // list as it is, whichever way the user goes.
    {Command::AddDeviceFromList,
     &Icons::addDevice,
     {"N4", u"TForm1.N4.Caption", kLocked, &DataSourceCommands::addDeviceFromList},
     {}},
    {Command::DeleteSelected,
     &Icons::deleteDevice,
     {"N3", u"TForm1.N3.Caption", kLocked, &DataSourceCommands::deleteSelected},
     {}},
    {Command::ServiceZone, &Icons::serviceZone, {"N21", u"TForm1.N21.Caption", kLocked}, {}},
    {Command::Help, &Icons::help, {"N1", u"TForm1.N1.Caption"}, {}},
    {Command::About, &Icons::about, {"About1", u"TForm1.About1.Caption"}, {}},
};

// The menus of the menu bar by object name, with the text key of each caption.
const struct
{
    const char* objectName;
    const char16_t* textKey;
} kMenuKeys[] = {
    {"File1", u"TForm1.File1.Caption"},       {"Opros1", u"TForm1.Opros1.Caption"},
    {"Sensors1", u"TForm1.Sensors1.Caption"}, {"Devices1", u"TForm1.Devices1.Caption"},
    {"View1", u"TForm1.View1.Caption"},       {"Service1", u"TForm1.Service1.Caption"},
    {"Lang1", u"TForm1.Lang1.Caption"},       {"Help1", u"TForm1.Help1.Caption"},
};

// Linear search by object name. An unknown name gives an empty key.
QString menuTextKey(QLatin1StringView objectName)
{
    for (const auto& menu : kMenuKeys)
        if (objectName == QLatin1StringView(menu.objectName))
            return QString::fromUtf16(menu.textKey);
    return {};
}

const CommandInfo& infoOf(Command command)
{
    // The table is indexed by the enum's value, and the assert checks that the entry found is the
    // command asked for. The table must therefore stay in Command's order.
    const CommandInfo& info = kCommands[static_cast<std::size_t>(command)];
    Q_ASSERT(info.command == command);
    return info;
}

const ControlInfo& controlOf(const CommandInfo& info, CommandControl control)
{
    return control == CommandControl::MenuItem ? info.menuItem : info.toolButton;
}

// Menu item first, then tool button; this is the order in which applyStates and retranslate visit
// a command's two controls.
constexpr CommandControl kBothControls[] = {CommandControl::MenuItem, CommandControl::ToolButton};

// Usable only while a recorder window is open.
bool needsRecorder(Command command)
{
    // applyStates disables these four commands while m_recorderCount is 0.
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
    // A command added to the enum without a table entry fails to compile here. An entry in the
    // wrong place trips only the assert in infoOf.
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
    // With QuitRole, and AboutRole below, Qt may move the item into a platform's application menu;
    // on macOS it does.
    action(Command::Exit)->setMenuRole(QAction::QuitRole);

    QMenu* polling = addMenu("Opros1");
    addItem(polling, Command::Polling);
    addItem(polling, Command::SensorPanel);

    // Empty until addSensorActions fills it; it is also hidden by that call while the list is
    // empty.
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
    // showLocked sets this check. retranslate reads it back to redo the lock's icon and text.
    action(Command::Lock)->setCheckable(true);
    service->addSeparator();
    addItem(service, Command::SaveSensorNames);
    addItem(service, Command::RestoreSensorNames);
    addItem(service, Command::SettingsDump);
    service->addSeparator();
    // The language menu is a submenu of Service1, not of the menu bar, so addMenu is not used. Its
    // title key is still stored in m_menuKeys so retranslate can set its title.
    m_languageMenu = service->addMenu(Icons::language(), QString());
    m_languageMenu->setObjectName(QStringLiteral("Lang1"));
    m_menuKeys.insert(m_languageMenu, menuTextKey(QLatin1StringView("Lang1")));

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
    // Only the polling button shows its text beside the icon; showPolling sets that text.
    if (auto* startButton = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(start)))
        startButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // showPanelShown checks and unchecks this button.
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

    // Every control was made with an empty text, so this first retranslate fills in all titles,
    // captions and hints.
    retranslate();
}

QMenu* MainCommands::addMenu(const char* name)
{
    QMenu* made = m_window.menuBar()->addMenu(QString());
    made->setObjectName(QLatin1String(name));
    m_menuKeys.insert(made, menuTextKey(QLatin1StringView(name)));
    return made;
}

void MainCommands::addItem(QMenu* menu, Command command)
{
    const CommandInfo& info = infoOf(command);
    // The action's parent is the window, not the menu.
    auto* item = new QAction(info.icon(), QString(), &m_window);
    item->setObjectName(QLatin1String(info.menuItem.objectName));
    // A planned command is disabled at once, before applyStates first runs.
    item->setEnabled(!info.planned);
    menu->addAction(item);
    // Each command holds one menu item slot. A later addItem or adopt for the same command
    // replaces the stored pointer.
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
    // The button widget gets the same object name as its action, so both can be found by that
    // name.
    if (QWidget* widget = m_toolBar->widgetForAction(made))
        widget->setObjectName(objectName);
    m_controls[static_cast<std::size_t>(command)].toolButton = made;
    return made;
}

QAction* MainCommands::made(Command command, CommandControl control) const
{
    const Controls& controls = m_controls[static_cast<std::size_t>(command)];
    // Null for a control that was never made or adopted.
    return control == CommandControl::MenuItem ? controls.menuItem : controls.toolButton;
}

QAction* MainCommands::action(Command command) const
{
    const Controls& controls = m_controls[static_cast<std::size_t>(command)];
    // Prefers the menu item. For a command with only a tool button, WindowList here, it returns
    // the button's action.
    return controls.menuItem ? controls.menuItem : controls.toolButton;
}

QAction* MainCommands::button(Command command) const
{
    return m_controls[static_cast<std::size_t>(command)].toolButton;
}

void MainCommands::onTriggered(Command command, std::function<void()> handler)
{
    // Both controls share this wrapper, which takes no arguments, so the checked flag of triggered
    // is not passed to handler. An action adopted after this call is not connected by it.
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
    // Visibility follows only the list given in this call, while the actions are appended to those
    // added before.
    m_sensorsMenu->menuAction()->setVisible(!actions.isEmpty());
}

void MainCommands::adopt(Command command, QAction* listAction)
{
    const CommandInfo& info = infoOf(command);
    // The action made by the sensor list must carry the command's menu object name. It takes the
    // table's icon and text, and applyStates runs at once so that its enabled state matches the
    // rest.
    Q_ASSERT(listAction && listAction->objectName() == QLatin1String(info.menuItem.objectName));
    listAction->setIcon(info.icon());
    m_controls[static_cast<std::size_t>(command)].menuItem = listAction;
    setText(command, CommandControl::MenuItem);
    applyStates(m_source, m_locked, m_polling);
}

void MainCommands::buildLanguageMenu(const QStringList& names, int current,
                                     std::function<void(int)> chosen)
{
    m_languageMenu->clear();
    // Each call rebuilds the whole menu. clear removes the menu's old items, and the old exclusive
    // group is deleted before a new one is made.
    delete m_languages;
    m_languages = new QActionGroup(this);
    m_languages->setExclusive(true);
    for (int i = 0; i < names.size(); ++i) {
        QAction* item = m_languageMenu->addAction(names[i]);
        item->setObjectName(QStringLiteral("Language%1").arg(i));
        item->setCheckable(true);
        // A current index outside 0 to names.size() - 1 leaves no language checked.
        item->setChecked(i == current);
        m_languages->addAction(item);
        // chosen receives the index of the name in names, captured per item.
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
            // For a control ruled by the source, appliedState gets the rule together with the
            // control's last value, and the outcome is remembered per action. A control without a
            // rule keeps its remembered value, which is true by default.
            bool sourceEnabled = m_sourceEnabled.value(item, true);
            if (controlInfo.bySource) {
                sourceEnabled = appliedState(states.*controlInfo.bySource, sourceEnabled);
                m_sourceEnabled.insert(item, sourceEnabled);
            }
            // Example for Tile while unlocked with no recorder open: it is not planned and has no
            // source rule, so sourceEnabled is true, and its button's lock flag does not apply.
            // Tile needs a recorder and m_recorderCount is 0, so both its controls are disabled.
            item->setEnabled(!info.planned && sourceEnabled &&
                             !(locked && controlInfo.offWhenLocked) &&
                             (m_recorderCount > 0 || !needsRecorder(info.command)));
        }
    }
    // The whole View menu is disabled while locked, whatever the state of its items.
    m_viewMenu->menuAction()->setEnabled(!locked);
}

void MainCommands::setRecorderCount(int count)
{
    m_recorderCount = count;
    // Reruns the states with the last source, lock and polling values.
    applyStates(m_source, m_locked, m_polling);
}

void MainCommands::showPolling(const QString& menuText, const QString& buttonText, bool polling)
{
    m_polling = polling;
    const QIcon icon = polling ? core::ui::Icons::stop() : core::ui::Icons::start();
    QAction* item = action(Command::Polling);
    // An empty text leaves the old one in place. The button's hint is the menu item's text with
    // the & mnemonic markers removed.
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
    // Off_CP is used while the panel is shown and On_CP while it is hidden. The same text becomes
    // the menu item's caption and hint and the button's hint.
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
    // The lock's icon and text follow the check: set_display is used while locked and set_hide
    // while unlocked.
    lock->setText(locked ? m_lang.text(u"set_display") : m_lang.text(u"set_hide"));
}

void MainCommands::setText(Command command, CommandControl control)
{
    QAction* item = made(command, control);
    if (!item)
        return;
    const CommandInfo& info = infoOf(command);
    const ControlInfo& controlInfo = controlOf(info, control);
    const QString text = m_lang.text(QStringView(controlInfo.textKey));
    const QString planned = m_lang.text(u"TForm1.Planned.Hint");
    // A tool button's text doubles as its hint. For a planned command, a hint "Open" becomes "Open
    // (" + the planned text + ")".
    if (control == CommandControl::ToolButton) {
        QString hint = text;
        if (info.planned)
            hint += QStringLiteral(" (") + planned + QLatin1Char(')');
        item->setText(hint);
        item->setToolTip(hint);
        return;
    }
    // A menu item keeps its caption and gets a hint only when the command is planned.
    item->setText(text);
    if (info.planned)
        item->setToolTip(planned);
}

void MainCommands::retranslate()
{
    // Titles are set for every menu recorded by addMenu and for the language menu.
    for (auto it = m_menuKeys.constBegin(); it != m_menuKeys.constEnd(); ++it)
        it.key()->setTitle(m_lang.text(it.value()));
    for (const CommandInfo& info : kCommands)
        for (CommandControl control : kBothControls)
            setText(info.command, control);
    // Qt hides tool tips inside menus by default. findChildren also reaches submenus, so the
    // language menu is included.
    for (QMenu* menu : m_window.menuBar()->findChildren<QMenu*>())
        menu->setToolTipsVisible(true);
    // The panel and lock texts depend on state rather than one key, so they are redone from
    // m_panelShown and the lock's check.
    showPanelShown(m_panelShown);
    showLocked(action(Command::Lock)->isChecked());
}

} // namespace vostrand::shell::ui
