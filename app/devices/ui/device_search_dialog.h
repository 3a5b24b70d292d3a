#pragma once

#include "acquisition/ui/dialog_context.h"
#include "acquisition/ui/job_runner.h"
#include "devices/device_search.h"
#include "devices/search_acceptance.h"
#include "devices/search_texts.h"

#include <memory>

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::devices::ui {

// "Обнаружить приборы " (`TOKBottomDlg33`): searches one serial line for instruments in
// Modbus ASCII or RTU and lists them as they answer; OK takes them into the device list
// (refreshing the listed ones), applies the device parameter files and saves the
// configuration. The search and the descriptor reads are Bus jobs: the window stays live,
// "Закончить" stops the search within one exchange and polling passes run in between.
class DeviceSearchDialog : public QDialog
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Searching,
        Stopping,  // "Закончить" was pressed; the exchange in flight ends first
        Accepting, // OK: reading descriptors, then changing the tables
    };

    DeviceSearchDialog(acquisition::AcquisitionThread& acquisition, const core::Lang& lang,
                       core::ui::MessageAsker& asker, acquisition::ui::DialogContext context,
                       QWidget* parent = nullptr);
    ~DeviceSearchDialog() override;

    // The whole command: the dialog, the search and, on OK, the devices taken in. True when
    // the tables were changed; the caller then shows the sensor panel.
    static bool run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                    const core::Lang& lang, core::ui::MessageAsker& asker,
                    const acquisition::ui::DialogContext& context);

    State state() const { return m_state; }

    void startSearch();     // "Начать поиск"
    void stopSearch();      // "Закончить"
    void accept() override; // OK: take the found devices in
    void reject() override; // Cancel: stops what runs, changes nothing

signals:
    void stateChanged(vostrand::devices::ui::DeviceSearchDialog::State state);

private:
    struct Acceptance
    {
        AcceptResult result;
        core::FileResult saved;
        std::optional<core::FileResult> names;
    };

    void buildControls();
    void fillPorts(const QString& currentPort);
    void restoreChoices(const core::ScanParameters& scan);
    void setState(State state);
    void addressProbed(int address, bool answered);
    void deviceFound(const FoundDevice& device);
    void searchFinished(comm::BusJob::Outcome outcome);
    void descriptorsRead(comm::BusJob::Outcome outcome);
    void acceptanceDone(const Acceptance& acceptance);
    std::optional<SearchRequest> request() const;

    acquisition::AcquisitionThread& m_acquisition;
    const core::Lang& m_lang;
    core::ui::MessageAsker& m_asker;
    acquisition::ui::DialogContext m_context;
    const SearchTexts m_texts;
    State m_state = State::Idle;
    std::shared_ptr<DeviceSearch> m_search;
    std::shared_ptr<SearchAcceptance> m_acceptance;
    acquisition::ui::JobRunner* m_runner;
    int m_foundCount = 0;
    int m_foundChannels = 0;
    bool m_accepted = false;
    bool m_choicesTouched = false;

    QLabel* m_header = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_speed = nullptr;
    QComboBox* m_protocol = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_progress = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vostrand::devices::ui
