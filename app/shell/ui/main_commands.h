#pragma once

#include "core/settings.h"
#include "shell/ui/command.h"

#include <array>
#include <functional>

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;

namespace vostrand::core {
class Lang;
}

namespace vostrand::shell::ui {

// The main window's commands: menu items and tool buttons by their control names, their
// texts in the current language, and which of them the data source, the settings lock and a
// running poll leave usable. Commands of parts of the program not built yet are shown
// disabled, so that the menus read as users know them.
class MainCommands : public QObject
{
    Q_OBJECT

public:
    MainCommands(QMainWindow& window, const core::Lang& lang);

    // The menu item of a command (its tool button when it has no menu item).
    QAction* action(Command command) const;
    // The tool button of a command; null when it has none.
    QAction* button(Command command) const;
    QToolBar* toolBar() const { return m_toolBar; }
    QMenu* sensorsMenu() const { return m_sensorsMenu; }
    QMenu* languageMenu() const { return m_languageMenu; }

    // Runs `handler` when the command (its menu item or its tool button) is triggered.
    void onTriggered(Command command, std::function<void()> handler);
    // The sensor list's own commands, shown in the "Датчики" menu.
    void addSensorActions(const QList<QAction*>& actions);
    // Takes a command the sensor list makes (`N4`, `N3`, `N21`) into the table: its text,
    // and its state under the data source and the lock, come from here from now on. Its
    // handler stays with the list.
    void adopt(Command command, QAction* listAction);

    // One radio item per language, the current one checked; `chosen` gets the index.
    void buildLanguageMenu(const QStringList& names, int current, std::function<void(int)> chosen);

    // Enables the commands for the data source, the lock and the polling state.
    void applyStates(core::DataSource source, bool locked, bool polling);
    // Synchronise, the window list, tile and cascade need a recorder window.
    void setRecorderCount(int count);
    // Texts of the start command and the panel command.
    void showPolling(const QString& menuText, const QString& buttonText, bool polling);
    void showPanelShown(bool shown);
    void showLocked(bool locked);

    void retranslate();

    // Whether a command belongs to a part of the program not built yet.
    static bool isPlanned(Command command);

private:
    struct Controls
    {
        QAction* menuItem = nullptr;
        QAction* toolButton = nullptr;
    };

    QMenu* addMenu(const char* name);
    void addItem(QMenu* menu, Command command);
    QAction* addButton(Command command);
    QAction* made(Command command, CommandControl control) const;
    void setText(Command command, CommandControl control);

    QMainWindow& m_window;
    const core::Lang& m_lang;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_sensorsMenu = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QActionGroup* m_languages = nullptr;
    std::array<Controls, kCommandCount> m_controls{};
    QHash<QAction*, bool> m_sourceEnabled; // the last state the data source left
    QHash<QMenu*, QString> m_menuKeys;     // the text key of each menu's caption
    core::DataSource m_source = core::DataSource::Devices;
    bool m_locked = false;
    bool m_polling = false;
    int m_recorderCount = 0;
    bool m_panelShown = true;
};

} // namespace vostrand::shell::ui
