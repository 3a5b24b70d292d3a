/*
 * Lets the user set, for each sensor in the acquisition thread's last snapshot, a storage period
 * and whether the sensor is stored, then hands the result back to that thread. run takes the
 * snapshot and shows the dialog modally. On OK it posts the rows built by choices, to be applied
 * to the station's sensors. The period column accepts digits only, and "+", "-" and the two arrow
 * buttons step a period by the polling period through StoragePeriod. PeriodDelegate handles keys
 * inside an open editor, while the dialog handles keys on the table itself.
 */
#include "shell/ui/storage_period_dialog.h"

#include "acquisition/acquisition_thread.h"
#include "core/lang.h"
#include "core/sensor_address.h"
#include "core/station.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vostrand::shell::ui {

namespace {

// Column 0 holds the editable, checkable period; column 1 holds the read-only sensor name and
// address.
constexpr int kPeriodColumn = 0;
constexpr int kSensorColumn = 1;

// Digits only in the editor; "+" and "−" step it by a polling period, other keys are dropped.
// The view installs the delegate as the editor's event filter.
class PeriodDelegate : public QStyledItemDelegate
{
public:
    PeriodDelegate(int pollingPeriodS, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_pollingPeriodS(pollingPeriodS)
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("PeriodEditor"));
        // Parented to the editor, the validator is deleted along with it.
        editor->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editor));
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        const auto* line = static_cast<QLineEdit*>(editor);
        // Text that is no number is not taken: the row keeps its period.
        if (const std::optional<int> period = StoragePeriod::parse(line->text(), m_pollingPeriodS))
            model->setData(index, QString::number(*period), Qt::EditRole);
    }

protected:
    // Only keys whose text is a single character are examined. For "+" or "-", the editor's text
    // is parsed, with 0 used when it is not a number, then stepped by the polling period. The
    // filter returns true so the key never reaches the line edit. Anything else goes on to
    // QStyledItemDelegate::eventFilter, which handles the commit and cancel keys.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* line = qobject_cast<QLineEdit*>(watched);
        if (line != nullptr && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (text.size() == 1) {
                const StoragePeriod::Key kind = StoragePeriod::classify(text.front());
                if (kind == StoragePeriod::Key::Increase || kind == StoragePeriod::Key::Decrease) {
                    const int current =
                        StoragePeriod::parse(line->text(), m_pollingPeriodS).value_or(0);
                    line->setText(QString::number(StoragePeriod::step(
                        current, kind == StoragePeriod::Key::Increase ? 1 : -1, m_pollingPeriodS)));
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    // The dialog has already clamped this value to at least 1.
    int m_pollingPeriodS;
};

} // namespace

// m_rows comes from storagePeriodChoices with the raw polling period, while steps use the value
// clamped to at least 1. A polling period of 0 therefore steps by 1.
StoragePeriodDialog::StoragePeriodDialog(const acquisition::StationSnapshot& snapshot,
                                         const core::Lang& lang, QWidget* parent)
    : QDialog(parent)
    , m_rows(storagePeriodChoices(snapshot.sensors, snapshot.settings.pollingPeriodS()))
    , m_pollingPeriodS(std::max(snapshot.settings.pollingPeriodS(), 1))
{
    setObjectName(QStringLiteral("TOKRightDlg5"));
    setWindowTitle(lang.text(u"TOKRightDlg5.Caption"));

    m_table = new QTableWidget(static_cast<int>(m_rows.size()), 2);
    m_table->setObjectName(QStringLiteral("ListView1"));
    m_table->setHorizontalHeaderLabels(
        {lang.text(u"TOKRightDlg5.ColPeriod"), lang.text(u"TOKRightDlg5.ColSensor")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate is parented to the dialog, so it lives as long as the table. It acts only on
    // the period column.
    m_table->setItemDelegateForColumn(kPeriodColumn, new PeriodDelegate(m_pollingPeriodS, this));
    // The dialog filters the table's own key presses, which covers "+" and "-" while no editor is
    // open.
    m_table->installEventFilter(this);
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        const StoragePeriodChoice& choice = m_rows[static_cast<std::size_t>(row)];
        // Table rows follow m_rows one to one, and choice.sensorIndex points back into
        // snapshot.sensors for the name and address.
        const core::SensorRecord& sensor = snapshot.sensors.at(choice.sensorIndex);
        auto* period = new QTableWidgetItem(QString::number(choice.period));
        period->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                         Qt::ItemIsUserCheckable);
        period->setCheckState(choice.stored ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, kPeriodColumn, period);
        auto* name = new QTableWidgetItem(sensor.Name + QStringLiteral("  ") +
                                          core::SensorAddress::textOf(sensor));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_table->setItem(row, kSensorColumn, name);
    }
    // Starting on row 0 gives the arrow buttons and keys a row to act on. With no rows, currentRow
    // stays -1 and stepCurrent does nothing.
    if (!m_rows.empty())
        m_table->setCurrentCell(0, kPeriodColumn);

    auto* up = new QToolButton;
    up->setObjectName(QStringLiteral("UpDown1Up"));
    up->setArrowType(Qt::UpArrow);
    connect(up, &QToolButton::clicked, this, [this] { stepCurrent(1); });
    auto* down = new QToolButton;
    down->setObjectName(QStringLiteral("UpDown1Down"));
    down->setArrowType(Qt::DownArrow);
    connect(down, &QToolButton::clicked, this, [this] { stepCurrent(-1); });
    auto* steps = new QVBoxLayout;
    steps->addWidget(up);
    steps->addWidget(down);
    steps->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(lang.text(u"CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* rows = new QHBoxLayout;
    rows->addWidget(m_table, 1);
    rows->addLayout(steps);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(lang.text(u"TOKRightDlg5.Label1")));
    layout->addLayout(rows);
    layout->addWidget(buttons);
    resize(460, 420);
}

// Returns false, without showing anything, when there is no snapshot yet, and also when the dialog
// is cancelled. On OK the choices are captured by value, because the dialog is gone once run
// returns. The acquisition thread applies them to the station's sensors later, so true means
// posted, not applied.
bool StoragePeriodDialog::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                              const core::Lang& lang)
{
    const acquisition::SnapshotPtr snapshot = acquisition.lastSnapshot();
    if (!snapshot)
        return false;
    StoragePeriodDialog dialog(*snapshot, lang, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    acquisition.post([choices = dialog.choices()](core::Station& station, comm::Bus&) {
        applyStoragePeriods(station.sensors(), choices);
    });
    return true;
}

// Starts from m_rows, so sensorIndex comes along unchanged, then takes the period text and check
// state from each row. Text that does not convert to an int, such as an empty cell, keeps the
// period from m_rows.
std::vector<StoragePeriodChoice> StoragePeriodDialog::choices() const
{
    std::vector<StoragePeriodChoice> result = m_rows;
    for (int row = 0; row < static_cast<int>(result.size()); ++row) {
        const QTableWidgetItem* item = m_table->item(row, kPeriodColumn);
        StoragePeriodChoice& choice = result[static_cast<std::size_t>(row)];
        // Every edit is rounded as it is made; an untouched row keeps its stored period.
        bool ok = false;
        const int period = item->text().toInt(&ok);
        if (ok)
            choice.period = period;
        choice.stored = item->checkState() == Qt::Checked;
    }
    return result;
}

// Steps the period in the current row, and does nothing when there is no current row. Text that
// does not parse counts as 0 before the step.
void StoragePeriodDialog::stepCurrent(int direction)
{
    const int row = m_table->currentRow();
    if (row < 0)
        return;
    QTableWidgetItem* item = m_table->item(row, kPeriodColumn);
    const int current = StoragePeriod::parse(item->text(), m_pollingPeriodS).value_or(0);
    item->setText(QString::number(StoragePeriod::step(current, direction, m_pollingPeriodS)));
}

// Matches on the key code rather than the text. The key press is consumed and never reaches the
// table.
bool StoragePeriodDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus) {
            stepCurrent(key->key() == Qt::Key_Plus ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vostrand::shell::ui
