#pragma once

#include "panel/parameter_table.h"

#include <optional>

#include <QWidget>

class QLabel;
class QTableWidget;

namespace vostrand::core::ui {
class FilePrompt;
class MessageAsker;
} // namespace vostrand::core::ui

namespace vostrand::panel::ui {

// The "Параметры" tab: the description of the selected device the program works from, its
// register map once the engineer password was given, and the device parameter file it can
// be saved to and opened from. Nothing here writes to the device.
class ParametersPage : public QWidget
{
    Q_OBJECT

public:
    ParametersPage(core::TextTable texts, core::ui::MessageAsker& asker,
                   core::ui::FilePrompt& files, QWidget* parent = nullptr);

    // Entering the tab: the live record, asked for the password first while it was never
    // given in this run.
    void enter(const core::DeviceRecord& device, const core::SensorTable& sensors, int deviceIndex,
               EngineerPassword& password, const QString& folder);
    // Open and Save of the tool bar on this tab; the folder is the data folder's "Options".
    void openFile(const QString& folder);
    void saveFile(const QString& folder);
    // A click on row `row`: the edit box, or the locked label.
    void editRow(int row);

    bool canOpen() const { return m_table.has_value(); }
    bool canSave() const { return m_table && m_table->modified(); }
    const std::optional<ParameterTable>& table() const { return m_table; }
    QString labelText() const;

signals:
    // Open or Save became usable or not.
    void commandsChanged();

private:
    void show(ParameterTable table, const QString& folder);
    void showRows();

    const core::TextTable m_texts;
    core::ui::MessageAsker& m_asker;
    core::ui::FilePrompt& m_files;
    std::optional<ParameterTable> m_table;
    QString m_folder;
    QLabel* m_label = nullptr;
    QTableWidget* m_rows = nullptr;
};

} // namespace vostrand::panel::ui
