#pragma once

#include "panel/program_profile.h"
#include "panel/program_texts.h"
#include "panel/setpoint_program.h"
#include "panel/step_fields.h"

#include <array>

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTreeWidget;

namespace vostrand::panel::ui {

// The "Редактор" tab: the program's steps in a list (caption with its picture, description)
// and the fields of the current step. Every change of a field is checked and stored into the
// current step at once; a field that fails shows the rule in its label and takes back its
// previous text. Insert and Delete (or the list's menu) add and delete steps.
class ProgramEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ProgramEditor(ProgramTexts texts, QWidget* parent = nullptr);

    // The actions and PID choices the selected device offers.
    void setDevice(int prtype, int pidtype);

    const SetpointProgram& program() const { return m_program; }
    // New, Open and a read from a device: the steps shown anew, the last one current; a
    // program from a device is listed in bold.
    void showProgram(SetpointProgram program, bool fromDevice);
    // New: one stop step, listed as the start of a program rather than a stop.
    void showNewProgram();
    void setModified(bool modified);
    ProgramProfile profile() const { return ProgramProfile::of(m_program); }

    bool addStep();
    bool deleteStep();
    void selectStep(int index);

    // For tests: the field editors and their labels by object name live in the widget tree;
    // these give the texts a user sees.
    QString stepCaption(int index) const;
    QString stepDescription(int index) const;

signals:
    // Steps, the current step or the modified flag changed: the chart and the commands follow.
    void programChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum FieldIndex
    {
        SetpointIndex = 0,
        SecondIndex = 1,
    };

    void buildControls();
    void showRows();
    void showRow(int index, DescriptionLayout layout);
    void fillFields(DescriptionLayout layout);
    void arrangeFields(int ty, DescriptionLayout layout);
    void restoreLabels();
    void fieldEdited(FieldIndex field, const QString& text);
    bool keyRejected(FieldIndex field, QChar key);
    void store();
    void showListMenu(const QPoint& at);
    int actionCode() const;
    QLineEdit* field(FieldIndex index) const;
    QLabel* fieldLabel(FieldIndex index) const;

    const ProgramTexts m_texts;
    const StepFields m_rules;
    SetpointProgram m_program;
    bool m_fromDevice = false;
    bool m_filling = false;
    DescriptionLayout m_labelLayout = DescriptionLayout::AfterDisplay;
    std::array<QString, 2> m_kept; // each field's text before the last key

    QLabel* m_stepLabel = nullptr;
    QTreeWidget* m_steps = nullptr;
    QComboBox* m_actionBox = nullptr;
    QLabel* m_setpointLabel = nullptr;
    QLineEdit* m_setpoint = nullptr;
    QLabel* m_secondLabel = nullptr;
    QLineEdit* m_second = nullptr;
    QLabel* m_conditionLabel = nullptr;
    QComboBox* m_conditionBox = nullptr;
    QLabel* m_pidLabel = nullptr;
    QComboBox* m_pidBox = nullptr;
    QTableWidget* m_coefficients = nullptr;
};

} // namespace vostrand::panel::ui
