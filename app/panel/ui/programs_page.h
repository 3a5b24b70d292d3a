#pragma once

#include "core/device_record.h"
#include "core/regional_format.h"
#include "core/text_table.h"
#include "panel/channel_run_status.h"
#include "panel/run_chart.h"
#include "panel/run_command.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QWidget>

class QAction;
class QCheckBox;
class QListWidget;
class QMenu;
class QTextEdit;
class QTimer;

namespace vostrand::comm {
class BusJob;
}

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::panel::ui {

// The programs tab: the channel list, the overview text and the "cледить" box. A click reads
// the channel and shows its overview; double-click, Enter and the context menu start, stop,
// pause, resume and select programs, each question answered before its job; the watch reads
// every channel each 3 seconds, one job a tick, and only reads.
class ProgramsPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWatchMs = 3000;
    // Queues a job of the window; `finished` runs once it has ended.
    using JobRunner =
        std::function<void(std::shared_ptr<comm::BusJob> job, std::function<void()> finished)>;

    ProgramsPage(core::TextTable texts, core::RegionalFormat regional,
                 core::ui::MessageAsker& asker, JobRunner runJob, QWidget* parent = nullptr);

    QTextEdit& textArea() const { return *m_text; }
    // A program regulator fills the channel list ("1. Канал "); null empties it. Every
    // channel is read for the list; with `overview` the text area then shows every channel's
    // overview and the chart the selected channel's, or which channels could not be read.
    void setDevice(const core::DeviceRecord* device, const QString& boxText, bool overview = false);

    // A click on a channel of the list.
    void selectChannel(int channel);
    // The commands of the context menu, on the selected channel.
    void startStop();
    void pauseResume();
    void selectProgram();
    void setWatching(bool on);
    bool watching() const { return m_timer != nullptr && m_watchOn; }

    // For tests.
    QListWidget& channelList() const { return *m_list; }
    QAction& startAction() const { return *m_startAction; }
    QAction& pauseAction() const { return *m_pauseAction; }
    QAction& selectAction() const { return *m_selectAction; }
    const std::vector<ChannelRunStatus>& channels() const { return m_channels; }

signals:
    void watchingChanged(bool on);
    // The running program of the selected channel, to be drawn.
    void programShown(const vostrand::panel::RunChart& chart);

private:
    // `draw` false: the list only, and a device that does not answer is not told about.
    void refresh(std::optional<int> only, bool probe, std::function<void(bool)> after = {},
                 bool draw = true);
    void showChannels(std::optional<int> only, bool draw);
    // The channels whose run state or status block could not be read, as the text area
    // lists them; empty when every channel was read.
    QStringList unreadChannels() const;
    void updateMenu();
    void runCommand(std::optional<RunCommandRequest> request);
    // Reads the selected channel first when it has not been read, then runs `command`;
    // false when it has been read and the command can go on at once.
    bool readFirst(void (ProgramsPage::*command)());
    void tick();
    void inform(const QString& message);

    const core::TextTable m_texts;
    const core::RegionalFormat m_regional;
    core::ui::MessageAsker& m_asker;
    const JobRunner m_runJob;
    std::optional<core::DeviceRecord> m_device;
    QString m_boxText;
    std::vector<ChannelRunStatus> m_channels;
    int m_selected = 0;
    bool m_tickBusy = false;
    bool m_watchOn = false;
    int m_generation = 0; // counts device selections: a job's end for an earlier one is dropped
    QElapsedTimer m_sinceRefresh;
    QString m_refusal; // why the last refresh read nothing

    QListWidget* m_list = nullptr;
    QTextEdit* m_text = nullptr;
    QCheckBox* m_watch = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_startAction = nullptr;
    QAction* m_pauseAction = nullptr;
    QAction* m_selectAction = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace vostrand::panel::ui
