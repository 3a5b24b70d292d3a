#include "acquisition/acquisition_thread.h"
#include "core/config_store.h"
#include "core/lang.h"
#include "core/station.h"
#include "scripted_asker.h"
#include "shell/storage_period.h"
#include "shell/ui/settings_window.h"
#include "shell/ui/storage_period_dialog.h"
#include "temp_folder.h"

#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace vostrand::shell::ui {
namespace {

using acquisition::AcquisitionThread;

bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void pressKey(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    // The view commits an edit on a queued call.
    QCoreApplication::processEvents();
}

class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto station = std::make_unique<core::Station>(QString::fromStdString(m_folder.path()));
        for (int i = 1; i <= 10; ++i) {
            core::DeviceRecord device;
            device.NetAdress = QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
            device.Canals = 1;
            EXPECT_TRUE(station->devices().append(device));
            core::SensorRecord sensor;
            sensor.Name = QStringLiteral("Датчик %1").arg(i);
            sensor.Adr = device.NetAdress;
            sensor.Can = 0;
            sensor.Aktiv = true;
            sensor.Period = i == 1 ? 95 : 0;
            EXPECT_TRUE(station->sensors().append(sensor));
        }
        AcquisitionThread::Setup setup;
        setup.station = std::move(station);
        m_acquisition = std::make_unique<AcquisitionThread>(std::move(setup));
        ASSERT_TRUE(waitFor([&] { return m_acquisition->lastSnapshot() != nullptr; }));
        m_window = std::make_unique<SettingsWindow>(*m_acquisition, m_lang, m_messages);
        m_window->showSettings();
    }

    void TearDown() override
    {
        m_window.reset();
        m_acquisition.reset();
    }

    template <typename T> T* control(const char* name) const
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Waits until the station holds `expected` for a setting.
    bool stationHas(core::SettingKey setting, const QVariant& expected)
    {
        return waitFor([&] {
            const acquisition::SnapshotPtr snapshot = m_acquisition->lastSnapshot();
            return snapshot && snapshot->settings.value(setting) == expected;
        });
    }

    testing::TempFolder m_folder;
    core::Lang m_lang;
    testing::ScriptedAsker m_messages;
    std::unique_ptr<AcquisitionThread> m_acquisition;
    std::unique_ptr<SettingsWindow> m_window;
};

TEST_F(SettingsWindowTest, spinRangesAndDefaultsComeFromTheDefinitions)
{
    struct Case
    {
        const char* control;
        const char* setting;
    };
    const Case cases[] = {
        {"SpinEdit4G", "SpinEdit4G.Value"}, {"SpinEdit3G", "SpinEdit3G.Value"},
        {"SpinEdit1", "SpinEdit1.Value"},   {"SpinEdit5G", "SpinEdit5G.Value"},
        {"SpinEdit1G", "SpinEdit1G.Value"}, {"SpinEdit2", "SpinEdit2.Value"},
        {"FracG", "FracG.Value"},           {"SpinEdit8G", "SpinEdit8G.Value"},
        {"SpinEdit3", "SpinEdit3.Value"},   {"SpinEdit7G", "SpinEdit7G.Value"},
    };
    for (const Case& c : cases) {
        const core::SettingDefinition* definition =
            core::Settings::find(QString::fromLatin1(c.setting));
        ASSERT_NE(definition, nullptr) << c.setting;
        const auto* spin = control<QSpinBox>(c.control);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), *definition->minimum) << c.control;
        EXPECT_EQ(spin->maximum(), *definition->maximum) << c.control;
        EXPECT_EQ(spin->value(), definition->defaultValue.toInt()) << c.control;
    }
    EXPECT_EQ(control<QSpinBox>("SpinEdit3G")->singleStep(), 100);
    EXPECT_TRUE(control<QCheckBox>("SpRead")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("PwRead")->isChecked());
    EXPECT_EQ(control<QLineEdit>("Edit5")->text(), QStringLiteral("5000"));
    EXPECT_EQ(m_window->objectName(), QStringLiteral("TF1"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Настройка:"));
}

TEST_F(SettingsWindowTest, editsReachTheStationAndTheLinkTiming)
{
    control<QSpinBox>("SpinEdit4G")->setValue(10);
    control<QCheckBox>("PwRead")->setChecked(true);
    control<QLineEdit>("Edit8")->setText(QStringLiteral("K"));
    control<QSpinBox>("SpinEdit3G")->setValue(1200);
    EXPECT_TRUE(stationHas(core::SettingKey::PollingPeriod, 10));
    EXPECT_TRUE(stationHas(core::SettingKey::ReadPower, true));
    EXPECT_TRUE(stationHas(core::SettingKey::LeftAxisTitle, QStringLiteral("K")));
    EXPECT_TRUE(stationHas(core::SettingKey::ReplyTimeout, 1200));

    std::atomic<qint64> timeout{0};
    m_acquisition->post(
        [&](core::Station&, comm::Bus& bus) { timeout = bus.timing().replyTimeout.count(); });
    EXPECT_TRUE(waitFor([&] { return timeout == 1200; }));

    // Unchecking item 5 of the options list leaves it checked.
    auto* options = control<QListWidget>("Nastroika");
    options->item(5)->setCheckState(Qt::Unchecked);
    options->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(options->item(5)->checkState(), Qt::Checked);
    EXPECT_TRUE(stationHas(core::SettingKey::AutoRun, true));
    EXPECT_TRUE(stationHas(core::SettingKey::RememberFileViews, true));
}

TEST_F(SettingsWindowTest, pollingPeriodAdviceAndRecordsPerDay)
{
    // Ten polled devices, 300 ms each, setpoints read: about 6 s per pass.
    auto* period = control<QSpinBox>("SpinEdit4G");
    period->setValue(3);
    EXPECT_EQ(period->property("adviceLevel").toInt(), 2);
    EXPECT_EQ(period->toolTip(), m_lang.text(u"Atten2"));
    EXPECT_EQ(control<QLabel>("TntLabel10")->text(), QStringLiteral("Записей в сутки 28800"));
    period->setValue(10);
    EXPECT_EQ(period->property("adviceLevel").toInt(), 1);
    period->setValue(20);
    EXPECT_EQ(period->property("adviceLevel").toInt(), 0);
    EXPECT_TRUE(period->toolTip().isEmpty());
}

TEST_F(SettingsWindowTest, storageStatesFollowTheFileKindAndTheDatabaseSwitch)
{
    auto* kind = control<QComboBox>("ComboBox4");
    kind->setCurrentIndex(2); // "месячные файлы "
    EXPECT_TRUE(control<QWidget>("DateTimePicker1")->isHidden());
    kind->setCurrentIndex(0);
    EXPECT_FALSE(control<QWidget>("DateTimePicker1")->isHidden());

    auto* database = control<QCheckBox>("CheckBox12");
    // The box says what the database is: an SQLite file or a PostgreSQL server.
    const auto* box = qobject_cast<const QGroupBox*>(database->parentWidget());
    ASSERT_TRUE(box);
    for (const QString& said : {box->title(), database->toolTip()}) {
        EXPECT_TRUE(said.contains(QStringLiteral("SQLite"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("mdb")) || said.contains(QStringLiteral("JET")))
            << said.toStdString();
    }
    std::vector<DatabaseCommand> commands;
    bool creates = false;
    QObject::connect(m_window.get(), &SettingsWindow::databaseCommandRequested,
                     [&](DatabaseCommand command) {
                         commands.push_back(command);
                         if (creates)
                             m_window->setDatabaseFile(QStringLiteral("/base/Plant.db"));
                     });
    // Nothing made: storage cannot be on without a database.
    m_messages.answer(QMessageBox::No); // create a new database
    database->click();
    EXPECT_TRUE(m_messages.wasAsked(m_lang.text(u"Warning")));
    ASSERT_EQ(commands.size(), 1U);
    EXPECT_EQ(commands.front(), DatabaseCommand::Create);
    EXPECT_FALSE(database->isChecked());
    EXPECT_TRUE(control<QWidget>("Edit3")->isHidden());

    creates = true;
    m_messages.answer(QMessageBox::No);
    database->click();
    ASSERT_EQ(commands.size(), 2U);
    EXPECT_TRUE(database->isChecked());
    EXPECT_EQ(control<QLineEdit>("Edit3")->text(), QStringLiteral("/base/Plant.db"));
    EXPECT_FALSE(control<QWidget>("Edit3")->isHidden());
    EXPECT_FALSE(control<QWidget>("TntSpeedButton2")->isEnabled());
    control<QCheckBox>("TntCheckBox2")->setChecked(true);
    EXPECT_TRUE(control<QWidget>("TntSpeedButton2")->isEnabled());
    EXPECT_TRUE(stationHas(core::SettingKey::DatabaseOn, true));
}

// Storage switched on while no sensor is marked for it would store nothing: the window says so
// where it was switched on and marks every sensor when asked to.
TEST_F(SettingsWindowTest, storageOnWithNoSensorMarkedSaysSoAndOffersToMarkAll)
{
    m_window->setDatabaseFile(QStringLiteral("/base/Plant.db"));
    control<QCheckBox>("TntCheckBox2")->setChecked(true);
    m_messages.answer(QMessageBox::Yes);
    control<QCheckBox>("CheckBox12")->click();
    EXPECT_TRUE(m_messages.wasAsked(m_lang.text(u"MarkAllStored")));
    EXPECT_TRUE(waitFor([&] {
        const acquisition::SnapshotPtr snapshot = m_acquisition->lastSnapshot();
        return snapshot && !noSensorMarkedForStorage(snapshot->sensors);
    }));
    EXPECT_TRUE(m_acquisition->lastSnapshot()->sensors.at(9).AktivBase);
}

TEST_F(SettingsWindowTest, aPasswordTypedIntoAServerUrlGoesToThePasswordFile)
{
    const QString passwords = QString::fromStdString((m_folder / "pgpass").string());
    qputenv("PGPASSFILE", passwords.toLocal8Bit());
    auto* field = control<QLineEdit>("Edit3");
    field->setText(QStringLiteral("postgresql://op:se%3Acret@db.plant/store"));
    emit field->editingFinished();
    qunsetenv("PGPASSFILE");
    EXPECT_EQ(field->text(), QStringLiteral("postgresql://op@db.plant/store"));
    EXPECT_TRUE(stationHas(core::SettingKey::DatabaseFile,
                           QStringLiteral("postgresql://op@db.plant/store")));
    QFile kept(passwords);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("db.plant:5432:store:op:se\\:cret\n"));
}

TEST_F(SettingsWindowTest, aBrokerPasswordGoesToThePasswordFileNeverToTheSettings)
{
    const QString passwords = QString::fromStdString((m_folder / "mqtt-passwords").string());
    m_window->setPublishingPasswordFile(passwords);
    auto* url = control<QLineEdit>("MqttUrl");
    EXPECT_FALSE(url->isEnabled());
    control<QCheckBox>("MqttOn")->setChecked(true);
    EXPECT_TRUE(url->isEnabled());
    url->setText(QStringLiteral("mqtts://station:s3cret@broker.plant"));
    emit url->editingFinished();
    EXPECT_EQ(url->text(), QStringLiteral("mqtts://station@broker.plant:8883"));
    EXPECT_TRUE(stationHas(core::SettingKey::PublishUrl,
                           QStringLiteral("mqtts://station@broker.plant:8883")));
    control<QLineEdit>("MqttUser")->setText(QStringLiteral("op"));
    auto* password = control<QLineEdit>("MqttPassword");
    password->setText(QStringLiteral("an:other"));
    emit password->editingFinished();
    EXPECT_TRUE(password->text().isEmpty());
    QFile kept(passwords);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(),
              QByteArray("broker.plant:8883:station:s3cret\nbroker.plant:8883:op:an\\:other\n"));
}

TEST_F(SettingsWindowTest, lockAndItsPassword)
{
    auto* protect = control<QCheckBox>("TntCheckBox1");
    protect->setChecked(true);
    auto* setButton = control<QPushButton>("TntButton1");
    EXPECT_FALSE(setButton->isHidden());

    m_messages.passwords = {QStringLiteral("Secret42"), QStringLiteral("Secret42")};
    setButton->click();
    EXPECT_TRUE(m_messages.wasAsked(QStringLiteral("Пароль Ok !")));
    EXPECT_FALSE(protect->isEnabled());
    EXPECT_TRUE(stationHas(core::SettingKey::PasswordLockSwitchable, false));

    // A wrong password changes nothing.
    m_messages.passwords = {QStringLiteral("secret42")};
    EXPECT_FALSE(m_window->toggleLock(nullptr));
    EXPECT_TRUE(m_messages.wasAsked(QStringLiteral("Неверный пароль")));
    EXPECT_FALSE(m_window->isLocked());
    // Cancel does nothing either.
    EXPECT_FALSE(m_window->toggleLock(nullptr));

    std::vector<bool> locks;
    QObject::connect(m_window.get(), &SettingsWindow::lockChanged,
                     [&](bool locked) { locks.push_back(locked); });
    m_messages.passwords = {QStringLiteral("Secret42")};
    ASSERT_TRUE(m_window->toggleLock(nullptr));
    EXPECT_EQ(m_messages.passwordsAsked.back(), QStringLiteral("Закрепить настройки|Пароль"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Настройки закреплены"));
    auto* pages = control<QTabWidget>("PageControl1");
    EXPECT_FALSE(pages->widget(0)->isEnabled());
    EXPECT_TRUE(pages->widget(1)->isEnabled());
    EXPECT_FALSE(pages->widget(2)->isEnabled());
    EXPECT_FALSE(pages->widget(3)->isEnabled());
    EXPECT_FALSE(control<QGroupBox>("TntRadioGroup2")->isEnabled());
    EXPECT_TRUE(stationHas(core::SettingKey::SettingsLocked, true));

    // Unlocking asks again.
    m_messages.passwords = {QStringLiteral("Secret42")};
    ASSERT_TRUE(m_window->toggleLock(nullptr));
    EXPECT_EQ(m_messages.passwordsAsked.back(), QStringLiteral("Разрешить настройки|Пароль"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Настройки:"));
    EXPECT_TRUE(pages->widget(0)->isEnabled());
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));

    // Changing it needs the old one.
    m_messages.passwords = {QStringLiteral("nope")};
    setButton->click();
    EXPECT_TRUE(setButton->isEnabled());
    EXPECT_TRUE(core::Settings::passwordMatches(m_window->settings().storedPassword(),
                                                QStringLiteral("Secret42")));

    // What is saved holds only the salted hash.
    const QString ini = QString::fromStdString((m_folder / "Vostrandnet.ini").string());
    std::atomic<bool> saved{false};
    EXPECT_TRUE(stationHas(core::SettingKey::SettingsLocked, false));
    m_acquisition->post([&](core::Station& station, comm::Bus&) {
        saved = core::ConfigStore(ini).saveSettings(station).ok;
    });
    ASSERT_TRUE(waitFor([&] { return saved.load(); }));
    const std::string bytes = testing::readFileBytes(m_folder / "Vostrandnet.ini");
    EXPECT_EQ(bytes.find("Secret42"), std::string::npos);
    EXPECT_NE(bytes.find("sha256$"), std::string::npos);
}

TEST_F(SettingsWindowTest, serverSwitchRequestLogAndServerSource)
{
    struct Switch
    {
        bool on;
        QString address;
        quint16 port;
    };
    std::vector<Switch> switches;
    QObject::connect(m_window.get(), &SettingsWindow::serverSwitchRequested,
                     [&](bool on, const QString& address, quint16 port) {
                         switches.push_back({on, address, port});
                     });
    std::vector<core::DataSource> sources;
    QObject::connect(m_window.get(), &SettingsWindow::dataSourceChosen,
                     [&](core::DataSource source) { sources.push_back(source); });

    auto* addresses = control<QComboBox>("ComboBox1");
    ASSERT_GT(addresses->count(), 0);
    auto* server = control<QCheckBox>("CheckBox33");
    EXPECT_FALSE(control<QWidget>("Edit4")->isEnabled());
    server->setChecked(true);
    ASSERT_EQ(switches.size(), 1U);
    EXPECT_TRUE(switches[0].on);
    EXPECT_EQ(switches[0].address, addresses->itemText(0));
    EXPECT_EQ(switches[0].port, 5000);
    EXPECT_EQ(server->text(), QStringLiteral("включен "));
    EXPECT_TRUE(control<QWidget>("Edit4")->isEnabled());
    EXPECT_TRUE(stationHas(core::SettingKey::ServerOn, true));

    control<QCheckBox>("CheckBox34")->setChecked(true);
    auto* memo = control<QPlainTextEdit>("Memo1");
    m_window->appendRequestLog(
        {QStringLiteral("Remote Host: a (10.0.0.2)"), QStringLiteral("allmodbus")});
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Remote Host: a (10.0.0.2)\nallmodbus"));

    control<QRadioButton>("TntRadioGroup2Server")->click();
    EXPECT_EQ(sources, std::vector<core::DataSource>{core::DataSource::Server});
    EXPECT_FALSE(server->isChecked());
    ASSERT_EQ(switches.size(), 2U);
    EXPECT_FALSE(switches[1].on);
    EXPECT_FALSE(control<QWidget>("SpinEdit3G")->isEnabled());
    EXPECT_FALSE(control<QWidget>("SpinEdit1")->isEnabled());
    EXPECT_TRUE(stationHas(core::SettingKey::DataSource, 1));
    EXPECT_TRUE(stationHas(core::SettingKey::ServerOn, false));

    control<QRadioButton>("TntRadioGroup2Devices")->click();
    EXPECT_TRUE(control<QWidget>("SpinEdit3G")->isEnabled());
}

TEST_F(SettingsWindowTest, restoredServerSwitchAndLockAreAnnouncedOnceConnected)
{
    m_acquisition->post([](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::ServerOn, true);
        station.settings().set(core::SettingKey::ServerAddress, QStringLiteral("127.0.0.1"));
        station.settings().set(core::SettingKey::ServerPort, QStringLiteral("5050"));
        station.settings().set(core::SettingKey::SettingsLocked, true);
        station.settings().set(core::SettingKey::PasswordLockOn, true);
        station.settings().set(core::SettingKey::Password,
                               core::Settings::hashPassword(QStringLiteral("pw")));
    });
    ASSERT_TRUE(stationHas(core::SettingKey::SettingsLocked, true));
    SettingsWindow restored(*m_acquisition, m_lang, m_messages);
    // The lock item used before the window has read the station still needs the password.
    m_messages.passwords = {QStringLiteral("wrong")};
    EXPECT_FALSE(restored.toggleLock(nullptr));
    EXPECT_TRUE(restored.isLocked());
    QString listening;
    std::vector<bool> locks;
    QObject::connect(&restored, &SettingsWindow::serverSwitchRequested,
                     [&](bool on, const QString& address, quint16 port) {
                         if (on)
                             listening = address + QLatin1Char(':') + QString::number(port);
                     });
    QObject::connect(&restored, &SettingsWindow::lockChanged,
                     [&](bool locked) { locks.push_back(locked); });
    EXPECT_TRUE(waitFor([&] { return !locks.empty(); }));
    EXPECT_EQ(listening, QStringLiteral("127.0.0.1:5050"));
    EXPECT_EQ(locks, std::vector<bool>{true});
    EXPECT_EQ(restored.windowTitle(), QStringLiteral("Настройки закреплены"));
}

TEST_F(SettingsWindowTest, serverRefusesAPortThatIsNoPort)
{
    int requests = 0;
    QObject::connect(m_window.get(), &SettingsWindow::serverSwitchRequested,
                     [&](bool, const QString&, quint16) { ++requests; });
    control<QLineEdit>("Edit5")->setText(QStringLiteral("70000"));
    auto* server = control<QCheckBox>("CheckBox33");
    server->setChecked(true);
    EXPECT_FALSE(server->isChecked());
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(m_messages.wasAsked(QStringLiteral("70000")));
}

TEST_F(SettingsWindowTest, storagePeriodDialogRoundsAndStores)
{
    control<QSpinBox>("SpinEdit4G")->setValue(10);
    ASSERT_TRUE(stationHas(core::SettingKey::PollingPeriod, 10));

    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<StoragePeriodDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("TOKRightDlg5"));
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("ListView1"));
        ASSERT_NE(table, nullptr);
        // Stored 95 shows as it is; the others (0) show one polling period.
        EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("95"));
        EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("10"));
        EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Датчик 2  2.1"));

        // Typed 95 becomes 90; letters are ignored; "+" adds a period.
        table->setCurrentCell(1, 0);
        table->editItem(table->item(1, 0));
        auto* editor = table->findChild<QLineEdit*>(QStringLiteral("PeriodEditor"));
        ASSERT_NE(editor, nullptr);
        editor->clear();
        typeText(editor, QStringLiteral("9x5"));
        EXPECT_EQ(editor->text(), QStringLiteral("95"));
        pressKey(editor, Qt::Key_Return);
        EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("90"));
        pressKey(table, Qt::Key_Plus, QStringLiteral("+"));
        EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("100"));
        table->editItem(table->item(1, 0));
        editor = table->findChild<QLineEdit*>(QStringLiteral("PeriodEditor"));
        ASSERT_NE(editor, nullptr);
        editor->clear();
        typeText(editor, QStringLiteral("5"));
        pressKey(editor, Qt::Key_Return);
        EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("10"));
        dialog->stepCurrent(-1);
        EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("10"));
        table->item(1, 0)->setCheckState(Qt::Checked);
        checked = true;
        dialog->accept();
    });
    EXPECT_TRUE(StoragePeriodDialog::run(m_window.get(), *m_acquisition, m_lang));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(waitFor([&] {
        const acquisition::SnapshotPtr snapshot = m_acquisition->lastSnapshot();
        return snapshot && snapshot->sensors.at(1).AktivBase &&
               snapshot->sensors.at(1).Period == 10 && snapshot->sensors.at(0).Period == 95;
    }));

    // Cancel stores nothing.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<StoragePeriodDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QTableWidget*>()->item(2, 0)->setCheckState(Qt::Checked);
        dialog->reject();
    });
    EXPECT_FALSE(StoragePeriodDialog::run(m_window.get(), *m_acquisition, m_lang));
    EXPECT_FALSE(m_acquisition->lastSnapshot()->sensors.at(2).AktivBase);
}

// While polling runs the current file's folder, write period and rollover stay as they are.
TEST_F(SettingsWindowTest, fileSettingsAreLockedWhilePollingRuns)
{
    const char* locked[] = {"DirEdit1", "SpinEdit5G", "ComboBox4", "DateTimePicker1"};
    auto polling = std::make_shared<acquisition::StationSnapshot>(*m_acquisition->lastSnapshot());
    polling->state = acquisition::PollingState::Polling;
    m_window->showSnapshot(polling);
    for (const char* name : locked)
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(control<QWidget>("CheckBox31")->isEnabled()) << "writing can still be switched";

    auto stopped = std::make_shared<acquisition::StationSnapshot>(*polling);
    stopped->state = acquisition::PollingState::Stopped;
    m_window->showSnapshot(stopped);
    for (const char* name : locked)
        EXPECT_TRUE(control<QWidget>(name)->isEnabled()) << name;
}

// Every text the window shows follows the language: in English no Russian is left.
TEST_F(SettingsWindowTest, showsNoRussianInEnglish)
{
    core::Lang english;
    ASSERT_EQ(english.loadFolder(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang")), 1);
    ASSERT_TRUE(english.setCurrentIndex(1));
    SettingsWindow window(*m_acquisition, english, m_messages);
    window.showSettings();
    QStringList shown{window.windowTitle()};
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        shown << widget->toolTip();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            shown << button->text();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            shown << label->text();
        if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            shown << group->title();
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
        if (const auto* list = qobject_cast<const QListWidget*>(widget))
            for (int i = 0; i < list->count(); ++i)
                shown << list->item(i)->text();
        if (const auto* tabs = qobject_cast<const QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                shown << tabs->tabText(i);
    }
    const QRegularExpression russian(QStringLiteral("[А-Яа-яЁё]"));
    for (const QString& text : std::as_const(shown))
        EXPECT_FALSE(text.contains(russian)) << text.toStdString();
}

} // namespace
} // namespace vostrand::shell::ui
