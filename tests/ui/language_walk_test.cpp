// Every window and dialog read in one language: in English no Russian text shows that is not
// data (sensor and device names, file names), in Russian no English word that is not a name.
#include "acquisition/ui/sensor_panel.h"
#include "core/text_codec.h"
#include "core/ui/window_title_room.h"
#include "main_window_fixture.h"
#include "recorders/ui/data_file_opener.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "shell/qt_translations.h"
#include "shell/ui/main_commands.h"
#include "shell/ui/settings_window.h"

#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace vostrand::testing {
namespace {

using shell::ui::Command;

// Words of Latin letters that are names in any language, or Qt's own when its translations
// are not installed.
const QSet<QString> kNames = {
    "VostrandNet", "Vostrand", "Lumirex", "Modbus", "ModBus", "MODBUS", "ASCII",
    "RTU",         "TCP",      "Excel",   "USB",    "COM",    "SQLite", "PostgreSQL",
    "Ethernet",    "FFT",      "PID",     "UTC",    "HEX",    "DEC",    "Max",
    "Min",         "max",      "min",     "Shift",  "Ctrl",   "Alt",    "Pwh",
    "Pmin",        "Palr",     "Pma",     "log",    "Jan",    "Add",    "CSV",
    "PNG",         "BMP",      "JPEG",    "PDF",    "csv",    "vst",    "vsa",
    "vsb",         "xls",      "xlsx",    "txt",    "MQTT",   "QoS",    "TLS",
};
// Words that are names of files and folders, file patterns and paths: data.
const QRegularExpression kFileNames(QStringLiteral(R"((\S*[/\\]\S*)|(\*?\S*\.[A-Za-z]{2,4}\b))"));

// One piece of visible text and the place it was found; foreignTexts reports both together as a
// single line.
struct Text
{
    // Built by TextWalk::add as the caller's place, a slash, then the given name, e.g.
    // "main/TForm1.Label3" for a widget Label3 in a window TForm1.
    QString where;
    // Stored with '&' mnemonic markers and anything between angle brackets already removed.
    QString text;
};

// What a person sees of a widget tree: titles, labels, buttons, group boxes, tabs, the
// headers of lists and tables, menus and tool tips.
class TextWalk
{
public:
    // With tab widgets, the whole tree is read once per page of each tab, because switching the
    // page changes which children are visible to top. Texts outside the tabs are therefore added
    // once per page, and foreignTexts reports each repeated line only once.
    void window(QWidget* top, const QString& where)
    {
        // Every page of every tab widget is looked at.
        QList<QTabWidget*> tabs = top->findChildren<QTabWidget*>();
        // Tab widgets hidden inside top are dropped, so only tabs a person can reach get switched.
        tabs.removeIf([top](const QTabWidget* tab) { return !tab->isVisibleTo(top); });
        for (QTabWidget* tab : tabs) {
            for (int page = 0; page < tab->count(); ++page) {
                add(where, QStringLiteral("tab"), tab->tabText(page));
                // Making the page current is what lets its children pass the isVisibleTo test in
                // widgets().
                tab->setCurrentIndex(page);
                widgets(top, where);
            }
        }
        // A window without a visible tab widget is read once.
        if (tabs.isEmpty())
            widgets(top, where);
    }

    // Rich text such as "<b>&Save</b>" is stored as "Save". Text that is empty or only spaces
    // after stripping is dropped, which also skips unset tool tips and placeholders.
    void add(const QString& where, const QString& name, const QString& text)
    {
        QString shown = text;
        shown.remove(QLatin1Char('&'));
        // Only complete tags from '<' to the next '>' are removed; a lone '<' stays.
        shown.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        if (!shown.trimmed().isEmpty())
            texts.push_back({where + QLatin1Char('/') + name, shown});
    }

    // Every text found, in walk order with duplicates kept, for foreignTexts to check.
    std::vector<Text> texts;
    // Titles of dialogs narrower than their title needs, filled by DialogWalk::takeModal;
    // walkEverything expects this to stay empty.
    QStringList cutTitles;

private:
    // Reads top's own title, then top and each widget visible to it. For each one it adds label
    // text, button text, group box title, line-edit placeholder, item-view headers, tool tip,
    // menus of a menu bar, and the widget's own visible non-separator actions. The type checks are
    // independent, so a widget matching several types adds each kind of text.
    void widgets(QWidget* top, const QString& where)
    {
        add(where, QStringLiteral("title"), top->windowTitle());
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.prepend(top);
        for (QWidget* widget : all) {
            // Visibility is judged relative to top, so a top that is not shown is still read,
            // while widgets hidden inside it, such as pages of other tabs, are skipped.
            if (widget != top && !widget->isVisibleTo(top))
                continue;
            // Key made of the window's object name, a dot, and the widget's object name; an empty
            // name leaves just its side of the dot.
            const QString name =
                widget->window()->objectName() + QLatin1Char('.') + widget->objectName();
            if (auto* label = qobject_cast<QLabel*>(widget))
                add(where, name, label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                add(where, name, button->text());
            if (auto* group = qobject_cast<QGroupBox*>(widget))
                add(where, name, group->title());
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                add(where, name, edit->placeholderText());
            if (auto* view = qobject_cast<QAbstractItemView*>(widget))
                headers(view, where, name);
            // The tool tip is checked for every widget whatever its type, under the name with
            // ".toolTip" added.
            add(where, name + QStringLiteral(".toolTip"), widget->toolTip());
            // Menu-bar entries are followed down through submenus by menu(), which does not look
            // at isVisible, so hidden menu items are read too.
            if (auto* bar = qobject_cast<QMenuBar*>(widget))
                for (QAction* action : bar->actions())
                    menu(action, where);
            // Actions attached directly to the widget, such as pop-up menu actions, are read only
            // when visible.
            for (QAction* action : widget->actions())
                if (!action->isSeparator() && action->isVisible())
                    add(where, action->objectName(), action->text());
        }
    }

    // Adds the horizontal header text of each column. Only a QTableView can skip hidden columns;
    // other views report every column, and a view without a model adds nothing.
    void headers(QAbstractItemView* view, const QString& where, const QString& name)
    {
        const QAbstractItemModel* model = view->model();
        auto* table = qobject_cast<QTableView*>(view);
        if (!model)
            return;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (table && table->isColumnHidden(column))
                continue;
            add(where, name + QStringLiteral(".header"),
                model->headerData(column, Qt::Horizontal).toString());
        }
    }

    // Adds the action's text, then recurses depth-first into its submenu, skipping separators at
    // every level below the menu bar.
    void menu(QAction* action, const QString& where)
    {
        add(where, action->objectName(), action->text());
        if (QMenu* sub = action->menu())
            for (QAction* item : sub->actions())
                if (!item->isSeparator())
                    menu(item, where);
    }
};

// Runs `trigger` and walks what it opens: the modal dialogs it runs (then cancelled), the
// windows it shows (then closed) and the boxes it puts through the asker.
class DialogWalk
{
public:
    // The 10 ms timer starts at construction because a modal dialog's exec() blocks the trigger
    // inside open(). Only ticks handled in that dialog's own event loop can reach takeModal and
    // let the trigger return.
    DialogWalk(TextWalk& walk, ScriptedAsker& asker)
        : m_walk(walk)
        , m_asker(asker)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { takeModal(); });
        m_timer.start(10);
    }

    // Waits up to 3 s for a modal dialog, an asker entry, or a new top-level window. It then walks
    // and closes every newly shown window and adds the caption and text of each new asker entry.
    // If nothing appears in time, open() adds nothing and does not fail.
    void open(const QString& where, const std::function<void()>& trigger)
    {
        // Read by takeModal, which can run during trigger(), to name the place of the modal
        // dialogs it walks.
        m_where = where;
        const QWidgetList before = shownWindows();
        const std::size_t asked = m_asker.asked.size();
        // The counter only grows, so comparing against this value shows whether a modal dialog ran
        // during trigger.
        const int modal = m_modalCount;
        trigger();
        waitUntil(
            [&] {
                return m_modalCount > modal || m_asker.asked.size() > asked ||
                       shownWindows().size() > before.size();
            },
            3000);
        // Modal dialogs have already been walked and rejected by takeModal, so they are no longer
        // visible here; only modeless windows remain.
        for (QWidget* shown : shownWindows()) {
            if (before.contains(shown))
                continue;
            m_walk.window(shown, where);
            // Closed so each command's window does not stay open during the rest of the walk.
            shown->close();
        }
        for (std::size_t i = asked; i < m_asker.asked.size(); ++i) {
            m_walk.add(where, QStringLiteral("box.caption"), m_asker.asked[i].caption);
            m_walk.add(where, QStringLiteral("box.text"), m_asker.asked[i].text);
        }
    }

private:
    // Top-level widgets that are visible, except pop-up menus, which are also top-level while
    // open.
    static QWidgetList shownWindows()
    {
        QWidgetList shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && !qobject_cast<QMenu*>(widget))
                shown.append(widget);
        return shown;
    }

    // Runs on every tick and does nothing unless a QDialog is the active modal widget. Otherwise
    // it counts the dialog, walks it under where plus its object name (unless it is a Qt file or
    // colour dialog), and records its title if it needs more width. It then rejects the dialog so
    // exec() returns.
    void takeModal()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Qt's file and colour dialogs are counted too, so open() stops waiting for them.
        ++m_modalCount;
        // Qt's own file and colour dialogs speak Qt's translations.
        if (!qobject_cast<QFileDialog*>(dialog) && !qobject_cast<QColorDialog*>(dialog)) {
            m_walk.window(dialog, m_where + QLatin1Char('/') + dialog->objectName());
            // The title bar shows the caption whole.
            if (dialog->width() < core::ui::WindowTitleRoom::neededWidth(*dialog))
                m_walk.cutTitles << dialog->windowTitle();
        }
        // Every caught dialog is rejected, Qt's own included, so the command behind it returns as
        // cancelled.
        dialog->reject();
    }

    TextWalk& m_walk;
    ScriptedAsker& m_asker;
    QTimer m_timer;
    QString m_where;
    int m_modalCount = 0;
};

// Texts of the other language: Cyrillic in English; in Russian, Latin words that are no name.
QStringList foreignTexts(const std::vector<Text>& texts, bool english, const QStringList& data)
{
    // Any character of the Cyrillic Unicode block makes English text foreign.
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    // A run of three or more Latin letters counts as a word; e.g. in "COM3" the run "COM" is
    // found, and it is in kNames.
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{3,}"));
    QStringList found;
    std::set<QString> reported;
    for (const Text& seen : texts) {
        QString text = seen.text;
        // Data strings are cut first. For example, "Печь 1 (ТК-04)" loses "Печь 1" and "ТК-04",
        // leaving " ()" with no Cyrillic.
        for (const QString& item : data)
            text.remove(item);
        // kFileNames removes tokens that contain a slash or backslash, or that end in a dot and 2
        // to 4 letters, such as "C:\data\day.vst" or "*.csv".
        text.remove(kFileNames);
        bool foreign = false;
        if (english) {
            foreign = text.contains(cyrillic);
        } else {
            // foreign turns true at the first Latin word missing from kNames and stays true.
            for (const QRegularExpressionMatch& word : latinWord.globalMatch(text))
                foreign = foreign || !kNames.contains(word.captured());
        }
        // The reported line shows the original text, before data and file names were cut.
        const QString line = seen.where + QStringLiteral(": ") + seen.text;
        // Each distinct place-and-text line is reported once, since tab pages and repeated walks
        // add the same texts many times.
        if (foreign && reported.insert(line).second)
            found << line;
    }
    return found;
}

// Writes 30 record lines into a .vst file in folder and returns its path for the file view to
// open. For line k, the fields are the number k+1, the minute k padded to two digits, and the
// values 500+k and 700−k. For example, k=3 gives "4 … 8:03:00 ^9.1 503 ^9.2 697 ". A failed write
// only records a failure; the path is returned anyway.
QString dataFileWithoutNames(const QString& folder)
{
    const QString path = folder + QStringLiteral("/10.12.2026.vst");
    QStringList lines;
    for (int k = 0; k < 30; ++k)
        lines << QStringLiteral("%1 10.12.2026 8:%2:00 ^9.1 %3 ^9.2 %4 ")
                     .arg(k + 1)
                     .arg(k, 2, 10, QLatin1Char('0'))
                     .arg(500 + k)
                     .arg(700 - k);
    EXPECT_TRUE(core::TextCodec::writeLines(path, lines).ok);
    return path;
}

// Everything the window opens, walked: itself, its settings, a live recorder and a file
// view with their dialogs, the dialog of every command and of the sensor list.
std::vector<Text> walkEverything(WindowRig& rig, ScriptedAsker& asker, const QString& dataFile)
{
    // One walk collects the texts of every window below; its cutTitles are checked at the end and
    // its texts returned.
    TextWalk walk;
    shell::ui::MainWindow& window = *rig.window;
    walk.window(&window, QStringLiteral("main"));
    shell::ui::SettingsWindow* settings = window.settingsWindow();
    settings->show();
    walk.window(settings, QStringLiteral("settings"));
    settings->hide();

    // Created after the settings walk; from here on its timer catches every modal dialog,
    // including ones not opened through open().
    DialogWalk dialogs(walk, asker);
    // The live recorder's axis, line and window-settings dialogs go through dialogs.open, so modal
    // ones are walked and rejected.
    recorders::ui::RecorderWindow* live =
        window.recorderWindows().openLiveRecorderOfActiveSensors();
    EXPECT_TRUE(live);
    if (live) {
        walk.window(live, QStringLiteral("recorder"));
        dialogs.open(QStringLiteral("axis"), [&] { live->openAxisDialog(1); });
        dialogs.open(QStringLiteral("line"), [&] { live->openLineDialog(0, 0); });
        dialogs.open(QStringLiteral("window settings"), [&] { live->openWindowSettings(); });
    }
    recorders::ui::RecorderWindow* file =
        window.dataFileOpener().open(dataFile, recorders::ui::DataFileOpener::Mode::Dialog);
    EXPECT_TRUE(file);
    // The file view is walked only once the opener has nothing pending. If that takes longer than
    // waitUntil's default 10 s, the view is skipped without a failure.
    if (file && waitUntil([&] { return window.dataFileOpener().pending() == 0; }))
        walk.window(file, QStringLiteral("file view"));

    acquisition::ui::SensorPanel* panel = window.sensorPanel();
    // A sensor row is selected before the panel's actions are tried; disabled ones are skipped
    // rather than failed.
    window.findChild<QTableView*>(QStringLiteral("ListView1"))->selectRow(0);
    // Every named panel action must exist, but only the enabled ones are triggered and their
    // dialogs walked.
    for (const char* name : {"N16", "N5", "N9", "N19", "N21", "NStoragePeriod", "N20"}) {
        auto* action = panel->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(action) << name;
        if (action && action->isEnabled())
            dialogs.open(QString::fromLatin1(name), [action] { action->trigger(); });
    }
    for (const Command command :
         {Command::AddDevice, Command::SearchDevices, Command::ServerDeviceList,
          Command::DeleteDevices, Command::ControlPanel, Command::CommandLine, Command::NewRecorder,
          Command::ArchiveDownload, Command::MergeDataFiles, Command::DatabaseView,
          Command::OpenArchiveCopy, Command::Help, Command::About}) {
        QAction* action = window.commands().action(command);
        // Commands that are disabled in the current state are skipped, so what gets walked depends
        // on the station's data source and lock.
        if (action->isEnabled())
            dialogs.open(action->objectName(), [action] { action->trigger(); });
    }
    // The main window is read again after all the dialogs, under its own place name.
    walk.window(&window, QStringLiteral("main after"));
    // Recorder windows are closed so the walk in the next language starts without them.
    window.recorderWindows().closeAll();
    EXPECT_TRUE(walk.cutTitles.isEmpty()) << walk.cutTitles.join(u'\n').toStdString();
    return walk.texts;
}

TEST(LanguageWalk, everyWindowAndDialogSpeaksTheChosenLanguage)
{
    const QString languages = QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang");
    // Qt's own translations follow the program's language, so texts that Qt supplies switch along
    // with it.
    shell::QtTranslations qtTexts(shell::QtTranslations::defaultFolders(QString()));
    ScriptedAsker asker;
    SimulatedController controller;
    // Texts taken as data and cut before checking: the simulated device and sensor names, the data
    // file's name, and the names of the languages. Each of these keeps its own script in both
    // languages.
    const QStringList data = {QStringLiteral("ТК-04"),          QStringLiteral("Печь 1"),
                              QStringLiteral("Печь 2"),         QStringLiteral("Печь 3"),
                              QStringLiteral("Печь 4"),         QStringLiteral("10.12.2026.vst"),
                              QStringLiteral("Vostrand ТК-04"), QStringLiteral("English"),
                              QStringLiteral("Русский")};
    {
        // Russian from the start, then English chosen in the running window.
        WindowRig rig{asker};
        rig.lang.loadFolder(languages);
        ASSERT_GE(rig.lang.languageCount(), 2);
        // follow() ties the Qt texts to later changes, and apply() sets them for the language
        // already current.
        qtTexts.follow(rig.lang);
        qtTexts.apply(rig.lang.currentId());
        rig.open(controller.station(rig.dataFolder()));
        ASSERT_TRUE(rig.started());
        const QString file = dataFileWithoutNames(rig.dataFolder());
        // false selects the Russian check, which looks for Latin words that are not in kNames.
        const QStringList russian = foreignTexts(walkEverything(rig, asker, file), false, data);
        EXPECT_TRUE(russian.isEmpty()) << russian.join(u'\n').toStdString();

        // The window takes the language the menu chose once the menu has closed.
        rig.window->commands().languageMenu()->actions().at(1)->trigger();
        QApplication::processEvents();
        ASSERT_EQ(rig.lang.currentIndex(), 1);
        // The same rig and the same data file are walked again, now checked for Cyrillic.
        const QStringList english = foreignTexts(walkEverything(rig, asker, file), true, data);
        EXPECT_TRUE(english.isEmpty()) << english.join(u'\n').toStdString();
    }
    {
        // English at start, as after a restart: the window as it is built.
        WindowRig rig{asker};
        rig.lang.loadFolder(languages);
        // The language index is set in both Lang and the station's settings before open, so the
        // window is built in English rather than switched to it.
        ASSERT_TRUE(rig.lang.setCurrentIndex(1));
        auto station = controller.station(rig.dataFolder());
        station->settings().set(core::SettingKey::Language, 1);
        rig.open(std::move(station));
        ASSERT_TRUE(rig.started());
        // A fresh walk covers only the main and settings windows, without opening any dialogs.
        TextWalk walk;
        walk.window(rig.window.get(), QStringLiteral("main"));
        rig.window->settingsWindow()->show();
        walk.window(rig.window->settingsWindow(), QStringLiteral("settings"));
        rig.window->settingsWindow()->hide();
        const QStringList english = foreignTexts(walk.texts, true, data);
        EXPECT_TRUE(english.isEmpty()) << english.join(u'\n').toStdString();
    }
}

} // namespace
} // namespace vostrand::testing
