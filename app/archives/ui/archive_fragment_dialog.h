#pragma once

#include "archives/archive_reader.h"

#include <optional>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vostrand::core {
class Lang;
}

namespace vostrand::archives::ui {

// The fragment dialog (`TOKRightDlg8`): a checked row per fragment, the marking mode, "Все",
// the three actions and the folder and choice panels. The rules are the reader's; this
// window only shows them.
class ArchiveFragmentDialog : public QDialog
{
    Q_OBJECT

public:
    ArchiveFragmentDialog(const ArchiveReader& reader, const core::Lang& lang,
                          QWidget* parent = nullptr);

    // The choice on OK; null when cancelled.
    static std::optional<ReaderChoice> run(const ArchiveReader& reader, const core::Lang& lang,
                                           QWidget* parent);

    const ReaderChoice& choice() const { return m_choice; }
    QTreeWidget* list() const { return m_list; }
    QComboBox* markingBox() const { return m_marking; }
    QCheckBox* allBox() const { return m_all; }
    QCheckBox* mergeBox() const { return m_merge; }
    QCheckBox* openBox() const { return m_open; }
    QCheckBox* separateBox() const { return m_separate; }
    QLabel* folderPanel() const { return m_folder; }
    QLabel* choicePanel() const { return m_choicePanel; }

private:
    void build();
    void fill();
    void rowChanged(QTreeWidgetItem* item, int column);
    void showChoice();

    const ArchiveReader& m_reader;
    const core::Lang& m_lang;
    ReaderChoice m_choice;
    bool m_showing = false;
    QTreeWidget* m_list = nullptr;
    QComboBox* m_marking = nullptr;
    QCheckBox* m_all = nullptr;
    QCheckBox* m_merge = nullptr;
    QCheckBox* m_open = nullptr;
    QCheckBox* m_separate = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_choicePanel = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace vostrand::archives::ui
