#pragma once

#include "acquisition/ui/dialog_context.h"
#include "core/device_table.h"
#include "panel/panel_clock.h"
#include "panel/parameter_table.h"
#include "panel/program_texts.h"
#include "panel/program_transfer_plan.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class QTextEdit;
class QToolBar;

namespace vostrand::acquisition::ui {
class JobRunner;
}

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class FilePrompt;
class MessageAsker;
} // namespace vostrand::core::ui

namespace vostrand::panel::ui {

class ParameterPageView;
class ParametersPage;
class ProfileChart;
class ProgramEditor;
class ProgramsPage;

// What the control panel needs besides the station: the questions, the files, the clock and
// the engineer password, which is given once a run and so outlives the window.
struct PanelContext
{
    acquisition::ui::DialogContext dialog;
    core::ui::FilePrompt* files = nullptr; // never null
    EngineerPassword* password = nullptr;  // never null
    ComputerClock clock = systemClock();
};

// "Панель управления приборами": one device at a time, chosen in the tool bar's device box;
// the tabs edit setpoint programs and move them to and from the device, and show what the
// program knows of the device. Every request to the device is a step of a Bus job, one job
// per user action; questions are asked before a job or between two, never during one.
class PanelWindow : public QDialog
{
    Q_OBJECT

public:
    enum class Tab
    {
        Editor,
        Programs,
        Inputs,
        Regulation,
        Alarm,
        Timers,
        Parameters,
    };

    PanelWindow(acquisition::AcquisitionThread& acquisition, const core::Lang& lang,
                PanelContext context, QWidget* parent = nullptr);
    ~PanelWindow() override;

    // The whole command: the modal window until the user closes it.
    static void run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                    const core::Lang& lang, const PanelContext& context);

    void selectDevice(int index);
    void showTab(Tab tab);
    Tab currentTab() const;

    // The tool bar's commands.
    void newProgram();
    void openFile();
    void saveFile();
    void readProgram();
    void writeProgram();
    void checkClock();
    void showInformation();
    void showHelp();

    // For tests.
    ProgramEditor& editor() const { return *m_editor; }
    ParametersPage& parameters() const { return *m_parameters; }
    // The inputs, regulation, alarm or timers tab.
    ParameterPageView& parameterPage(Tab tab) const;
    ProgramsPage& programs() const { return *m_programsPage; }
    ProfileChart& chart() const { return *m_chart; }
    QString statusText() const;
    QString programsText() const;
    bool busy() const;
    QAction* action(const QString& objectName) const;
    void setAllChannels(bool on);

signals:
    // A job of the window has ended and its outcome is shown.
    void jobEnded();

private:
    using Finished = std::function<void()>;

    void buildControls();
    void buildToolBar(QToolBar* bar);
    QWidget* makeTab(Tab tab);
    void fillDevices();
    const core::DeviceRecord* device() const;
    void tabChanged(int index);
    void setUpTab(Tab tab);
    void enterEditor();
    void enterPrograms();
    QWidget* makeProgramsPage();
    void enterParameters();
    // The current tab's parameter page (inputs, regulation, alarm, timers); null otherwise.
    ParameterPageView* currentParameterPage() const;
    void updateCommands();
    void showProfile();
    void synchroniseClock();
    void runJob(std::shared_ptr<comm::BusJob> job, Finished finished);
    void startNextJob();
    void setStatus(const QString& text);
    bool keepChanges(); // the question before New and Open of a changed program
    QString optionsFolder() const;
    QString text(QStringView key) const;
    void inform(const QString& text, bool warning = false);

    acquisition::AcquisitionThread& m_acquisition;
    const core::Lang& m_lang;
    const PanelContext m_context;
    const ProgramTexts m_programTexts;
    const ProgramTransferPlan m_plan;
    const ClockTexts m_clockTexts;
    acquisition::ui::JobRunner* m_runner = nullptr;
    std::deque<std::pair<std::shared_ptr<comm::BusJob>, Finished>> m_waitingJobs;

    core::DeviceTable m_devices;
    core::SensorTable m_sensors;
    int m_device = -1;
    int m_programNumber = 1;
    bool m_watching = false;   // the programs tab's watch of running programs
    bool m_clockRight = false; // set on selection: the button has nothing to correct
    Tab m_tab = Tab::Programs;

    QComboBox* m_deviceBox = nullptr;
    QCheckBox* m_allChannels = nullptr;
    QAction* m_new = nullptr;
    QAction* m_open = nullptr;
    QAction* m_save = nullptr;
    QAction* m_read = nullptr;
    QAction* m_write = nullptr;
    QAction* m_clock = nullptr;
    QAction* m_info = nullptr;
    QAction* m_help = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTextEdit* m_programsText = nullptr;
    ProgramsPage* m_programsPage = nullptr;
    bool m_opening = true; // until the constructor has chosen the first device
    ProgramEditor* m_editor = nullptr;
    ParametersPage* m_parameters = nullptr;
    std::array<ParameterPageView*, 4> m_parameterPages{}; // inputs, regulation, alarm, timers
    ProfileChart* m_chart = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace vostrand::panel::ui
