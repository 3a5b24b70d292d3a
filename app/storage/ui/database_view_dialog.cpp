/*
 * Builds the modal dialog that picks a time span and the stored sensor rows to load from a
 * database. m_rows is the model. refill rebuilds it from m_sensors and the SP and Pw boxes, and
 * showRows mirrors it into the tree. The user's check changes come back through onItemChanged into
 * pressRow, which updates m_rows by the DatabaseViewRows rules and rewrites every check mark.
 * m_showing stops the tree's itemChanged signal from feeding back while the code itself sets check
 * states. The check button counts the span's records on a background job and shows the result in a
 * label.
 */
#include "storage/ui/database_view_dialog.h"

#include "core/background_job.h"
#include "core/command_queue.h"
#include "core/date_time.h"
#include "core/lang.h"
#include "core/ui/icons.h"
#include "storage/database_queries.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vostrand::storage::ui {

namespace {

// Display format for both span editors: a two-digit year and minutes, with no seconds shown.
constexpr const char* kDateTimeFormat = "dd.MM.yy HH:mm";

// Localised text for the kind column; the empty string after the switch covers a value outside the
// three enumerators.
QString kindText(const core::Lang& lang, StoredKind kind)
{
    switch (kind) {
    case StoredKind::Value:
        return lang.text(u"Signal");
    case StoredKind::Setpoint:
        return lang.text(u"Set_point");
    case StoredKind::Power:
        return lang.text(u"Power");
    }
    return QString();
}

// Maps the modifiers held during a check click to how far the press spreads. Shift is tested
// first, so Shift+Control spreads by device; with neither held, only the one row changes.
DatabaseViewRows::Spread spreadOf(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier)
        return DatabaseViewRows::Spread::Device;
    if (modifiers & Qt::ControlModifier)
        return DatabaseViewRows::Spread::Kind;
    return DatabaseViewRows::Spread::Row;
}

} // namespace

DatabaseViewDialog::DatabaseViewDialog(const DatabaseLocation& location,
                                       std::vector<StoredSensor> sensors, const core::Lang& lang,
                                       QWidget* parent)
    : QDialog(parent)
    , m_location(location)
    , m_sensors(std::move(sensors))
    , m_lang(lang)
{
    setObjectName(QStringLiteral("TOKRightDlg7"));
    setWindowTitle(m_lang.text(u"TOKRightDlg7.Caption"));
    setToolTip(location.displayText());

    m_from = new QDateTimeEdit;
    m_from->setObjectName(QStringLiteral("DateTimePicker1"));
    m_to = new QDateTimeEdit;
    m_to->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateTimeEdit* edit : {m_from, m_to}) {
        edit->setDisplayFormat(QLatin1String(kDateTimeFormat));
        edit->setCalendarPopup(true);
    }
    // The default span runs from today's midnight to the next midnight, one day wide.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    setSpan(today, today.addDays(1));

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setHeaderLabels({m_lang.text(u"TOKRightDlg7.Adr"), m_lang.text(u"TOKRightDlg7.Sensor"),
                             m_lang.text(u"TOKRightDlg7.Kind")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setStatusTip(m_lang.text(u"TOKRightDlg7.ListView1.Hint"));
    m_list->setToolTip(m_list->statusTip());
    // Every check toggle reaches onItemChanged, including those made by showRows and pressRow,
    // which is why both set m_showing around their changes.
    connect(m_list, &QTreeWidget::itemChanged, this, &DatabaseViewDialog::onItemChanged);

    m_setpoints = new QCheckBox(QStringLiteral("SP"));
    m_setpoints->setObjectName(QStringLiteral("TntCheckBox1"));
    m_setpoints->setToolTip(m_lang.text(u"TOKRightDlg7.TntCheckBox1.Hint"));
    m_powers = new QCheckBox(QStringLiteral("Pw"));
    m_powers->setObjectName(QStringLiteral("TntCheckBox2"));
    m_powers->setToolTip(m_lang.text(u"TOKRightDlg7.TntCheckBox2.Hint"));
    m_all = new QCheckBox(m_lang.text(u"TOKRightDlg7.TntCheckBox3.Caption"));
    m_all->setObjectName(QStringLiteral("TntCheckBox3"));
    m_all->setToolTip(m_lang.text(u"TOKRightDlg7.TntCheckBox3.Hint"));
    // Clearing SP also clears Pw, since power rows need setpoint rows; either way m_rows is
    // rebuilt from the sensors.
    connect(m_setpoints, &QCheckBox::clicked, this, [this](bool on) {
        if (!on && m_powers->isChecked())
            m_powers->setChecked(false);
        refill();
    });
    // Power rows come with setpoint rows.
    connect(m_powers, &QCheckBox::clicked, this, [this](bool on) {
        // setChecked does not emit clicked, so the SP handler does not run here and this one
        // refill covers both boxes.
        if (on)
            m_setpoints->setChecked(true);
        refill();
    });
    connect(m_all, &QCheckBox::clicked, this, &DatabaseViewDialog::onAllClicked);

    m_check = new QPushButton(m_lang.text(u"TOKRightDlg7.Button1.Caption"));
    m_check->setObjectName(QStringLiteral("Button1"));
    m_check->setToolTip(m_lang.text(u"TOKRightDlg7.Button1.Hint"));
    connect(m_check, &QPushButton::clicked, this, &DatabaseViewDialog::check);
    m_checked = new QLabel;
    m_checked->setObjectName(QStringLiteral("TntLabel1"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    // OK starts disabled; updateOk or onAllClicked enables it once the rows allow it.
    m_ok->setEnabled(false);
    buttons->button(QDialogButtonBox::Cancel)->setText(m_lang.text(u"TOKRightDlg7.Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* span = new QGridLayout;
    span->addWidget(new QLabel(m_lang.text(u"TOKRightDlg7.From")), 0, 0);
    span->addWidget(m_from, 0, 1);
    span->addWidget(new QLabel(m_lang.text(u"TOKRightDlg7.To")), 0, 2);
    span->addWidget(m_to, 0, 3);
    auto* options = new QHBoxLayout;
    for (QWidget* widget : {static_cast<QWidget*>(m_setpoints), static_cast<QWidget*>(m_powers),
                            static_cast<QWidget*>(m_all)})
        options->addWidget(widget);
    options->addStretch();
    options->addWidget(m_check);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(span);
    layout->addWidget(m_list, 1);
    layout->addLayout(options);
    layout->addWidget(m_checked);
    layout->addWidget(buttons);
    resize(460, 480);
    // The first refill fills the list and sets OK from the initial check states of the rows.
    refill();
}

double DatabaseViewDialog::from() const
{
    // The editor's date-time is turned into a day number by core::DateTime::toDays, the form that
    // load and count take.
    return core::DateTime::toDays(m_from->dateTime());
}

double DatabaseViewDialog::to() const
{
    return core::DateTime::toDays(m_to->dateTime());
}

void DatabaseViewDialog::setSpan(const QDateTime& from, const QDateTime& to)
{
    m_from->setDateTime(from);
    m_to->setDateTime(to);
}

std::vector<ViewRow> DatabaseViewDialog::chosenRows() const
{
    std::vector<ViewRow> chosen;
    // Only rows with their checked flag set are copied, in list order.
    for (const ViewRow& row : m_rows) {
        if (row.checked)
            chosen.push_back(row);
    }
    return chosen;
}

void DatabaseViewDialog::refill()
{
    m_rows = DatabaseViewRows::list(m_sensors, m_setpoints->isChecked(), m_powers->isChecked());
    showRows();
    updateOk();
}

void DatabaseViewDialog::showRows()
{
    // Set while the tree is rebuilt, so the itemChanged signals that setCheckState raises are
    // ignored by onItemChanged.
    m_showing = true;
    // clear deletes the old items. The tree's items are then added in m_rows order, index for
    // index, which pressRow and onItemChanged rely on.
    m_list->clear();
    for (const ViewRow& row : m_rows) {
        auto* item =
            new QTreeWidgetItem(m_list, {row.address, row.name, kindText(m_lang, row.kind)});
        item->setIcon(0, core::ui::Icons::icon(row.icon()));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    }
    m_showing = false;
}

void DatabaseViewDialog::pressRow(int index, bool checked, DatabaseViewRows::Spread spread)
{
    // For the Device and Kind spreads, press may change more than the pressed row, so every item's
    // check mark is rewritten below, not just that one.
    DatabaseViewRows::press(m_rows, index, checked, spread);
    // A Kind spread also carries the pressed state into the all box.
    if (spread == DatabaseViewRows::Spread::Kind)
        m_all->setChecked(checked);
    m_showing = true;
    for (int i = 0; i < int(m_rows.size()); ++i)
        m_list->topLevelItem(i)->setCheckState(0, m_rows[std::size_t(i)].checked ? Qt::Checked
                                                                                 : Qt::Unchecked);
    m_showing = false;
    updateOk();
}

void DatabaseViewDialog::onItemChanged(QTreeWidgetItem* item)
{
    if (m_showing)
        return;
    // The tree index equals the m_rows index because showRows adds the items in row order.
    const int index = m_list->indexOfTopLevelItem(item);
    // The modifiers are read when the signal arrives; that is how Shift or Control clicks become
    // wider spreads.
    pressRow(index, item->checkState(0) == Qt::Checked,
             spreadOf(QApplication::keyboardModifiers()));
}

void DatabaseViewDialog::onAllClicked(bool checked)
{
    // Every row takes the box's state; OK follows the box directly instead of going through
    // updateOk.
    DatabaseViewRows::checkAll(m_rows, checked);
    showRows();
    m_ok->setEnabled(checked);
}

void DatabaseViewDialog::updateOk()
{
    m_ok->setEnabled(DatabaseViewRows::anyChecked(m_rows));
}

void DatabaseViewDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    QDialog::mouseDoubleClickEvent(event);
    // After the base handling, a double click that reaches the dialog rebuilds the rows from the
    // sensors and the two boxes.
    refill();
}

void DatabaseViewDialog::check()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The button stays disabled until the count comes back, so this dialog runs only one count at
    // a time.
    m_check->setEnabled(false);
    auto show = core::deliverTo<Fetched<SpanCount>>(this, [this](Fetched<SpanCount> counted) {
        QApplication::restoreOverrideCursor();
        m_check->setEnabled(true);
        if (!counted.ok()) {
            // On failure the label shows the short error text and the full error goes to its tool
            // tip, which a success clears.
            m_checked->setText(QLatin1Char(' ') + m_lang.text(u"Er_to_base2"));
            m_checked->setToolTip(counted.error);
            return;
        }
        m_checked->setToolTip(QString());
        // A total of zero shows the no-records text instead of a zero-of-zero count.
        if (counted.value->total == 0) {
            m_checked->setText(m_lang.text(u"No_records"));
            return;
        }
        // For example, inSpan 5 and total 200 give the Records text, 5, the Of text and then 200.
        m_checked->setText(m_lang.text(u"Records") + QLatin1Char(' ') +
                           QString::number(counted.value->inSpan) +
                           m_lang.text(u"TOKRightDlg7.Of") + QString::number(counted.value->total));
    });
    core::startInBackground(
        [location = m_location, from = from(), to = to(), show = std::move(show)] {
            show(DatabaseQueries::count(location, from, to));
        });
}

} // namespace vostrand::storage::ui
