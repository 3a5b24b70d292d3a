/*
 * Drives the sensor panel over a real acquisition thread that talks Modbus RTU over local TCP to a
 * simulator host. The fixture builds a station with two two-channel devices and four sensors,
 * sensor 2 inactive; no instrument sits at the second device's address, so that device never
 * answers. Tests either hand the panel a doctored copy of the last snapshot through withValues and
 * showSnapshot, or act through the panel's model, widgets and actions and then wait until the
 * acquisition publishes a snapshot or config file that reflects the change. Message boxes are
 * answered by the ScriptedAsker, and text prompts by a lambda that hands out m_typed and records
 * each question in m_asked.
 */
#include "acquisition/acquisition_thread.h"
#include "acquisition/sensor_list_rows.h"
#include "acquisition/ui/sensor_list_model.h"
#include "acquisition/ui/sensor_panel.h"
#include "core/config_store.h"
#include "core/lang.h"
#include "core/station.h"
#include "scripted_asker.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableView>
#include <QThread>
#include <QToolButton>

namespace vostrand::acquisition::ui {
namespace {

using core::DeviceRecord;
using core::SensorRecord;

// Bus address of the one simulated instrument.
constexpr int kRegulator = 3;
// Address of a device in the station with no instrument behind it, so its requests get no reply.
constexpr int kSilent = 9;

// Pumps the event loop up to 20 ms per round so signals queued from the acquisition thread reach
// the panel, then sleeps 2 ms; it returns false once the deadline passes while the condition is
// still false.
template <typename Condition> bool waitFor(Condition condition, int milliseconds = 5000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

DeviceRecord deviceAt(int address, const QString& name, quint16 port)
{
    DeviceRecord device;
    device.Name = name;
    // Two uppercase hex digits padded with zero: 3 becomes "03", 9 becomes "09", 10 would be "0A".
    device.NetAdress = QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper();
    device.Canals = 2;
    device.Modbus = 1; // RTU frames in a plain TCP connection
    device.YesRJ45 = true;
    device.IP = QStringLiteral("127.0.0.1");
    // Both devices share the simulator host's single port; their bus addresses tell them apart.
    device.IPPort = QString::number(port);
    return device;
}

SensorRecord sensorOf(const DeviceRecord& device, int deviceIndex, int can, const QString& name)
{
    SensorRecord sensor;
    sensor.Name = name;
    sensor.Aktiv = true;
    sensor.Adr = device.NetAdress;
    // Ind is the device's position in the station's device list, Can the channel on that device.
    sensor.Can = static_cast<qint16>(can);
    sensor.Ind = static_cast<qint16>(deviceIndex);
    sensor.Dimension = QStringLiteral("°C");
    return sensor;
}

// A panel over a real acquisition thread whose station has two two-channel regulators on the
// simulator (one of them silent), with the answers to its dialogs scripted.
class SensorPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::InstrumentConfig regulator;
        regulator.address = kRegulator;
        regulator.model = QStringLiteral("ТРМ");
        // Two channels with one decimal place; the 350 setpoint returns later as the "350,0"
        // preset when row 0's setpoint is read.
        for (const double setpoint : {350.0, 20.0}) {
            sim::ChannelConfig channel;
            channel.decimals = 1;
            channel.setpoint = setpoint;
            regulator.channels.push_back(channel);
        }
        // The test treats a false return as success, as it does for the host's start below.
        ASSERT_FALSE(m_simulator.addInstrument(regulator));
        // A constant clock: every reading sees simulated time 0.0, which is also the time passed
        // to readRegister later.
        m_simulator.setClock([] { return 0.0; });
        sim::EndpointSpec rtu;
        rtu.mode = sim::FrameSplitter::Mode::Rtu;
        rtu.framingName = QStringLiteral("rtu");
        ASSERT_FALSE(m_host.start({rtu}));
        // The port is taken from the running host, so the devices are addressed only after start
        // succeeds.
        const quint16 port = m_host.endpoints().front().port;

        auto station = std::make_unique<core::Station>(QString());
        const DeviceRecord oven = deviceAt(kRegulator, QStringLiteral("ТРМ"), port);
        const DeviceRecord silent = deviceAt(kSilent, QStringLiteral("Молчун"), port);
        ASSERT_TRUE(station->devices().append(oven));
        ASSERT_TRUE(station->devices().append(silent));
        // Rows 0 and 1 belong to the regulator (index 0), rows 2 and 3 to the silent device (index
        // 1); names read "Датчик index.can".
        for (const auto& [device, index] : {std::pair{oven, 0}, std::pair{silent, 1}}) {
            for (int can = 0; can < 2; ++can)
                ASSERT_TRUE(station->sensors().append(sensorOf(
                    device, index, can, QStringLiteral("Датчик %1.%2").arg(index).arg(can))));
        }
        // Row 2 starts inactive, so the list shows it unchecked; row 3 on the same silent device
        // stays active.
        station->sensors().edit(2, [](SensorRecord& s) { s.Aktiv = false; });

        AcquisitionThread::Setup setup;
        setup.station = std::move(station);
        // The thread takes ownership of the station; from here on, tests see the station only
        // through published snapshots.
        m_acquisition = std::make_unique<AcquisitionThread>(std::move(setup));
        m_panel = std::make_unique<SensorPanel>(*m_acquisition, m_lang, m_asker);
        // Each published snapshot reaches the panel through this connection; tests may also call
        // showSnapshot directly with their own copy.
        QObject::connect(m_acquisition.get(), &AcquisitionThread::snapshotPublished, m_panel.get(),
                         &SensorPanel::showSnapshot);
        m_panel->setRegionalFormat(core::RegionalFormat::russian());
        m_panel->setConfigFile(configFile());
        SensorPrompts prompts;
        // Records the question, then returns the next scripted text; with the script empty it
        // returns nullopt, which the panel gets as a cancelled prompt.
        prompts.text = [this](QWidget*, const QString& caption, const QString& prompt,
                              const QString& preset) -> std::optional<QString> {
            m_asked.push_back({caption, prompt, preset});
            if (m_typed.empty())
                return std::nullopt;
            const QString typed = m_typed.front();
            m_typed.erase(m_typed.begin());
            return typed;
        };
        m_panel->setPrompts(prompts);
        // The panel fills its list only after the first published snapshot, so setup waits until
        // all four rows are shown.
        ASSERT_TRUE(waitFor([this] { return model().rowCount() == 4; }));
    }

    QString configFile() const
    {
        // The panel saves into this file inside the temporary folder, and tests reload it through
        // ConfigStore to check what was written.
        return QString::fromStdString((m_folder / "Vostrandnet.ini").string());
    }

    QTableView& list() { return *m_panel->findChild<QTableView*>(QStringLiteral("ListView1")); }
    SensorListModel& model() { return *static_cast<SensorListModel*>(list().model()); }
    QLineEdit& field(const char* name)
    {
        return *m_panel->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QString cell(int row, int column)
    {
        return model().data(model().index(row, column), Qt::DisplayRole).toString();
    }
    core::SensorRecord stationSensor(int row)
    {
        // Reflects a change only after the acquisition thread has applied and republished it,
        // which is why checks on it sit inside waitFor.
        return m_acquisition->lastSnapshot()->sensors.at(row);
    }
    void select(int row)
    {
        list().selectionModel()->setCurrentIndex(
            model().index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void click(int row, Qt::KeyboardModifiers modifiers, Qt::MouseButton button = Qt::LeftButton)
    {
        // On the address cell: the check box itself stays as it is.
        const QPoint at = list().visualRect(model().index(row, 1)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, list().viewport()->mapToGlobal(at), button,
                          button, modifiers);
        QApplication::sendEvent(list().viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, list().viewport()->mapToGlobal(at),
                            button, Qt::NoButton, modifiers);
        QApplication::sendEvent(list().viewport(), &release);
    }

    // The published snapshot with row texts made by the core's own rules for these values.
    SnapshotPtr withValues(const std::function<void(StationSnapshot&)>& change)
    {
        // Works on a copy, so the thread's own last snapshot is left untouched.
        auto snapshot = std::make_shared<StationSnapshot>(*m_acquisition->lastSnapshot());
        change(*snapshot);
        SensorListRows rows;
        SensorListOptions options;
        // Comma decimals and power reading match the texts the tests expect, such as " 102,1" and
        // the "?" in the power column.
        options.format.decimalSeparator = QLatin1Char(',');
        options.readPower = true;
        rows.refreshWithValues(snapshot->devices, snapshot->sensors, options);
        snapshot->rows = rows.rows();
        // Icons are set per sensor after the rows are built, so the zone shown follows each edited
        // record.
        for (int i = 0; i < snapshot->sensors.SensCount(); ++i)
            snapshot->rows[static_cast<std::size_t>(i)].icon =
                ToleranceZone::icon(snapshot->sensors.at(i));
        // One pass past the copied snapshot, so the copy counts as a newer pass than the one it
        // was made from.
        snapshot->passCounter += 1;
        return snapshot;
    }

    struct Asked
    {
        QString caption;
        QString prompt;
        QString preset;
    };

    // Declaration order fixes both build and teardown: the simulator exists before the host that
    // references it, and the panel is destroyed before the acquisition it holds.
    testing::TempFolder m_folder;
    testing::ScriptedAsker m_asker;
    core::Lang m_lang;
    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
    std::unique_ptr<AcquisitionThread> m_acquisition;
    std::unique_ptr<SensorPanel> m_panel;
    std::vector<Asked> m_asked;
    std::vector<QString> m_typed;
};

// Row 0: 102.1 is 2.1 above the setpoint of 100, outside the zone of 20 tenths (2.0), so it shows
// as above; row 1 uses the same numbers with a negative zone. Setting Err on device 1 puts the
// silent device's rows in error.
const auto setValues = [](StationSnapshot& s) {
    s.sensors.edit(0, [](SensorRecord& r) {
        r.T = 102.1f; // heater zone 2.0 around 100: overheat
        r.SP = 100.0f;
        r.Pw = 42.0f;
        r.Dopusk = 20;
    });
    s.sensors.edit(1, [](SensorRecord& r) {
        r.T = 102.1f; // cooler zone: too warm
        r.SP = 100.0f;
        r.Pw = -30.0f;
        r.Dopusk = -20;
    });
    s.devices.edit(1, [](DeviceRecord& d) { d.Err = 1; });
};

TEST_F(SensorPanelTest, listShowsTheValuesZonesAndDevicesInError)
{
    m_panel->showSnapshot(withValues(setValues));
    EXPECT_EQ(model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Датчики"));
    EXPECT_EQ(cell(0, SensorListModel::AddressColumn), QStringLiteral("3.1"));
    // A leading space and a comma separator, as the rows built in withValues produce them.
    EXPECT_EQ(cell(0, SensorListModel::SignalColumn), QStringLiteral(" 102,1"));
    EXPECT_EQ(cell(0, SensorListModel::SetpointColumn), QStringLiteral(" 100,0"));
    EXPECT_EQ(cell(0, SensorListModel::UnitColumn), QStringLiteral("°C"));
    EXPECT_EQ(model().shown(0).icon, ToleranceZone::kAbove);
    // Row 1 has the same temperature as row 0 but a negative Dopusk, and it shows as below rather
    // than above.
    EXPECT_EQ(model().shown(1).icon, ToleranceZone::kBelow);
    EXPECT_EQ(model().data(model().index(2, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Row 2 is inactive, so it shows no value; row 3 is active, but its device is in error, so it
    // shows "?".
    EXPECT_EQ(cell(2, SensorListModel::SignalColumn), QString()) << "inactive row";
    EXPECT_EQ(cell(3, SensorListModel::SignalColumn), QStringLiteral(" ?  ")) << "device in error";
    EXPECT_EQ(cell(3, SensorListModel::PowerColumn), QStringLiteral("?"));

    select(1);
    EXPECT_EQ(m_panel->selectedSensor(), 1);
    EXPECT_EQ(field("EditTemperature").text(), QStringLiteral(" 102,1"));
    EXPECT_EQ(field("EditUstavka").text(), QStringLiteral(" 100,0"));
    EXPECT_EQ(m_panel->findChild<QLabel*>(QStringLiteral("TntLabel6"))->text(),
              QStringLiteral(" Датчик 0.1 ,  °C"));
    const auto* gauge = m_panel->findChild<QProgressBar*>(QStringLiteral("Gauge1"));
    EXPECT_FALSE(gauge->isHidden());
    // Row 1's power of -30 is shown as 30 on the gauge.
    EXPECT_EQ(gauge->value(), 30);
    EXPECT_EQ(m_panel->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Pwc"));
    // The zone text comes from Dopusk in tenths: row 1's -20 shows as "± 2,0".
    EXPECT_EQ(m_panel->findChild<QAction*>(QStringLiteral("N5"))->text(),
              QStringLiteral("Показ зоны допуска SP ± 2,0"));
    select(3);
    EXPECT_TRUE(gauge->isHidden()) << "no power to show";
}

// A language chosen while the program runs re-texts the list's headers, menu and panel.
TEST_F(SensorPanelTest, languageSwitchReTextsTheMenuAndHeaders)
{
    // One language file is expected in the folder; index 1 is then that language, and index 0
    // gives the Russian texts back.
    ASSERT_EQ(m_lang.loadFolder(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang")), 1);
    ASSERT_TRUE(m_lang.setCurrentIndex(1));
    m_panel->retranslate(m_lang);
    EXPECT_EQ(model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Sensors"));
    // Any Cyrillic letter in an action text or tooltip means that text was not retranslated.
    const QRegularExpression russian(QStringLiteral("[А-Яа-яЁё]"));
    for (const QAction* action : m_panel->listActions())
        EXPECT_FALSE(action->text().contains(russian)) << action->text().toStdString();
    for (const QWidget* widget : m_panel->findChildren<QWidget*>())
        EXPECT_FALSE(widget->toolTip().contains(russian)) << widget->toolTip().toStdString();

    ASSERT_TRUE(m_lang.setCurrentIndex(0));
    m_panel->retranslate(m_lang);
    EXPECT_EQ(model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Датчики"));
}

TEST_F(SensorPanelTest, rowToolTipListsTheSensorsPropertiesWhenTheOptionIsOn)
{
    const QString tip = model().data(model().index(1, 0), Qt::ToolTipRole).toString();
    // Row 1's tooltip starts with the sensor name and its device, and the protocol line follows
    // from the device's Modbus = 1.
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Имя датчика - Датчик 0.1\nПрибор - ТРМ\n")))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Протокол - Modbus RTU")));
    // With the SensorHints setting off, the same row has no tooltip.
    m_panel->showSnapshot(withValues(
        [](StationSnapshot& s) { s.settings.set(core::SettingKey::SensorHints, false); }));
    EXPECT_TRUE(model().data(model().index(1, 0), Qt::ToolTipRole).toString().isEmpty());
}

TEST_F(SensorPanelTest, colourAndFontChoicesAreKeptInTheSettings)
{
    SensorPrompts prompts;
    prompts.colour = [](QWidget*, const QColor&) {
        return std::optional<QColor>(Qt::red);
    };
    prompts.font = [](QWidget*, const QFont&) {
        QFont font(QStringLiteral("DejaVu Sans"), 13);
        font.setBold(true);
        return std::optional<QFont>(font);
    };
    m_panel->setPrompts(prompts);
    QLineEdit& signal = field("EditTemperature");
    // A double click on the signal field opens the colour prompt, which answers red here.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&signal, &twice);
    m_panel->chooseListFont();
    const auto setting = [this](core::SettingKey key) {
        return m_acquisition->lastSnapshot()->settings.value(key);
    };
    ASSERT_TRUE(
        waitFor([&] { return setting(core::SettingKey::SensorListFontSize).toInt() == 13; }));
    // Red (255, 0, 0) in 0x00BBGGRR is 0x0000FF; the setpoint field's untouched 0x808000 means
    // blue 0x80, green 0x80 and no red.
    EXPECT_EQ(setting(core::SettingKey::SignalFieldColour).toInt(), 0x0000FF)
        << "kept as 0x00BBGGRR";
    EXPECT_EQ(setting(core::SettingKey::SetpointFieldColour).toInt(), 0x808000)
        << "the other field keeps teal";
    EXPECT_TRUE(setting(core::SettingKey::SensorListBold).toBool());
    // The list's font follows the saved setting only after the acquisition republishes it, so this
    // waits too.
    ASSERT_TRUE(waitFor([&] { return list().font().pointSize() == 13; }));
    EXPECT_EQ(signal.palette().color(QPalette::Text), QColor(Qt::red));
}

TEST_F(SensorPanelTest, aNewPassSignalsOnlyTheRowsThatChanged)
{
    m_panel->showSnapshot(withValues(setValues));
    int resets = 0;
    std::vector<std::pair<int, int>> changes;
    // Connected only after the first snapshot, so only the second pass's signals are counted.
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(&model(), &QAbstractItemModel::dataChanged,
                     [&changes](const QModelIndex& from, const QModelIndex& to) {
                         changes.emplace_back(from.row(), to.row());
                     });
    // Only sensor 1 changes: 99.5 is 0.5 from the setpoint, inside the 2.0 zone, so the model
    // should signal row 1 alone and not reset.
    m_panel->showSnapshot(withValues([](StationSnapshot& s) {
        setValues(s);
        s.sensors.edit(1, [](SensorRecord& r) { r.T = 99.5f; });
    }));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(cell(1, SensorListModel::SignalColumn), QStringLiteral(" 99,5"));
    EXPECT_EQ(model().shown(1).icon, ToleranceZone::kInside);
}

TEST_F(SensorPanelTest, renamingReplacesUnderscoresSavesAndIsRefusedWhilePolling)
{
    // setData accepts the name at once; the underscore is replaced and a notice is shown, while
    // the table and file catch up through the acquisition.
    ASSERT_TRUE(model().setData(model().index(0, 0), QStringLiteral("Печь_1"), Qt::EditRole));
    EXPECT_TRUE(m_asker.wasAsked(QStringLiteral("Символ \"_\" запрещен. Замненен на пробел")));
    ASSERT_TRUE(waitFor(
        [this] { return cell(0, SensorListModel::NameColumn) == QStringLiteral("Печь 1"); }));
    // Reloading from the config file shows the rename was saved, not just shown.
    core::Station reloaded{QString()};
    core::ConfigStore(configFile()).loadDevicesAndSensors(reloaded);
    ASSERT_EQ(reloaded.sensors().SensCount(), 4);
    EXPECT_EQ(reloaded.sensors().at(0).Name, QStringLiteral("Печь 1"));

    // While polling, rows are no longer editable and setData refuses a new name.
    m_panel->showSnapshot(withValues([](StationSnapshot& s) { s.state = PollingState::Polling; }));
    EXPECT_FALSE(model().flags(model().index(1, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model().setData(model().index(1, 0), QStringLiteral("Другой"), Qt::EditRole));
}

// A formula channel's name is its formula: one that cannot parse is refused where it fails.
TEST_F(SensorPanelTest, aFormulaThatDoesNotParseIsRefusedAsTyped)
{
    // With address FF, row 3's name is parsed as a formula when it is edited.
    m_panel->showSnapshot(withValues([](StationSnapshot& s) {
        s.sensors.edit(3, [](SensorRecord& r) { r.Adr = QStringLiteral("FF"); });
    }));
    const QString before = cell(3, SensorListModel::NameColumn);
    // An unbalanced bracket is refused with the parser's message; an unknown character is refused
    // with a message quoting the text, and the name stays as before.
    model().setData(model().index(3, 0), QStringLiteral("((t1.1"), Qt::EditRole);
    EXPECT_TRUE(m_asker.wasAsked(QStringLiteral("Непарная скобка 1")));
    model().setData(model().index(3, 0), QStringLiteral("t1.1 $ 2"), Qt::EditRole);
    EXPECT_TRUE(m_asker.wasAsked(QStringLiteral("t1.1 $ 2")));
    EXPECT_EQ(cell(3, SensorListModel::NameColumn), before);

    // A formula that parses is accepted and appears once the acquisition republishes it.
    model().setData(model().index(3, 0), QStringLiteral("(t1.1+t1.2)/2"), Qt::EditRole);
    EXPECT_TRUE(waitFor([this] {
        return cell(3, SensorListModel::NameColumn) == QStringLiteral("(t1.1+t1.2)/2");
    }));
}

TEST_F(SensorPanelTest, ctrlClickGivesTheRowsMarkToItsDeviceAndAltToEveryRow)
{
    // Device 3: row 0 checked, row 1 unchecked; device 9: row 2 unchecked, row 3 checked.
    model().setData(model().index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    // After this, device 3 has row 0 checked and row 1 unchecked, and device 9 has row 2 unchecked
    // and row 3 checked.
    ASSERT_TRUE(waitFor([this] { return !stationSensor(1).Aktiv; }));

    // Ctrl-clicking checked row 0 checks every row of device 3 only, so row 1 turns active and
    // device 9's rows keep their marks.
    click(0, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this] { return stationSensor(1).Aktiv; }));
    EXPECT_FALSE(stationSensor(2).Aktiv) << "another device";
    EXPECT_TRUE(stationSensor(3).Aktiv);

    // Alt-clicking unchecked row 2 unchecks every row, so nothing stays marked and no row shows a
    // value.
    click(2, Qt::AltModifier);
    ASSERT_TRUE(waitFor([this] { return !stationSensor(0).Aktiv && !stationSensor(3).Aktiv; }));
    EXPECT_EQ(m_panel->markedSensors(), QList<int>{});
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(cell(row, SensorListModel::SignalColumn), QString()) << row;
}

TEST_F(SensorPanelTest, headerAndMarkAllItemSetEveryRow)
{
    // The header click asks first; answering Yes marks all four rows, including row 2, which
    // started inactive.
    m_asker.answer(QMessageBox::Yes);
    list().horizontalHeader()->sectionClicked(0);
    EXPECT_TRUE(m_asker.wasAsked(QStringLiteral("Отметить/cнять отметку у всех датчиков")));
    ASSERT_TRUE(waitFor([this] { return m_panel->markedSensors().size() == 4; }));
    ASSERT_TRUE(waitFor([this] { return stationSensor(2).Aktiv; }));
    EXPECT_EQ(model().headerIcon(), 27);

    // A No answer leaves every mark as it was.
    m_asker.answer(QMessageBox::No);
    list().horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(model().headerIcon(), 27) << "No changes nothing";

    // The action's text follows its checked state, and unchecking it clears every mark in the
    // station.
    QAction* markAll = m_panel->findChild<QAction*>(QStringLiteral("N34"));
    markAll->setChecked(true);
    EXPECT_EQ(markAll->text(), QStringLiteral("Снять все отметки"));
    markAll->setChecked(false);
    EXPECT_EQ(markAll->text(), QStringLiteral("Пометить все"));
    ASSERT_TRUE(waitFor([this] { return m_panel->markedSensors().isEmpty(); }));
    ASSERT_TRUE(waitFor([this] { return !stationSensor(0).Aktiv; }));
}

TEST_F(SensorPanelTest, deleteKeyAsksToDeleteTheSelectedDevices)
{
    int deletes = 0;
    QObject::connect(m_panel.get(), &SensorPanel::deleteSelectedRequested,
                     [&deletes] { ++deletes; });
    // Delete on the list only emits the request signal; the panel deletes nothing itself.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&list(), &key);
    EXPECT_EQ(deletes, 1);
}

TEST_F(SensorPanelTest, popupCommandsNameTheSelectedSensor)
{
    std::vector<std::pair<SensorCommand, int>> commands;
    QObject::connect(
        m_panel.get(), &SensorPanel::sensorCommandRequested,
        [&commands](SensorCommand command, int sensor) { commands.emplace_back(command, sensor); });
    // The action carries the selected row, 3, as the sensor number of the Units command.
    select(3);
    m_panel->findChild<QAction*>(QStringLiteral("N9"))->trigger();
    EXPECT_EQ(commands, (std::vector<std::pair<SensorCommand, int>>{{SensorCommand::Units, 3}}));
}

TEST_F(SensorPanelTest, setpointIsReadThenWrittenToTheDeviceWithoutBlocking)
{
    select(0);
    // The typed value uses the comma the panel's Russian format expects.
    m_typed = {QStringLiteral("123,4")};
    // The panel reads the current setpoint from the device first, which gives the "350,0" preset,
    // then writes the typed value, and the test waits without blocking on the bus.
    m_panel->findChild<QToolButton*>(QStringLiteral("SpeedButton8"))->click();
    ASSERT_TRUE(waitFor([this] { return field("EditUstavka").text() == QStringLiteral("123,4"); }));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].caption, QStringLiteral(" Уставка 03.1 - Датчик 0.0"));
    EXPECT_EQ(m_asked[0].prompt, QStringLiteral("Введите новое значение"));
    EXPECT_EQ(m_asked[0].preset, QStringLiteral("350,0"));
    EXPECT_EQ(cell(0, SensorListModel::SetpointColumn), QStringLiteral("123,4"));
    quint16 raw = 0;
    m_simulator.withInstrument(kRegulator, [&raw](sim::InstrumentModel& instrument) {
        raw = instrument.readRegister(0x0173, 0.0).value_or(0);
    });
    // With one decimal place, 123.4 is held in the register as 1234.
    EXPECT_EQ(raw, 1234);
}

TEST_F(SensorPanelTest, silentDeviceOffersNoAnswerAndConfirmingItWritesNothing)
{
    // Row 2 sits on the silent device: the read fails, so the prompt's preset is the "не отвечает"
    // text instead of a value.
    select(2);
    m_typed = {QStringLiteral("не отвечает")};
    // Confirming that text unchanged is rejected with a bad-setpoint notice, and the field shows
    // "?".
    m_panel->changeSetpoint();
    ASSERT_TRUE(waitFor([this] { return m_asker.wasAsked(QStringLiteral("Плохая уставка")); }));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].preset, QStringLiteral("не отвечает"));
    EXPECT_EQ(field("EditUstavka").text(), QStringLiteral("?"));
}

TEST_F(SensorPanelTest, setpointChangeIsRefusedWhilePolling)
{
    // In the polling state the button only changes its tooltip and opens no prompt.
    m_panel->showSnapshot(withValues([](StationSnapshot& s) { s.state = PollingState::Polling; }));
    auto* button = m_panel->findChild<QToolButton*>(QStringLiteral("SpeedButton8"));
    button->click();
    EXPECT_EQ(button->toolTip(), QStringLiteral("Идет опрос нельзя править !"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(SensorPanelTest, toleranceZoneIsTakenFromTheDialogAndSaved)
{
    // Row 1 still has the station's zone of 0, hence the "0,0" preset.
    select(1);
    // "-2.5" is kept in tenths as Dopusk -25, and the action shows its magnitude, "± 2,5".
    m_typed = {QStringLiteral("-2.5")};
    m_panel->editToleranceZone();
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].caption, QStringLiteral("Показ зоны допуска SP ± |dT|"));
    EXPECT_EQ(m_asked[0].preset, QStringLiteral("0,0"));
    ASSERT_TRUE(waitFor([this] { return stationSensor(1).Dopusk == -25; }));
    ASSERT_TRUE(waitFor([this] {
        return m_panel->findChild<QAction*>(QStringLiteral("N5"))->text() ==
               QStringLiteral("Показ зоны допуска SP ± 2,5");
    }));
    core::Station reloaded{QString()};
    core::ConfigStore(configFile()).loadDevicesAndSensors(reloaded);
    EXPECT_EQ(reloaded.sensors().at(1).Dopusk, -25);

    // Text that does not parse as a number sets the zone to 0, which switches it off.
    m_typed = {QStringLiteral("abc")};
    m_panel->editToleranceZone();
    ASSERT_TRUE(waitFor([this] { return stationSensor(1).Dopusk == 0; }))
        << "an unreadable zone switches it off";
}

} // namespace
} // namespace vostrand::acquisition::ui
