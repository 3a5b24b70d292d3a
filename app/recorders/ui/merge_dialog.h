#pragma once

#include "recorders/data_file_merge.h"

#include <functional>
#include <optional>

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::recorders::ui {

// "Объединение vst-файлов" (`TOKRightDlg13`): data files added one at a time, the total saved
// as "Add_of_" + the first file's name beside it. "Завершить" closes it once saved.
class MergeDialog : public QDialog
{
    Q_OBJECT

public:
    // Asks for the next file (title, start folder, filter); null when cancelled.
    using FileChooser = std::function<std::optional<QString>(
        QWidget* parent, const QString& title, const QString& start, const QString& filter)>;

    MergeDialog(const core::Lang& lang, core::ui::MessageAsker& asker, QString dataFolder,
                FileChooser chooser = {}, QWidget* parent = nullptr);

    const DataFileMerge& merge() const { return m_merge; }
    // True once the total is saved.
    bool isSaved() const { return m_saved; }
    QString statusText() const;

    // The buttons, as a click runs them.
    void addFile();
    void saveTotal();

private:
    const core::Lang& m_lang;
    core::ui::MessageAsker& m_asker;
    FileChooser m_chooser;
    QString m_folder;
    DataFileMerge m_merge;
    bool m_saved = false;

    QListWidget* m_files = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_finish = nullptr;
    QStatusBar* m_status = nullptr;
};

} // namespace vostrand::recorders::ui
