/*
 * Builds the axis dialog from a RecorderView and writes its fields back into the view on OK. The
 * constructor creates one group of controls: the two date-time pickers and the no-labels box for
 * the time axis, or the maximum, minimum, title and logarithmic controls for a value axis. The
 * other group's pointers stay null, so their accessors return null. apply reads only the group
 * that matches m_axis. Limits are shown and parsed with the environment's decimal separator, held
 * in m_separator.
 */
#include "recorders/ui/axis_dialog.h"

#include "comm/value_text.h"
#include "core/date_time.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/window_settings_rules.h"

#include <cmath>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vostrand::recorders::ui {

namespace {

const QString kPickerFormat = QStringLiteral("dd.MM.yyyy HH:mm");
// Magnitudes below this value are shown in exponent form.
constexpr double kExponentBelow = 0.001;

} // namespace

QString AxisDialog::limitText(double value, bool logarithmic, QChar decimalSeparator)
{
    // For example, 0.0005 takes this path; 12.5 on a linear axis becomes "12.500", then "12,500"
    // with a comma separator.
    if (logarithmic || std::fabs(value) < kExponentBelow)
        return comm::ValueText::scientific(value, 3, decimalSeparator, 2);
    // QString::number always writes '.', so the regional separator replaces it.
    QString text = QString::number(value, 'f', 3);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

AxisDialog::AxisDialog(Axis axis, const RecorderView& view, const RecorderEnvironment& environment,
                       QWidget* parent)
    : QDialog(parent)
    , m_axis(axis)
    , m_environment(environment)
    , m_separator(environment.regional.decimalSeparator())
{
    setObjectName(QStringLiteral("TOKBottomDlg1"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    if (axis == Axis::Time) {
        setWindowTitle(environment.text(u"TOKBottomDlg1.Time"));
        // The view keeps times as day numbers; the pickers need QDateTime values.
        m_from = new QDateTimeEdit(core::DateTime::toDateTime(view.timeAxis.min), this);
        m_to = new QDateTimeEdit(core::DateTime::toDateTime(view.timeAxis.max), this);
        for (QDateTimeEdit* box : {m_from, m_to}) {
            box->setDisplayFormat(kPickerFormat);
            box->setCalendarPopup(true);
        }
        m_from->setObjectName(QStringLiteral("DateTimePicker1"));
        m_to->setObjectName(QStringLiteral("DateTimePicker2"));
        form->addRow(environment.text(u"TOKBottomDlg1.From"), m_from);
        form->addRow(environment.text(u"TOKBottomDlg1.To"), m_to);
        m_noLabels = new QCheckBox(environment.text(u"TOKBottomDlg1.NoLabels"), this);
        m_noLabels->setObjectName(QStringLiteral("CheckBox1"));
        m_noLabels->setChecked(view.timeLabelsHidden);
        form->addRow(m_noLabels);
    } else {
        const bool right = axis == Axis::Right;
        setWindowTitle(right ? environment.text(u"TOKBottomDlg1.Right")
                             : environment.text(u"TOKBottomDlg1.Left"));
        // Only the chosen side's limits, title and log flag fill the fields.
        const AxisRange& range = right ? view.rightAxis : view.leftAxis;
        const bool log = view.options.test(right ? WindowOption::RightLogarithmic
                                                 : WindowOption::LeftLogarithmic);
        m_maximum = new QLineEdit(limitText(range.max, log, m_separator), this);
        m_maximum->setObjectName(QStringLiteral("Edit1"));
        m_minimum = new QLineEdit(limitText(range.min, log, m_separator), this);
        m_minimum->setObjectName(QStringLiteral("Edit2"));
        m_title = new QLineEdit(right ? view.rightAxisTitle : view.leftAxisTitle, this);
        m_title->setObjectName(QStringLiteral("Edit3"));
        form->addRow(environment.text(u"TOKBottomDlg1.Max"), m_maximum);
        form->addRow(environment.text(u"TOKBottomDlg1.Min"), m_minimum);
        form->addRow(environment.text(u"TOKBottomDlg1.Title"), m_title);
        m_logarithmic = new QCheckBox(environment.text(u"TOKBottomDlg1.Log"), this);
        m_logarithmic->setObjectName(QStringLiteral("CheckBox2"));
        m_logarithmic->setChecked(log);
        form->addRow(m_logarithmic);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

AxisDialog::Outcome AxisDialog::apply(RecorderView& view) const
{
    Outcome outcome;
    if (m_axis == Axis::Time) {
        const double from = core::DateTime::toDays(m_from->dateTime());
        const double to = core::DateTime::toDays(m_to->dateTime());
        // An end not after the start keeps the old interval and sets a message. The labels flag is
        // still stored and changed still turns true.
        if (to > from)
            view.timeAxis = {from, to};
        else
            outcome.message = m_environment.text(u"TOKBottomDlg1.ToBeforeFrom");
        view.timeLabelsHidden = m_noLabels->isChecked();
        outcome.changed = true;
        return outcome;
    }
    const auto max = WindowSettingsRules::number(m_maximum->text(), m_separator);
    const auto min = WindowSettingsRules::number(m_minimum->text(), m_separator);
    // If either limit fails to parse, nothing in the view changes and changed stays false. When
    // both fail, the message quotes the maximum's text.
    if (!max || !min) {
        outcome.message = m_environment.text(u"TOKBottomDlg1.NotNumber")
                              .arg((!max ? m_maximum->text() : m_minimum->text()).trimmed());
        return outcome;
    }
    // Equal limits pass this test.
    if (*max < *min) {
        outcome.message = QStringLiteral("max < min");
        return outcome;
    }
    const bool right = m_axis == Axis::Right;
    AxisRange range{*min, *max};
    bool log = m_logarithmic->isChecked();
    // A log scale needs min ≥ 0 and max > 0. For example, min −1 turns log off, but the range is
    // still stored, on a linear scale, along with the message.
    if (log && (range.min < 0.0 || range.max <= 0.0)) {
        log = false;
        outcome.message = m_environment.text(u"TOKBottomDlg1.LogPositive");
    }
    if (log)
        range = WindowSettingsRules::logarithmicLimits(range);
    (right ? view.rightAxis : view.leftAxis) = range;
    (right ? view.rightAxisTitle : view.leftAxisTitle) = m_title->text();
    // The option is written both ways, so an unticked box also clears a log scale set before.
    view.options.set(right ? WindowOption::RightLogarithmic : WindowOption::LeftLogarithmic, log);
    outcome.changed = true;
    return outcome;
}

} // namespace vostrand::recorders::ui
