// The settings window's page of publishing to an MQTT broker.

#include "core/broker_url.h"
#include "core/credential_file.h"
#include "core/lang.h"
#include "core/ui/message_asker.h"
#include "shell/ui/setting_controls.h"
#include "shell/ui/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vostrand::shell::ui {

// Builds the publishing tab. Every field row and its label are gathered in m_publishingWidgets, so
// that one switch can enable or disable them together.
QWidget* SettingsWindow::buildPublishingPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PublishingPage"));
    // Made without a parent. The addLayout call at the end places it in the page's layout, which
    // takes ownership of it.
    auto* grid = new QGridLayout;

    m_publish = m_controls->addCheck(core::SettingKey::PublishOn, m_lang.text(u"TF1.MqttOn"));
    // toggled fires on both user and programmatic changes, so the enabled states also follow the
    // switch when settings are loaded into it.
    connect(m_publish, &QCheckBox::toggled, this, [this] { updatePublishingStates(); });

    m_brokerUrl = m_controls->addLine(core::SettingKey::PublishUrl);
    m_brokerUrl->setToolTip(m_lang.text(u"TF1.MqttUrl.Hint"));
    // Taken when typed to its end: a password in the URL goes to the password file first.
    disconnect(m_brokerUrl, &QLineEdit::textChanged, m_controls, nullptr);
    connect(m_brokerUrl, &QLineEdit::editingFinished, this, &SettingsWindow::brokerUrlEdited);

    m_caFile = m_controls->addLine(core::SettingKey::PublishCaFile);
    m_caFile->setPlaceholderText(m_lang.text(u"TF1.MqttCaSystem"));
    auto* chooseCa = new QPushButton(QStringLiteral("..."));
    chooseCa->setObjectName(QStringLiteral("MqttCaChoose"));
    connect(chooseCa, &QPushButton::clicked, this, &SettingsWindow::chooseCaFile);

    auto* clientId = m_controls->addLine(core::SettingKey::PublishClientId);
    clientId->setPlaceholderText(m_lang.text(u"TF1.MqttClientIdHost"));
    m_brokerUser = m_controls->addLine(core::SettingKey::PublishUser);
    // Not bound to a setting: a typed password goes through brokerPasswordEdited and is never
    // shown back.
    m_brokerPassword = new QLineEdit;
    m_brokerPassword->setObjectName(QStringLiteral("MqttPassword"));
    m_brokerPassword->setEchoMode(QLineEdit::Password);
    m_brokerPassword->setToolTip(m_lang.text(u"TF1.MqttPassword.Hint"));
    connect(m_brokerPassword, &QLineEdit::editingFinished, this,
            &SettingsWindow::brokerPasswordEdited);

    auto* qos = m_controls->addCombo(core::SettingKey::PublishQos,
                                     {m_lang.text(u"TF1.MqttQos0"), m_lang.text(u"TF1.MqttQos1")});
    auto* prefix = m_controls->addLine(core::SettingKey::PublishPrefix);
    prefix->setToolTip(m_lang.text(u"TF1.MqttPrefix.Hint"));
    auto* queue = m_controls->addSpin(core::SettingKey::PublishQueue, 1000);
    auto* setpoint =
        m_controls->addCheck(core::SettingKey::PublishSetpoint, m_lang.text(u"TF1.MqttSetpoint"));
    auto* power =
        m_controls->addCheck(core::SettingKey::PublishPower, m_lang.text(u"TF1.MqttPower"));

    const std::initializer_list<std::pair<const char16_t*, QWidget*>> kFieldKeys = {
        {u"TF1.MqttUrl", m_brokerUrl},
        {u"TF1.MqttCaFile", m_caFile},
        {u"TF1.MqttClientId", clientId},
        {u"TF1.MqttUser", m_brokerUser},
        {u"TF1.MqttPassword", m_brokerPassword},
        {u"TF1.MqttQos", qos},
        {u"TF1.MqttPrefix", prefix},
        {u"TF1.MqttQueue", queue},
    };
    grid->addWidget(m_publish, 0, 0, 1, 3);
    int row = 1;
    // Rows run from 1 in the order of kFieldKeys, so the URL is row 1 and the CA file row 2. The
    // CA field spans one column to leave column 2 of row 2 for chooseCa. After the eight fields,
    // row is 9, so the setpoint and power checks land on rows 9 and 10.
    for (const auto& [text, field] : kFieldKeys) {
        auto* label = new QLabel(m_lang.text(text));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, field == m_caFile ? 1 : 2);
        m_publishingWidgets << label << field;
        ++row;
    }
    grid->addWidget(chooseCa, 2, 2);
    grid->addWidget(setpoint, row++, 0, 1, 3);
    grid->addWidget(power, row++, 0, 1, 3);
    // m_publish is not in the list, so updatePublishingStates never disables the switch itself.
    m_publishingWidgets << chooseCa << setpoint << power;

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

// Enables every gathered widget when the switch is on and disables them all when it is off.
void SettingsWindow::updatePublishingStates()
{
    const bool on = m_publish->isChecked();
    // std::as_const keeps the range loop from detaching the implicitly shared Qt container.
    for (QWidget* widget : std::as_const(m_publishingWidgets))
        widget->setEnabled(on);
}

// Runs when editing of the URL ends. If the URL parses and carries a password, that password goes
// to keepBrokerPassword and the field is rewritten with the broker's display text. The setting is
// changed only when the result differs from the stored URL.
void SettingsWindow::brokerUrlEdited()
{
    QString typed = m_brokerUrl->text().trimmed();
    // A password typed into the URL is kept in the password file, never in the settings.
    if (const auto broker = core::BrokerUrl::parse(typed);
        broker && !broker->password().isEmpty()) {
        // A user typed in the user field wins over a user named inside the URL. The URL's user is
        // taken only when the field is blank.
        const QString user = m_brokerUser->text().trimmed().isEmpty()
                                 ? broker->user()
                                 : m_brokerUser->text().trimmed();
        keepBrokerPassword(typed, user, broker->password());
        typed = broker->displayText();
        // Blocks the line edit's signals while its text is replaced, so the rewrite itself emits
        // nothing.
        const QSignalBlocker blocker(m_brokerUrl);
        m_brokerUrl->setText(typed);
    }
    if (typed != m_settings.publishUrl())
        change(core::SettingKey::PublishUrl, typed);
}

// An empty field means nothing was typed, so leaving it does nothing. Otherwise the password is
// kept for the current URL and user. The field is then emptied and shows a placeholder saying the
// password was kept.
void SettingsWindow::brokerPasswordEdited()
{
    const QString password = m_brokerPassword->text();
    if (password.isEmpty())
        return;
    const QString user = m_brokerUser->text().trimmed();
    keepBrokerPassword(m_brokerUrl->text(), user, password);
    const QSignalBlocker blocker(m_brokerPassword);
    m_brokerPassword->clear();
    m_brokerPassword->setPlaceholderText(m_lang.text(u"TF1.MqttPasswordKept"));
}

// Stores the password in m_publishingPasswordFile under the account key the parsed URL builds for
// the user. A URL that does not parse gives a warning with the parser's reason, and a missing user
// gives its own warning. Both cases return before anything is written. A failed write is reported
// with the file's native path and its error.
void SettingsWindow::keepBrokerPassword(const QString& url, const QString& user,
                                        const QString& password)
{
    QString why;
    const auto broker = core::BrokerUrl::parse(url, &why);
    if (!broker || user.isEmpty()) {
        m_asker.inform(this, m_lang.text(u"Warning"),
                       broker ? m_lang.text(u"TF1.MqttNoUser") : url + QStringLiteral(": ") + why,
                       QMessageBox::Warning);
        return;
    }
    const core::FileResult kept =
        core::CredentialFile::keep(m_publishingPasswordFile, broker->accountKey(user), password);
    if (!kept.ok)
        m_asker.inform(this, m_lang.text(u"Warning"),
                       QDir::toNativeSeparators(kept.fileName) + QStringLiteral(": ") + kept.error,
                       QMessageBox::Warning);
}

// A cancelled dialog returns an empty name and leaves the field as it was. Otherwise setText emits
// textChanged just as typing would.
void SettingsWindow::chooseCaFile()
{
    const QString file = QFileDialog::getOpenFileName(this, m_lang.text(u"TF1.MqttCaFile"),
                                                      QFileInfo(m_caFile->text()).absolutePath(),
                                                      QStringLiteral("PEM (*.pem *.crt);;* (*)"));
    if (!file.isEmpty())
        m_caFile->setText(file);
}

} // namespace vostrand::shell::ui
