#pragma once

#include "core/device_record.h"
#include "core/text_table.h"
#include "panel/parameter_editor.h"

#include <functional>
#include <memory>
#include <optional>

#include <QIcon>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vostrand::comm {
class BusJob;
}

namespace vostrand::core::ui {
class FilePrompt;
class MessageAsker;
} // namespace vostrand::core::ui

namespace vostrand::panel::ui {

// One of the four parameter tabs (inputs, regulation, alarm, timers) over the shared editing
// model: the table of the device's channels, read on entering (bold) or from an opened
// profile, cells edited by a click, the device-wide box (the inputs' archive period, the
// extra output) and the information label. Requests go through the window's job queue.
class ParameterPageView : public QWidget
{
    Q_OBJECT

public:
    using RunJob = std::function<void(std::shared_ptr<comm::BusJob>, std::function<void()>)>;

    ParameterPageView(ParameterPage page, core::TextTable texts, core::ui::MessageAsker& asker,
                      core::ui::FilePrompt& files, RunJob runJob, QWidget* parent = nullptr);

    ParameterPage page() const { return m_page; }
    // Reads every value of `device` (nothing for a page its record closes).
    void enter(const core::DeviceRecord& device);
    void openFile(const QString& folder);
    void saveFile(const QString& folder);
    // "Записать": the question with `deviceText`, then the whole profile.
    void writeProfile(const QString& deviceText);
    bool canOpen() const;
    bool canWrite() const;
    // The tool bar's hints for this page: open, save, write.
    QString hint(int command) const;

    // A click on a cell, and an item of the cell's menu chosen.
    void clickCell(int row, int column);
    void chooseItem(int row, int column, int index);
    void chooseExtraOutput(int index);
    void editArchivePeriod();
    // The timers' watch: every 5 s the blink phase flips and the tab is read again.
    void setWatching(bool on);
    bool watching() const;
    void watchTick();

    // For tests.
    QString cellText(int row, int column) const;
    int rowCount() const;
    QString infoText() const;
    bool bold() const;
    QString deviceBoxText() const;

signals:
    void commandsChanged();

private:
    void read();
    void run(std::shared_ptr<comm::BusJob> job, std::function<void()> done);
    bool busy() const { return m_pending > 0; }
    void refresh();
    QIcon rowIcon(int row) const;
    // The picture of a row's type (input kind, alarm or timer type), by the type's index.
    static QIcon typeIcon(int type, const QStringList& names);
    void apply(const CellEdit& edit);
    void inform(const QString& text, bool warning = false);

    const ParameterPage m_page;
    const core::TextTable m_texts;
    core::ui::MessageAsker& m_asker;
    core::ui::FilePrompt& m_files;
    const RunJob m_runJob;
    std::optional<ParameterEditor> m_editor;
    int m_pending = 0;    // jobs queued and not yet ended
    int m_generation = 0; // which device's editor the jobs belong to

    QTableWidget* m_table = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_outputs = nullptr;        // alarm: the output indication
    QComboBox* m_extraOutput = nullptr; // regulation
    QPushButton* m_archive = nullptr;   // inputs: the archive period
    QCheckBox* m_watch = nullptr;       // timers
    QTimer* m_watchTimer = nullptr;
    bool m_blink = false;
};

} // namespace vostrand::panel::ui
