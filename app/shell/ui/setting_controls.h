// Binds the settings window's controls to the persisted settings: each control takes its
// range and default from the setting's definition, and reports the user's changes.
#pragma once

#include "core/setting_key.h"

#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace vostrand::core {
class Settings;
} // namespace vostrand::core

namespace vostrand::shell::ui {

class SettingControls : public QObject
{
    Q_OBJECT

public:
    explicit SettingControls(QObject* parent = nullptr);

    // Each control takes its object name, range and default from the setting's definition.
    QSpinBox* addSpin(core::SettingKey setting, int step = 1);
    QCheckBox* addCheck(core::SettingKey setting, const QString& text);
    QLineEdit* addLine(core::SettingKey setting);
    QComboBox* addCombo(core::SettingKey setting, const QStringList& items);

    // Shows the values of `settings` without reporting them as changes.
    void load(const core::Settings& settings);

signals:
    // A control was changed by the user (or by code through the widget's own setters).
    void changed(vostrand::core::SettingKey setting, const QVariant& value);

private:
    enum class Kind
    {
        Spin,
        Check,
        Line,
        Combo,
    };
    struct Binding
    {
        Kind kind;
        core::SettingKey setting;
        QWidget* widget;
    };

    void bind(Kind kind, core::SettingKey setting, QWidget* widget);

    std::vector<Binding> m_bindings;
};

} // namespace vostrand::shell::ui
