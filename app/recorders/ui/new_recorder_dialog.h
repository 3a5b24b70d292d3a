#pragma once

#include "recorders/new_recorder_choice.h"

#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QTableWidget;

namespace vostrand::recorders::ui {

struct RecorderEnvironment;

// `TOKRightDlg12` "Показывать на новом самописце": the active sensors with their T, SP and Pw
// marks, the title of the new recorder and "Автоактивость".
class NewRecorderDialog : public QDialog
{
    Q_OBJECT

public:
    enum Column
    {
        SensorColumn,
        AddressColumn,
        SignalColumn,
        SetpointColumn,
        PowerColumn,
        ColumnCount,
    };

    struct Result
    {
        std::vector<RecorderRow> rows;
        QString title;
        bool autoActive = false; // window option 5
    };

    NewRecorderDialog(NewRecorderChoice choice, const RecorderEnvironment& environment,
                      QWidget* parent = nullptr);

    const NewRecorderChoice& choice() const { return m_choice; }
    QTableWidget* table() const { return m_table; }
    QLineEdit* titleBox() const { return m_title; }
    QCheckBox* autoActiveBox() const { return m_autoActive; }
    Result result() const;

    // The default title, the text of constant `Plotter`.
    QString defaultTitle() const { return m_defaultTitle; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showChoice();
    void pressed(int row, int column, Qt::KeyboardModifiers keys);
    void released(int row, int column);

    NewRecorderChoice m_choice;
    QString m_defaultTitle;
    QTableWidget* m_table = nullptr;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_autoActive = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace vostrand::recorders::ui
