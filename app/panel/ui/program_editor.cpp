/*
 * Shows a SetpointProgram as a list of steps beside a form for the current step, and keeps the two
 * matched to the program. Display flows one way: showProgram, showNewProgram, addStep, deleteStep
 * and selectStep change m_program, then showRows and fillFields redraw the list and the form, and
 * programChanged is emitted. Edits flow the other way: eventFilter and fieldEdited check keys and
 * texts through m_rules, and store builds a StepEdit from every field, lets m_rules turn it into a
 * step and puts that into the current step. m_filling is held while the form is filled from the
 * program so that the signals this raises store nothing back.
 */
#include "panel/ui/program_editor.h"

#include "core/ui/icons.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vostrand::panel::ui {

namespace {

using core::ui::Icons;

// Turns a step's picture kind into an icon; StepIcon::None and any value outside the listed cases
// fall through to a transparent 16 by 16 blank, built once on first use and shared by every later
// call.
QIcon iconOf(StepIcon icon)
{
    switch (icon) {
    case StepIcon::Heat:
        return Icons::stepHeat();
    case StepIcon::Cool:
        return Icons::stepCool();
    case StepIcon::Hold:
        return Icons::stepHold();
    case StepIcon::Jump:
        return Icons::stepJump();
    case StepIcon::Stop:
        return Icons::stepStop();
    case StepIcon::None:
        break;
    }
    // A blank of the same size keeps the captions of steps without a picture in line.
    static const QIcon blank = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    return blank;
}

// The actions whose form shows the condition choice: ramp, constant power, heat and cool. ty is
// read as a StepAction code, which is also the action box's index (see actionCode).
bool hasCondition(int ty)
{
    const auto action = static_cast<StepAction>(ty);
    return action == StepAction::Ramp || action == StepAction::ConstantPower ||
           action == StepAction::Heat || action == StepAction::Cool;
}

// The actions whose form shows the PID choice, and with its second entry the coefficient grid:
// ramp, hold, heat and cool. Constant power has a condition but no PID, and hold has a PID but no
// condition.
bool hasPid(int ty)
{
    const auto action = static_cast<StepAction>(ty);
    return action == StepAction::Ramp || action == StepAction::Hold || action == StepAction::Heat ||
           action == StepAction::Cool;
}

// Keys a field never filters: editing and moving keys carry no text or a control code.
bool isEditingKey(QChar key)
{
    // True for control characters below 0x20 and for 0x7F, which eventFilter lets through
    // unchecked; StepFields::kBackspace is the one control character excluded, so it still goes to
    // the rules like a typed character.
    return key != StepFields::kBackspace && (key.unicode() < 0x20 || key.unicode() == 0x7F);
}

} // namespace

// m_rules is built from m_texts, so m_texts has to stay declared before m_rules in the class for
// it to be initialised first.
ProgramEditor::ProgramEditor(ProgramTexts texts, QWidget* parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_rules(m_texts)
{
    setObjectName(QStringLiteral("ProgramEditor"));
    buildControls();
    // An empty program has no current step, so fillFields disables the form and arranges it as for
    // a stop step.
    showProgram({}, false);
}

void ProgramEditor::buildControls()
{
    m_steps = new QTreeWidget(this);
    m_steps->setObjectName(QStringLiteral("StepList"));
    m_steps->setColumnCount(2);
    m_steps->setRootIsDecorated(false);
    m_steps->setUniformRowHeights(true);
    m_steps->setContextMenuPolicy(Qt::CustomContextMenu);
    m_steps->header()->setStretchLastSection(true);
    m_steps->setColumnWidth(0, 220);
    // The list's key presses go through eventFilter, which turns Insert and Delete into addStep
    // and deleteStep.
    m_steps->installEventFilter(this);
    connect(m_steps, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { selectStep(m_steps->indexOfTopLevelItem(item)); });
    connect(m_steps, &QTreeWidget::customContextMenuRequested, this, &ProgramEditor::showListMenu);

    m_stepLabel = new QLabel(this);
    m_stepLabel->setObjectName(QStringLiteral("StepLabel"));
    QFont bold = m_stepLabel->font();
    bold.setBold(true);
    m_stepLabel->setFont(bold);

    m_actionBox = new QComboBox(this);
    m_actionBox->setObjectName(QStringLiteral("ActionBox"));
    // activated is raised only by the user, not by setCurrentIndex in fillFields; the new action
    // re-lays the form with the labels for a typed edit before the step is stored.
    connect(m_actionBox, &QComboBox::activated, this, [this] {
        arrangeFields(actionCode(), DescriptionLayout::AfterEdit);
        store();
    });

    m_setpointLabel = new QLabel(this);
    m_setpointLabel->setObjectName(QStringLiteral("SetpointLabel"));
    m_setpoint = new QLineEdit(this);
    m_setpoint->setObjectName(QStringLiteral("SetpointEdit"));
    m_secondLabel = new QLabel(this);
    m_secondLabel->setObjectName(QStringLiteral("SecondLabel"));
    m_second = new QLineEdit(this);
    m_second->setObjectName(QStringLiteral("SecondEdit"));
    for (QLineEdit* edit : {m_setpoint, m_second})
        edit->installEventFilter(this);
    // textEdited, unlike textChanged, ignores setText, so the reverts in fieldEdited and the fills
    // in fillFields do not come back here as edits.
    connect(m_setpoint, &QLineEdit::textEdited, this,
            [this](const QString& text) { fieldEdited(SetpointIndex, text); });
    connect(m_second, &QLineEdit::textEdited, this,
            [this](const QString& text) { fieldEdited(SecondIndex, text); });

    m_conditionLabel = new QLabel(m_texts.text(u"PrgCondLabel"), this);
    m_conditionBox = new QComboBox(this);
    m_conditionBox->setObjectName(QStringLiteral("ConditionBox"));
    m_conditionBox->addItems(m_texts.conditionChoices());
    connect(m_conditionBox, &QComboBox::activated, this, &ProgramEditor::store);

    m_pidLabel = new QLabel(m_texts.text(u"PrgPidLabel"), this);
    m_pidBox = new QComboBox(this);
    m_pidBox->setObjectName(QStringLiteral("PidBox"));
    connect(m_pidBox, &QComboBox::activated, this, [this] {
        // Only the second PID choice shows the coefficient grid; the step is stored either way.
        m_coefficients->setVisible(m_pidBox->currentIndex() == 1);
        store();
    });

    const QStringList rows = m_texts.coefficientRows();
    m_coefficients = new QTableWidget(static_cast<int>(rows.size()), 2, this);
    m_coefficients->setObjectName(QStringLiteral("CoefficientGrid"));
    m_coefficients->horizontalHeader()->hide();
    m_coefficients->verticalHeader()->hide();
    m_coefficients->horizontalHeader()->setStretchLastSection(true);
    m_coefficients->setColumnWidth(0, 200);
    for (int row = 0; row < rows.size(); ++row) {
        auto* name = new QTableWidgetItem(rows.at(row));
        // Name cells are enabled but not editable, so only column 1 takes input.
        name->setFlags(Qt::ItemIsEnabled);
        m_coefficients->setItem(row, 0, name);
        m_coefficients->setItem(row, 1, new QTableWidgetItem);
    }
    // Fixed to the total height of its rows plus 4 pixels, so the form shows every row at once.
    m_coefficients->setFixedHeight(m_coefficients->verticalHeader()->length() + 4);
    // itemChanged also fires when fillFields writes the values; store returns early then because
    // m_filling is set.
    connect(m_coefficients, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 1)
            store();
    });

    auto* form = new QFormLayout;
    form->addRow(m_stepLabel);
    form->addRow(m_actionBox);
    form->addRow(m_setpointLabel, m_setpoint);
    form->addRow(m_secondLabel, m_second);
    form->addRow(m_conditionLabel, m_conditionBox);
    form->addRow(m_pidLabel, m_pidBox);
    form->addRow(m_coefficients);
    auto* fields = new QVBoxLayout;
    fields->addLayout(form);
    fields->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The step list takes three parts of the width and the form two.
    layout->addWidget(m_steps, 3);
    layout->addLayout(fields, 2);
}

void ProgramEditor::setDevice(int prtype, int pidtype)
{
    // Refilling the combo boxes moves their current index; m_filling keeps any store during the
    // refill from writing back, and fillFields then picks the current step's choices out of the
    // new lists.
    m_filling = true;
    m_actionBox->clear();
    m_actionBox->addItems(m_texts.actionChoices(prtype));
    m_pidBox->clear();
    m_pidBox->addItems(m_texts.pidChoices(pidtype));
    m_filling = false;
    fillFields(DescriptionLayout::AfterDisplay);
}

void ProgramEditor::showProgram(SetpointProgram program, bool fromDevice)
{
    m_program = std::move(program);
    m_fromDevice = fromDevice;
    showRows();
    fillFields(DescriptionLayout::AfterDisplay);
    emit programChanged();
}

void ProgramEditor::showNewProgram()
{
    SetpointProgram program;
    program.makeNew(m_texts.newProgramName());
    m_program = std::move(program);
    m_fromDevice = false;
    showRows();
    // Overwrites what showRows put in the single row: the stop step's description and picture give
    // way to the new-program description and the blank, so it reads as the start of a program.
    if (QTreeWidgetItem* item = m_steps->topLevelItem(0)) {
        item->setText(1, m_texts.newProgramDescription());
        item->setToolTip(1, item->text(1));
        item->setIcon(0, iconOf(StepIcon::None));
    }
    fillFields(DescriptionLayout::AfterDisplay);
    emit programChanged();
}

void ProgramEditor::setModified(bool modified)
{
    m_program.setModified(modified);
    emit programChanged();
}

bool ProgramEditor::addStep()
{
    if (m_program.isEmpty())
        return false;
    // The new step is a copy of the current one, placed after it; when the program refuses, false
    // comes back and the list is left untouched.
    if (!m_program.addAfterCurrent(m_program.step(m_program.currentIndex())))
        return false;
    showRows();
    fillFields(DescriptionLayout::AfterDisplay);
    emit programChanged();
    return true;
}

bool ProgramEditor::deleteStep()
{
    // A refused delete leaves the list and form as they were and emits nothing.
    if (!m_program.deleteCurrent())
        return false;
    showRows();
    fillFields(DescriptionLayout::AfterDisplay);
    emit programChanged();
    return true;
}

void ProgramEditor::selectStep(int index)
{
    // An index the program refuses leaves the selection and form as they were.
    if (!m_program.select(index))
        return;
    // A click has already moved the list's current item; only a call from elsewhere needs it set,
    // and setting it again is skipped.
    if (m_steps->indexOfTopLevelItem(m_steps->currentItem()) != index)
        m_steps->setCurrentItem(m_steps->topLevelItem(index));
    fillFields(DescriptionLayout::AfterDisplay);
    emit programChanged();
}

QString ProgramEditor::stepCaption(int index) const
{
    const QTreeWidgetItem* item = m_steps->topLevelItem(index);
    return item ? item->text(0) : QString();
}

QString ProgramEditor::stepDescription(int index) const
{
    const QTreeWidgetItem* item = m_steps->topLevelItem(index);
    return item ? item->text(1) : QString();
}

bool ProgramEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_steps) {
        // Insert and Delete are consumed even when the program refuses the change, so the list
        // never acts on them itself.
        if (key->key() == Qt::Key_Insert)
            return addStep() || true;
        if (key->key() == Qt::Key_Delete)
            return deleteStep() || true;
        // Other keys on the list pass on to it.
        return false;
    }
    // The index is computed first but only used once the watched object is one of the two fields;
    // anything else passes on.
    const FieldIndex index = watched == m_setpoint ? SetpointIndex : SecondIndex;
    if (watched != m_setpoint && watched != m_second)
        return false;
    const QString text = key->text();
    // Only one-character texts are checked here: keys with no text, longer texts and editing keys
    // reach the field, and the resulting text is then checked in fieldEdited.
    if (text.size() != 1 || isEditingKey(text.front()))
        return false;
    // A rejected key is swallowed and never reaches the field.
    return keyRejected(index, text.front());
}

void ProgramEditor::showRows()
{
    // Rebuilt from scratch, one row per step, with the file name over the caption column.
    m_steps->clear();
    m_steps->setHeaderLabels({m_program.fileName(), m_texts.text(u"PrgDescHeader")});
    for (int index = 0; index < m_program.stepCount(); ++index) {
        auto* item = new QTreeWidgetItem(m_steps);
        QFont font = item->font(0);
        font.setBold(m_fromDevice);
        item->setFont(0, font);
        item->setFont(1, font);
        showRow(index, DescriptionLayout::AfterDisplay);
    }
    // With no current step no row is selected.
    if (m_program.currentIndex() >= 0)
        m_steps->setCurrentItem(m_steps->topLevelItem(m_program.currentIndex()));
}

void ProgramEditor::showRow(int index, DescriptionLayout layout)
{
    QTreeWidgetItem* item = m_steps->topLevelItem(index);
    if (!item)
        return;
    const ProgramStep& step = m_program.step(index);
    item->setText(0, m_texts.caption(index, step));
    // The picture depends on the program around the step, which is why store repaints the later
    // steps' pictures too.
    item->setIcon(0, iconOf(ProgramTexts::icon(m_program, index)));
    // After an edit the description is built from the texts as typed in the two fields rather than
    // from the stored step, so it matches what the form shows.
    if (layout == DescriptionLayout::AfterEdit) {
        const ProgramTexts::TypedFields typed{m_setpoint->text(), m_second->text()};
        item->setText(1, m_texts.description(m_program, index, layout, &typed));
    } else {
        item->setText(1, m_texts.description(m_program, index, layout));
    }
    item->setToolTip(1, item->text(1));
}

void ProgramEditor::fillFields(DescriptionLayout layout)
{
    const int index = m_program.currentIndex();
    // Every field is disabled with no current step and enabled with one.
    const bool any = index >= 0;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_actionBox, m_setpoint, m_second, m_conditionBox, m_pidBox, m_coefficients})
        widget->setEnabled(any);
    // Held until the end on both exits, so the setText and setCurrentIndex calls below store
    // nothing.
    m_filling = true;
    if (!any) {
        m_stepLabel->clear();
        m_setpoint->clear();
        m_second->clear();
        arrangeFields(int(StepAction::Stop), layout);
        m_filling = false;
        return;
    }
    const ProgramStep& step = m_program.step(index);
    m_stepLabel->setText(m_texts.stepLabel(index));
    // An action code beyond the device's list leaves the box without a choice; actionCode then
    // falls back to the step's own code.
    m_actionBox->setCurrentIndex(step.ty < m_actionBox->count() ? int(step.ty) : -1);
    m_setpoint->setText(ProgramTexts::setpointText(step));
    m_second->setText(ProgramTexts::secondText(step));
    // These shown texts are what fieldEdited puts back if the next key fails.
    m_kept = {m_setpoint->text(), m_second->text()};
    // Out-of-range codes are pulled into the list: with three conditions, a nextif of 5 shows the
    // third and a negative one the first.
    m_conditionBox->setCurrentIndex(std::clamp<int>(step.nextif, 0, m_conditionBox->count() - 1));
    m_pidBox->setCurrentIndex(std::clamp<int>(step.localpid, 0, m_pidBox->count() - 1));
    // The grid rows are taken as kp, ki, kd and kpw in that order; kp and kd are shown as a tenth
    // of their stored value, so a stored 120 reads 12.
    const QString values[] = {QString::number(step.kp / 10), QString::number(step.ki),
                              QString::number(step.kd / 10), QString::number(step.kpw)};
    for (int row = 0; row < m_coefficients->rowCount(); ++row)
        m_coefficients->item(row, 1)->setText(values[row]);
    arrangeFields(step.ty, layout);
    m_filling = false;
}

void ProgramEditor::arrangeFields(int ty, DescriptionLayout layout)
{
    // Kept for restoreLabels and fieldEdited, which rebuild the second label later.
    m_labelLayout = layout;
    // Labels go back to their plain text, dropping any rule message a failed field left in them.
    restoreLabels();
    // A field and its label show only when the texts give a label for this action; an empty label
    // hides both.
    const bool setpointShown = !m_texts.setpointLabel(ty).isEmpty();
    const bool secondShown = !m_texts.secondLabel(ty, layout).isEmpty();
    m_setpointLabel->setVisible(setpointShown);
    m_setpoint->setVisible(setpointShown);
    m_secondLabel->setVisible(secondShown);
    m_second->setVisible(secondShown);
    m_conditionLabel->setVisible(hasCondition(ty));
    m_conditionBox->setVisible(hasCondition(ty));
    m_pidLabel->setVisible(hasPid(ty));
    m_pidBox->setVisible(hasPid(ty));
    m_coefficients->setVisible(hasPid(ty) && m_pidBox->currentIndex() == 1);
}

// Labels come from the action as actionCode reports it and the layout arrangeFields last recorded.
void ProgramEditor::restoreLabels()
{
    const int ty = actionCode();
    m_setpointLabel->setText(m_texts.setpointLabel(ty));
    m_secondLabel->setText(m_texts.secondLabel(ty, m_labelLayout));
}

void ProgramEditor::fieldEdited(FieldIndex index, const QString& text)
{
    // Nothing is checked or stored while the form is being filled from the program.
    if (m_filling)
        return;
    const FieldCheck check = index == SetpointIndex ? m_rules.checkSetpoint(text)
                                                    : m_rules.checkSecond(actionCode(), text);
    // A failed check shows its message in the label and puts back the text from before the key, so
    // the field keeps its last passing text.
    if (!check.message.isEmpty()) {
        fieldLabel(index)->setText(check.message);
        field(index)->setText(m_kept[index]);
        return;
    }
    // Text with no message becomes the new fallback even when the check does not yet accept it,
    // and is stored either way; only an accepted text restores the label, clearing an earlier
    // message.
    m_kept[index] = text;
    if (check.accepted()) {
        const int ty = actionCode();
        fieldLabel(index)->setText(index == SetpointIndex ? m_texts.setpointLabel(ty)
                                                          : m_texts.secondLabel(ty, m_labelLayout));
    }
    store();
}

bool ProgramEditor::keyRejected(FieldIndex index, QChar key)
{
    // The key is judged against the field and the current action; no message lets it through to
    // the field.
    const std::optional<QString> message = m_rules.rejectedKey(
        index == SetpointIndex ? StepField::Setpoint : StepField::Second, actionCode(), key);
    if (!message)
        return false;
    // The message replaces the label's text until an accepted edit or restoreLabels puts the label
    // back.
    fieldLabel(index)->setText(*message);
    return true;
}

void ProgramEditor::store()
{
    // Nothing is stored while filling, or into an empty program with no step to replace.
    if (m_filling || m_program.isEmpty())
        return;
    StepEdit edit;
    edit.ty = actionCode();
    edit.setpoint = m_setpoint->text();
    edit.second = m_second->text();
    // A combo box with no choice (index -1) is stored as its first entry.
    edit.nextif = std::max(0, m_conditionBox->currentIndex());
    edit.localpid = std::max(0, m_pidBox->currentIndex());
    edit.kp = m_coefficients->item(0, 1)->text();
    edit.ki = m_coefficients->item(1, 1)->text();
    edit.kd = m_coefficients->item(2, 1)->text();
    edit.kpw = m_coefficients->item(3, 1)->text();
    // apply turns the texts into a step and may give a message for either field; messages are
    // shown whether or not a step comes back.
    const StepEditOutcome outcome = m_rules.apply(m_program, edit);
    if (!outcome.setpointMessage.isEmpty())
        m_setpointLabel->setText(outcome.setpointMessage);
    if (!outcome.secondMessage.isEmpty())
        m_secondLabel->setText(outcome.secondMessage);
    // With no step, or one the program will not take, the list keeps its old row and nothing is
    // emitted.
    if (!outcome.step || !m_program.replaceCurrent(*outcome.step))
        return;
    // apply may change the condition, so the box is moved to the stored value.
    if (m_conditionBox->currentIndex() != outcome.step->nextif) {
        m_filling = true;
        m_conditionBox->setCurrentIndex(outcome.step->nextif);
        m_filling = false;
    }
    const int current = m_program.currentIndex();
    // Only the current row's caption and description are rebuilt, from the typed texts; later rows
    // get only their pictures.
    showRow(current, DescriptionLayout::AfterEdit);
    // A changed setpoint turns the next ramp's picture between heating and cooling.
    for (int index = current + 1; index < m_program.stepCount(); ++index)
        m_steps->topLevelItem(index)->setIcon(0, iconOf(ProgramTexts::icon(m_program, index)));
    emit programChanged();
}

void ProgramEditor::showListMenu(const QPoint& at)
{
    QMenu menu(this);
    menu.addAction(m_texts.text(u"PrgAddStep"), this, &ProgramEditor::addStep);
    menu.addAction(m_texts.text(u"PrgDeleteStep"), this, &ProgramEditor::deleteStep);
    // The menu runs modally at the click; the position comes in the viewport's coordinates, hence
    // the viewport's mapToGlobal.
    menu.exec(m_steps->viewport()->mapToGlobal(at));
}

int ProgramEditor::actionCode() const
{
    // The action box lists actions in code order, so its index is the code; with no choice the
    // current step's code is used, and with no step the stop code.
    const int index = m_actionBox->currentIndex();
    if (index >= 0)
        return index;
    const int current = m_program.currentIndex();
    return current >= 0 ? int(m_program.step(current).ty) : int(StepAction::Stop);
}

QLineEdit* ProgramEditor::field(FieldIndex index) const
{
    return index == SetpointIndex ? m_setpoint : m_second;
}

QLabel* ProgramEditor::fieldLabel(FieldIndex index) const
{
    return index == SetpointIndex ? m_setpointLabel : m_secondLabel;
}

} // namespace vostrand::panel::ui
