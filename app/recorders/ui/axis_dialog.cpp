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
constexpr double kExponentBelow = 0.001;

QString notANumber(const QString& text)
{
    return QStringLiteral("'%1' - не число").arg(text.trimmed());
}

} // namespace

QString AxisDialog::limitText(double value, bool logarithmic, QChar decimalSeparator)
{
    if (logarithmic || std::fabs(value) < kExponentBelow)
        return comm::ValueText::scientific(value, 3, decimalSeparator, 2);
    QString text = QString::number(value, 'f', 3);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

AxisDialog::AxisDialog(Axis axis, const RecorderView& view, const RecorderEnvironment& environment,
                       QWidget* parent)
    : QDialog(parent)
    , m_axis(axis)
    , m_separator(environment.regional.decimalSeparator())
{
    setObjectName(QStringLiteral("TOKBottomDlg1"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const auto text = [&environment](const char* key, const char* russian) {
        return environment.text(QString::fromLatin1(key), QString::fromUtf8(russian));
    };
    if (axis == Axis::Time) {
        setWindowTitle(text("TOKBottomDlg1.Time", "Интервал оси времени"));
        m_from = new QDateTimeEdit(core::DateTime::toDateTime(view.timeAxis.min), this);
        m_to = new QDateTimeEdit(core::DateTime::toDateTime(view.timeAxis.max), this);
        for (QDateTimeEdit* box : {m_from, m_to}) {
            box->setDisplayFormat(kPickerFormat);
            box->setCalendarPopup(true);
        }
        m_from->setObjectName(QStringLiteral("DateTimePicker1"));
        m_to->setObjectName(QStringLiteral("DateTimePicker2"));
        form->addRow(text("TOKBottomDlg1.From", "От"), m_from);
        form->addRow(text("TOKBottomDlg1.To", "До"), m_to);
        m_noLabels = new QCheckBox(text("TOKBottomDlg1.NoLabels", "без меток под осью"), this);
        m_noLabels->setObjectName(QStringLiteral("CheckBox1"));
        m_noLabels->setChecked(view.timeLabelsHidden);
        form->addRow(m_noLabels);
    } else {
        const bool right = axis == Axis::Right;
        setWindowTitle(right ? text("TOKBottomDlg1.Right", "Интервал правой оси")
                             : text("TOKBottomDlg1.Left", "Интервал левой оси"));
        const AxisRange& range = right ? view.rightAxis : view.leftAxis;
        const bool log = view.options.test(right ? WindowOption::RightLogarithmic
                                                 : WindowOption::LeftLogarithmic);
        m_maximum = new QLineEdit(limitText(range.max, log, m_separator), this);
        m_maximum->setObjectName(QStringLiteral("Edit1"));
        m_minimum = new QLineEdit(limitText(range.min, log, m_separator), this);
        m_minimum->setObjectName(QStringLiteral("Edit2"));
        m_title = new QLineEdit(right ? view.rightAxisTitle : view.leftAxisTitle, this);
        m_title->setObjectName(QStringLiteral("Edit3"));
        form->addRow(text("TOKBottomDlg1.Max", "Верхнее значение"), m_maximum);
        form->addRow(text("TOKBottomDlg1.Min", "Нижнее значение"), m_minimum);
        form->addRow(text("TOKBottomDlg1.Title", "Надпись"), m_title);
        m_logarithmic = new QCheckBox(text("TOKBottomDlg1.Log", "логарифмический масштаб"), this);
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
        if (to > from)
            view.timeAxis = {from, to};
        else
            outcome.message = QStringLiteral("До < От");
        view.timeLabelsHidden = m_noLabels->isChecked();
        outcome.changed = true;
        return outcome;
    }
    const auto max = WindowSettingsRules::number(m_maximum->text(), m_separator);
    const auto min = WindowSettingsRules::number(m_minimum->text(), m_separator);
    if (!max || !min) {
        outcome.message = notANumber(!max ? m_maximum->text() : m_minimum->text());
        return outcome;
    }
    if (*max < *min) {
        outcome.message = QStringLiteral("max < min");
        return outcome;
    }
    const bool right = m_axis == Axis::Right;
    AxisRange range{*min, *max};
    bool log = m_logarithmic->isChecked();
    if (log && (range.min < 0.0 || range.max <= 0.0)) {
        log = false;
        outcome.message = QStringLiteral("Логарифмическая шкала требует положительных "
                                         "значений.\r\rИсправьте max или min");
    }
    if (log)
        range = WindowSettingsRules::logarithmicLimits(range);
    (right ? view.rightAxis : view.leftAxis) = range;
    (right ? view.rightAxisTitle : view.leftAxisTitle) = m_title->text();
    view.options.set(right ? WindowOption::RightLogarithmic : WindowOption::LeftLogarithmic, log);
    outcome.changed = true;
    return outcome;
}

} // namespace vostrand::recorders::ui
