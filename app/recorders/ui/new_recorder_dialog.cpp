/*
 * Shows a NewRecorderChoice as a five-column table: each sensor with its address and its T, SP and
 * Pw marks, followed by a title box and an auto-activity check. Mouse events on the table's
 * viewport are intercepted. A press on the sensor column toggles that line's check, and Ctrl or
 * Shift spread the change to other lines. A release on a mark column toggles that signal. Each
 * change goes into the choice first, and then showChoice redraws every row from it. OK accepts
 * only when the choice allows it. result() packs the choice's rows, the title and the check.
 */
#include "recorders/ui/new_recorder_dialog.h"

#include "core/ui/icons.h"
#include "recorders/ui/recorder_environment.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vostrand::recorders::ui {

namespace {

// Text of a set mark; an unset mark shows an empty cell.
const QString kMark = QStringLiteral("+");

// Any column that is neither setpoint nor power maps to Measured. released only passes it the
// columns from SignalColumn to PowerColumn, so in practice this is the T column.
SignalKind kindOfColumn(int column)
{
    return column == NewRecorderDialog::SetpointColumn ? SignalKind::Setpoint
           : column == NewRecorderDialog::PowerColumn  ? SignalKind::Power
                                                       : SignalKind::Measured;
}

} // namespace

NewRecorderDialog::NewRecorderDialog(NewRecorderChoice choice,
                                     const RecorderEnvironment& environment, QWidget* parent)
    : QDialog(parent)
    , m_choice(std::move(choice))
    , m_defaultTitle(environment.text(u"Plotter"))
{
    setObjectName(QStringLiteral("TOKRightDlg12"));
    setWindowTitle(environment.text(u"TOKRightDlg12.Caption"));
    auto* layout = new QVBoxLayout(this);

    // The table gets one row per choice line and a column for each Column value.
    m_table = new QTableWidget(m_choice.lineCount(), ColumnCount, this);
    m_table->setObjectName(QStringLiteral("ListView1"));
    m_table->setHorizontalHeaderLabels(
        {environment.text(u"TOKRightDlg12.Sensor"), environment.text(u"TOKRightDlg12.Adr"),
         environment.text(u"TOKRightDlg12.T"), environment.text(u"TOKRightDlg12.SP"),
         environment.text(u"TOKRightDlg12.Pw")});
    m_table->verticalHeader()->setVisible(false);
    // The table neither edits nor selects on its own, so every change goes through the event
    // filter and the choice.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(SensorColumn, QHeaderView::Stretch);
    for (int c = AddressColumn; c < ColumnCount; ++c)
        m_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // The filter sits on the viewport because the table's mouse events arrive there.
    m_table->viewport()->installEventFilter(this);
    layout->addWidget(m_table, 1);

    auto* hint = new QLabel(environment.text(u"TOKRightDlg12.Hint"), this);
    layout->addWidget(hint);
    layout->addWidget(new QLabel(environment.text(u"TOKRightDlg12.TntLabel1"), this));
    m_title = new QLineEdit(m_defaultTitle, this);
    m_title->setObjectName(QStringLiteral("TntEdit1"));
    // The title box is filtered only for its focus-in event.
    m_title->installEventFilter(this);
    layout->addWidget(m_title);
    m_autoActive = new QCheckBox(environment.text(u"TOKRightDlg12.TntCheckBox2.Caption"), this);
    m_autoActive->setObjectName(QStringLiteral("TntCheckBox2"));
    m_autoActive->setToolTip(environment.text(u"TOKRightDlg12.TntCheckBox2.Hint"));
    layout->addWidget(m_autoActive);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK checks canAccept again, so the dialog cannot be accepted while the choice forbids it,
    // even if accepted is emitted.
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_choice.canAccept())
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
    // The cells are filled before the rows are measured for the size.
    showChoice();
    const int rowHeight = m_table->verticalHeader()->defaultSectionSize();
    // The height is 220 pixels plus one row per line, clamped to 320..680. With 30-pixel rows, 5
    // lines give 370 and 20 lines give 820, which is cut to 680.
    resize(580, std::clamp(220 + rowHeight * m_choice.lineCount(), 320, 680));
}

void NewRecorderDialog::showChoice()
{
    const auto& lines = m_choice.lines();
    for (int row = 0; row < m_choice.lineCount(); ++row) {
        const NewRecorderChoice::Line& line = lines[static_cast<std::size_t>(row)];
        // Creates an item the first time a cell is reached and reuses it afterwards, so the same
        // call both builds and refreshes a row. New items are only enabled, not selectable or
        // editable, and the mark columns are centred.
        const auto cell = [&](int column, const QString& text) {
            QTableWidgetItem* item = m_table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled);
                if (column >= SignalColumn)
                    item->setTextAlignment(Qt::AlignCenter);
                m_table->setItem(row, column, item);
            }
            item->setText(text);
            return item;
        };
        QTableWidgetItem* sensor = cell(SensorColumn, line.name);
        // The sensor cell's flags are reset on every call so that it stays checkable. Its check
        // state and icon mirror the choice's line.
        sensor->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        sensor->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
        sensor->setIcon(core::ui::Icons::icon(line.icon));
        cell(AddressColumn, line.address);
        cell(SignalColumn, line.T ? kMark : QString());
        cell(SetpointColumn, line.SP ? kMark : QString());
        cell(PowerColumn, line.Pw ? kMark : QString());
    }
    // The enabled state of OK follows canAccept after every change.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_choice.canAccept());
}

void NewRecorderDialog::pressed(int row, int column, Qt::KeyboardModifiers keys)
{
    // Presses matter only on the sensor column; mark columns act on release.
    if (column != SensorColumn)
        return;
    // The new state is the opposite of the clicked line's state. The spread decides which other
    // lines are set to it.
    const bool checked = !m_choice.lines()[static_cast<std::size_t>(row)].checked;
    // When both Ctrl and Shift are held, Ctrl wins.
    const NewRecorderChoice::Spread spread =
        (keys & Qt::ControlModifier) ? NewRecorderChoice::Spread::All
        : (keys & Qt::ShiftModifier) ? NewRecorderChoice::Spread::SameDevice
                                     : NewRecorderChoice::Spread::None;
    m_choice.setChecked(row, checked, spread);
    showChoice();
}

void NewRecorderDialog::released(int row, int column)
{
    // Only the three mark columns react to a release.
    if (column < SignalColumn || column > PowerColumn)
        return;
    m_choice.toggle(row, kindOfColumn(column));
    showChoice();
}

bool NewRecorderDialog::eventFilter(QObject* watched, QEvent* event)
{
    // selectAll is deferred to the event loop so it runs after the click that gave the focus has
    // placed the cursor. Returning false still lets the box take the focus.
    if (watched == m_title && event->type() == QEvent::FocusIn) {
        // A click in the title box selects its text.
        QTimer::singleShot(0, m_title, &QLineEdit::selectAll);
        return false;
    }
    if (watched != m_table->viewport())
        return QDialog::eventFilter(watched, event);
    // A double-click counts as a press too, so a quick second click toggles again instead of being
    // lost, because the double-click event takes the place of the second press.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_table->indexAt(mouse->position().toPoint());
        if (index.isValid() && mouse->button() == Qt::LeftButton)
            pressed(index.row(), index.column(), mouse->modifiers());
        // Presses and releases are consumed even off a cell or with another button, so the table's
        // own click handling never runs.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_table->indexAt(mouse->position().toPoint());
        if (index.isValid() && mouse->button() == Qt::LeftButton)
            released(index.row(), index.column());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

NewRecorderDialog::Result NewRecorderDialog::result() const
{
    return {m_choice.rows(), m_title->text(), m_autoActive->isChecked()};
}

} // namespace vostrand::recorders::ui
