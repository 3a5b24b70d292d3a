/*
 * Runs the dialogs that edit the device and sensor tables against a station holding two devices of
 * two channels each: device deletion, units, scale, service zone and sensor properties. Each
 * dialog is opened through its static run, which blocks in exec. The answer is therefore queued
 * beforehand with whenShown and acts on the window once the nested event loop shows it. The tests
 * then read the acquisition thread's snapshot, the record-count status it emits and the
 * configuration file as the next start loads it. Cancelled or impossible edits must leave the
 * tables as they were, with no file written.
 */
#include "device_dialog_fixture.h"
#include "devices/ui/choice_dialog.h"
#include "devices/ui/delete_devices_dialog.h"
#include "devices/ui/scale_dialog.h"
#include "devices/ui/sensor_properties_dialog.h"
#include "devices/ui/service_zone_dialog.h"
#include "devices/ui/units_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QTimer>
#include <QTreeWidget>

namespace vostrand::devices::ui {
namespace {

using testing::DeviceDialogFixture;

// Only the name, address and channel count vary; port and baud rate are fixed for every device.
core::DeviceRecord device(const char* name, const char* netAdress, qint16 canals)
{
    core::DeviceRecord record;
    record.Name = QString::fromUtf8(name);
    record.NetAdress = QString::fromLatin1(netAdress);
    record.Canals = canals;
    record.Port = QStringLiteral("/dev/ttyUSB0");
    record.BaudRate = QStringLiteral("9600");
    return record;
}

// Two devices of two channels each, with names and units the user gave them.
void twoDevices(core::Station& station)
{
    EXPECT_TRUE(station.devices().append(device("TM", "05", 2)));
    EXPECT_TRUE(station.devices().append(device("ТРМ", "07", 2)));
    // Sensors are appended device by device, so sensor rows 0 and 1 belong to the first device and
    // rows 2 and 3 to the second.
    for (int d = 0; d < 2; ++d) {
        for (qint16 c = 0; c < 2; ++c) {
            core::SensorRecord sensor;
            // Names carry the device index and the channel. For example, "Зона 1.0" is the first
            // channel of the second device, and Ind 1 ties it to that device's row.
            sensor.Name = QStringLiteral("Зона %1.%2").arg(d).arg(c);
            sensor.Adr = station.devices().at(d).NetAdress;
            sensor.Can = c;
            sensor.Ind = static_cast<qint16>(d);
            sensor.Aktiv = true;
            sensor.Dimension = QStringLiteral("бар");
            // A scale of 0.01 shows in the scale choice as "0,01" under the Russian regional
            // format.
            sensor.Mas = 0.01f;
            EXPECT_TRUE(station.sensors().append(sensor));
        }
    }
}

// Runs `answer` on the modal window that the next exec() opens.
template <typename Window, typename Answer> void whenShown(Answer answer)
{
    // A zero-delay single shot fires once control reaches an event loop. That loop is the nested
    // one of the modal exec started right after this call, so the active modal widget is the
    // dialog.
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* window = qobject_cast<Window*>(modal);
        // A window of the wrong kind is recorded as a failure and closed, so its exec returns
        // instead of the test waiting forever.
        if (!window) {
            ADD_FAILURE() << "not the expected window";
            if (modal)
                modal->close();
            return;
        }
        answer(*window);
    });
}

class TableDialogsTest : public DeviceDialogFixture
{
protected:
    void SetUp() override
    {
        DeviceDialogFixture::SetUp();
        // The tables are filled before the acquisition thread takes the station over.
        startStation(twoDevices);
    }
    void TearDown() override { m_acquisition.reset(); }
};

TEST_F(TableDialogsTest, deletingTheFocusedDeviceKeepsTheOthersSettingsAndSaves)
{
    QStringList panel1;
    // Collects each record-count status text the thread emits, so the one sent after the deletion
    // can be checked.
    QObject::connect(&acquisition(), &acquisition::AcquisitionThread::statusChanged,
                     [&panel1](core::StatusKind kind, const QString& text) {
                         if (kind == core::StatusKind::RecordCount)
                             panel1 << text;
                     });
    whenShown<DeleteDevicesDialog>([](DeleteDevicesDialog& dialog) {
        QTreeWidget* list = dialog.list();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("5 - 2"));
        // Row 1 passed to run below is sensor row 1, the second channel of the first device. That
        // device, address 05, is therefore the one pre-checked.
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked) << "the focused row's";
        EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
        dialog.accept();
    });
    // Accepting with the first device checked deletes it together with its two sensors.
    EXPECT_TRUE(DeleteDevicesDialog::run(nullptr, acquisition(), m_lang, 1, context()));

    ASSERT_TRUE(waitFor([this] { return snapshot()->devices.Devcount() == 1; }));
    const auto tables = snapshot();
    EXPECT_EQ(tables->devices.at(0).NetAdress, QStringLiteral("07"));
    ASSERT_EQ(tables->sensors.SensCount(), 2);
    EXPECT_EQ(tables->sensors.at(0).Name, QStringLiteral("Зона 1.0"));
    EXPECT_EQ(tables->sensors.at(1).Dimension, QStringLiteral("бар"));
    // The remaining sensors' Ind drops from 1 to 0 so they still point at their device, now the
    // first. Their names and units are kept.
    EXPECT_EQ(tables->sensors.at(1).Ind, 0);

    ASSERT_TRUE(waitFor([&] { return !panel1.isEmpty(); }));
    EXPECT_EQ(panel1.last(), QStringLiteral(" Датчиков 2"));
    const auto saved = savedStation();
    EXPECT_EQ(saved->devices().Devcount(), 1);
    EXPECT_EQ(saved->sensors().at(0).Name, QStringLiteral("Зона 1.0"));
}

// A rejected dialog and an accepted one with nothing checked both return false. The device count
// stays at two and no configuration file is ever written.
TEST_F(TableDialogsTest, cancelledOrEmptyDeletionChangesNothing)
{
    whenShown<DeleteDevicesDialog>([](DeleteDevicesDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(DeleteDevicesDialog::run(nullptr, acquisition(), m_lang, 0, context()));
    whenShown<DeleteDevicesDialog>([](DeleteDevicesDialog& dialog) {
        dialog.list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dialog.accept();
    });
    EXPECT_FALSE(DeleteDevicesDialog::run(nullptr, acquisition(), m_lang, 0, context()));
    EXPECT_EQ(snapshot()->devices.Devcount(), 2);
    EXPECT_FALSE(QFile::exists(configFile()));
}

// All three edits target sensor row 3, the second channel of the second device.
TEST_F(TableDialogsTest, unitsScaleAndServiceZoneReachTheStationAndAreSaved)
{
    whenShown<QInputDialog>([](QInputDialog& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Единицы"));
        EXPECT_EQ(box.labelText(), QStringLiteral("Введите новые единицы"));
        EXPECT_EQ(box.textValue(), QStringLiteral("бар"));
        // The unit is typed with a slash and is stored as "°C мин", the slash turned into a space.
        box.setTextValue(QStringLiteral("°C/мин"));
        box.accept();
    });
    EXPECT_TRUE(UnitsDialog::run(nullptr, acquisition(), m_lang, 3, context()));

    whenShown<ChoiceDialog>([](ChoiceDialog& choice) {
        EXPECT_EQ(choice.windowTitle(), QStringLiteral("Выберите"));
        EXPECT_EQ(choice.choiceList()->currentText(), QStringLiteral("0,01")) << "Mas 0.01";
        // Index 6 of the scale choice gives the scale 1000 checked below.
        choice.choiceList()->setCurrentIndex(6);
        choice.accept();
    });
    EXPECT_TRUE(ScaleDialog::run(nullptr, acquisition(), m_lang, 3, context()));

    whenShown<ChoiceDialog>([](ChoiceDialog& choice) {
        // This sensor's service zone starts at 32000. Index 1 gives 32760, which reaches both the
        // sensor's Sluj and the device's Zon.
        EXPECT_EQ(choice.choiceList()->currentText(), QStringLiteral("32000"));
        choice.choiceList()->setCurrentIndex(1);
        choice.accept();
    });
    EXPECT_TRUE(ServiceZoneDialog::run(nullptr, acquisition(), m_lang, 3, context()));

    // Waits for the last of the three edits to reach the snapshot before reading the sensor.
    ASSERT_TRUE(waitFor([this] { return snapshot()->devices.at(1).Zon == 32760; }));
    const core::SensorRecord changed = snapshot()->sensors.at(3);
    EXPECT_EQ(changed.Dimension, QStringLiteral("°C мин"));
    EXPECT_FLOAT_EQ(changed.Mas, 1000.0f);
    EXPECT_EQ(changed.Sluj, 32760);
    // Sensor row 2 is the same device's other channel; its own Sluj stays at 32000.
    EXPECT_EQ(snapshot()->sensors.at(2).Sluj, 32000) << "the device's other channel keeps its own";

    // The saved file is polled on its own, since it may lag the snapshot.
    ASSERT_TRUE(waitFor([this] { return savedStation()->devices().at(1).Zon == 32760; }));
    const auto saved = savedStation();
    EXPECT_EQ(saved->sensors().at(3).Dimension, QStringLiteral("°C мин"));
    EXPECT_FLOAT_EQ(saved->sensors().at(3).Mas, 1000.0f);
}

// Rows −1 and 99 lie outside the four sensors. No answer is queued for them, so run must return
// false without opening a window.
TEST_F(TableDialogsTest, cancelAndMissingRowChangeNothing)
{
    whenShown<QInputDialog>([](QInputDialog& box) { box.reject(); });
    EXPECT_FALSE(UnitsDialog::run(nullptr, acquisition(), m_lang, 0, context()));
    whenShown<ChoiceDialog>([](ChoiceDialog& choice) { choice.reject(); });
    EXPECT_FALSE(ScaleDialog::run(nullptr, acquisition(), m_lang, 0, context()));
    // No row: nothing opens.
    EXPECT_FALSE(ServiceZoneDialog::run(nullptr, acquisition(), m_lang, -1, context()));
    EXPECT_FALSE(UnitsDialog::run(nullptr, acquisition(), m_lang, 99, context()));
    EXPECT_EQ(snapshot()->sensors.at(0).Dimension, QStringLiteral("бар"));
    EXPECT_FALSE(QFile::exists(configFile()));
}

TEST_F(TableDialogsTest, propertiesShowTheSummary)
{
    // The properties window only shows text through the asker and returns false. The summary
    // separates lines with \r and aligns with tabs, and sensor row 2 is "Зона 1.0" on device
    // "ТРМ".
    EXPECT_FALSE(SensorPropertiesDialog::run(nullptr, acquisition(), m_lang, 2, context()));
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_TRUE(m_asker.asked[0].text.startsWith(
        QStringLiteral("Свойства датчика\r\rИмя датчика\t\tЗона 1.0\rПрибор\t\t\tТРМ\r")));
}

} // namespace
} // namespace vostrand::devices::ui
