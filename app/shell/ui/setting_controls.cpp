/*
 * Creates each settings control without a parent, names it and fills it from its setting's
 * definition. Each control's own change signal is forwarded as the single changed(setting, value)
 * signal. Every control is recorded as a binding, so load can later push stored values into all of
 * them with their signals blocked.
 */
#include "shell/ui/setting_controls.h"

#include "core/settings.h"

#include <algorithm>
#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace vostrand::shell::ui {

namespace {

// A missing limit gives the fallback, and a 64-bit limit is clamped into the int range. For
// example, a maximum of 5000000000 becomes 2147483647.
int bounded(std::optional<qint64> value, int fallback)
{
    if (!value)
        return fallback;
    return static_cast<int>(std::clamp<qint64>(*value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

} // namespace

SettingControls::SettingControls(QObject* parent)
    : QObject(parent)
{}

QSpinBox* SettingControls::addSpin(core::SettingKey setting, int step)
{
    const core::SettingDefinition& definition = core::Settings::definition(setting);
    auto* spin = new QSpinBox;
    spin->setObjectName(definition.controlName());
    // Without a definition limit, the spin box is effectively unbounded on that side.
    spin->setRange(bounded(definition.minimum, std::numeric_limits<int>::min()),
                   bounded(definition.maximum, std::numeric_limits<int>::max()));
    spin->setSingleStep(step);
    // The value is set after the range, so a default outside the range is clamped by the spin box.
    // Connecting only afterwards keeps the default from being reported as a change.
    spin->setValue(definition.defaultValue.toInt());
    connect(spin, &QSpinBox::valueChanged, this,
            [this, setting](int value) { emit changed(setting, value); });
    bind(Kind::Spin, setting, spin);
    return spin;
}

QCheckBox* SettingControls::addCheck(core::SettingKey setting, const QString& text)
{
    const core::SettingDefinition& definition = core::Settings::definition(setting);
    auto* check = new QCheckBox(text);
    check->setObjectName(definition.controlName());
    check->setChecked(definition.defaultValue.toBool());
    connect(check, &QCheckBox::toggled, this,
            [this, setting](bool on) { emit changed(setting, on); });
    bind(Kind::Check, setting, check);
    return check;
}

QLineEdit* SettingControls::addLine(core::SettingKey setting)
{
    const core::SettingDefinition& definition = core::Settings::definition(setting);
    auto* line = new QLineEdit;
    line->setObjectName(definition.controlName());
    line->setText(definition.defaultValue.toString());
    connect(line, &QLineEdit::textChanged, this,
            [this, setting](const QString& text) { emit changed(setting, text); });
    bind(Kind::Line, setting, line);
    return line;
}

QComboBox* SettingControls::addCombo(core::SettingKey setting, const QStringList& items)
{
    const core::SettingDefinition& definition = core::Settings::definition(setting);
    auto* combo = new QComboBox;
    combo->setObjectName(definition.controlName());
    // Adding items to the empty combo already selects index 0, and that happens before the
    // connection is made, so it is not reported.
    combo->addItems(items);
    combo->setCurrentIndex(definition.defaultValue.toInt());
    connect(combo, &QComboBox::currentIndexChanged, this, [this, setting](int index) {
        // An index of -1, which means no selection, is not reported.
        if (index >= 0)
            emit changed(setting, index);
    });
    bind(Kind::Combo, setting, combo);
    return combo;
}

// Each blocker is created in its own loop iteration, so every widget stays silent only while its
// value is set, and no changed signal comes from loading.
void SettingControls::load(const core::Settings& settings)
{
    for (const Binding& binding : m_bindings) {
        const QSignalBlocker blocker(binding.widget);
        const QVariant value = settings.value(binding.setting);
        switch (binding.kind) {
        case Kind::Spin:
            static_cast<QSpinBox*>(binding.widget)->setValue(value.toInt());
            break;
        case Kind::Check:
            static_cast<QCheckBox*>(binding.widget)->setChecked(value.toBool());
            break;
        case Kind::Line:
            static_cast<QLineEdit*>(binding.widget)->setText(value.toString());
            break;
        case Kind::Combo:
            static_cast<QComboBox*>(binding.widget)->setCurrentIndex(value.toInt());
            break;
        }
    }
}

void SettingControls::bind(Kind kind, core::SettingKey setting, QWidget* widget)
{
    m_bindings.push_back({kind, setting, widget});
}

} // namespace vostrand::shell::ui
