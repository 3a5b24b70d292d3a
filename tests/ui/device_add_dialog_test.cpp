/*
 * Exercises the add-device dialog against a simulator that serves two instruments over Modbus TCP
 * and a pty, plus one address nobody answers. Each test sets the link, protocol and address fields
 * by object name, presses OK and waits for the dialog to return to Editing. It then checks the
 * messages put through m_asker, the dialog's result and the device and sensor tables in the
 * station snapshot. The last test uses the bare fixture to fill the device table to its limit, so
 * the dialog refuses before it is built.
 */
#include "core/text_codec.h"
#include "core/units.h"
#include "device_dialog_fixture.h"
#include "devices/device_parameter_file.h"
#include "devices/ui/add_device_dialog.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vostrand::devices::ui {
namespace {

using testing::DeviceDialogFixture;
using State = AddDeviceDialog::State;

// Addresses of the two simulated instruments, and one that is never added, so requests to it go
// unanswered.
constexpr int kDescribed = 5; // descriptors, valid configuration word
constexpr int kPlain = 7;     // neither
constexpr int kSilent = 9;    // nobody

// Builds a channel with a constant value of 12.0. Later tests show unit 3 becoming the sensor's
// Dimension and 2 decimals becoming Mas 0.01 (10 to the power -2).
sim::ChannelConfig channel(int unitCode, int dataType, int decimals)
{
    sim::ChannelConfig config;
    config.unitCode = unitCode;
    config.dataType = dataType;
    config.decimals = decimals;
    config.shape = sim::ValueShape(sim::ValueShape::Kind::Constant, 12.0);
    return config;
}

// Two instruments behind Modbus TCP and a pty, as a plant would offer them.
class AddDeviceDialogTest : public DeviceDialogFixture
{
protected:
    void SetUp() override
    {
        DeviceDialogFixture::SetUp();
        sim::InstrumentConfig described;
        described.address = kDescribed;
        described.model = QStringLiteral("ТРМ-251");
        described.channels = {channel(3, 1, 2), channel(0, 16, 0)};
        // These two values make instrument 5 the described one; instrument 7's values below make
        // it count as neither, which shows up later as Regtype -1.
        described.configurationWord = 0x8003;
        described.descriptorSupport = 0xF000;
        ASSERT_FALSE(m_simulator.addInstrument(described));
        sim::InstrumentConfig plain;
        plain.address = kPlain;
        plain.model = QStringLiteral("TM");
        // Four identical channels, each with unit code 5, which the pty test sees shown as °C.
        plain.channels = {channel(5, 1, 1), channel(5, 1, 1), channel(5, 1, 1), channel(5, 1, 1)};
        plain.configurationWord = 0x7FFF;
        plain.descriptorSupport = 0x0000;
        ASSERT_FALSE(m_simulator.addInstrument(plain));
        m_simulator.setClock([] { return 0.0; });

        sim::EndpointSpec modbusTcp;
        sim::EndpointSpec pty;
        pty.kind = sim::EndpointSpec::Kind::Pty;
        pty.link = m_folder.filePath(QStringLiteral("ttySIM0"));
        // The order fixes the helpers below: the default spec, read as Modbus TCP, comes first,
        // and the pty comes last.
        const auto failed = m_host.start({modbusTcp, pty});
        ASSERT_FALSE(failed) << failed->toStdString();
        startStation();
    }

    // Only the acquisition is reset here; each dialog is a local of its test body and is already
    // gone by then.
    void TearDown() override { m_acquisition.reset(); }

    quint16 modbusTcpPort() const { return m_host.endpoints().front().port; }
    QString ptyPath() const { return m_host.endpoints().back().link; }

    std::unique_ptr<AddDeviceDialog> makeDialog()
    {
        return std::make_unique<AddDeviceDialog>(acquisition(), m_lang, context());
    }

    template <typename T> static T* child(QObject& dialog, const char* name)
    {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Link 0 is the serial port (Combo1), 1 the network (TntEdit1 and TntEdit2), and 2 the math
    // device; any index above 2 also picks link 2.
    static void chooseLink(AddDeviceDialog& dialog, int index)
    {
        child<QRadioButton>(dialog, index == 0   ? "TntRadioGroup1_0"
                                    : index == 1 ? "TntRadioGroup1_1"
                                                 : "TntRadioGroup1_2")
            ->setChecked(true);
    }

    void fillModbusTcp(AddDeviceDialog& dialog, int address)
    {
        // The link is chosen first because the protocol combo's items change with it; index 2 is
        // Modbus TCP/IP only on the network link.
        chooseLink(dialog, 1);
        child<QLineEdit>(dialog, "TntEdit1")->setText(QStringLiteral("127.0.0.1"));
        child<QLineEdit>(dialog, "TntEdit2")->setText(QString::number(modbusTcpPort()));
        child<QComboBox>(dialog, "ComboBox2")->setCurrentIndex(2);
        child<QLineEdit>(dialog, "Edit1")->setText(QString::number(address));
    }

    // OK, then the whole identification and addition until the dialog is idle again.
    static void pressOk(AddDeviceDialog& dialog)
    {
        // accept only starts the identification, so the helper waits for the state to return to
        // Editing before any result is read.
        dialog.accept();
        ASSERT_TRUE(waitFor([&] { return dialog.state() == State::Editing; }));
    }

    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
};

TEST_F(AddDeviceDialogTest, modbusTcpDeviceIsIdentifiedAddedAndSaved)
{
    // The model's parameter file moves the setpoint block; the user is told so.
    const QString driver = DeviceParameterFile::path(m_folder.path(), u"ТРМ-251");
    ASSERT_TRUE(QDir().mkpath(DeviceParameterFile::folder(m_folder.path())));
    ASSERT_TRUE(core::TextCodec::writeLines(driver, {"[Device]", "MSp0030=0130"}).ok);

    const auto dialog = makeDialog();
    fillModbusTcp(*dialog, kDescribed);
    // Yes answers the "device found" question; the second message, naming the file, is
    // informational.
    m_asker.answer(QMessageBox::Yes);
    pressOk(*dialog);

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(m_asker.asked.size(), 2u);
    EXPECT_TRUE(m_asker.asked[1].text.startsWith(
        QStringLiteral("Применены настройки из файла с параметрами ") + driver));
    const QString question = m_asker.asked[0].text;
    EXPECT_EQ(m_asker.asked[0].caption, QStringLiteral("VostrandNet"));
    EXPECT_TRUE(question.contains(QStringLiteral("Обнаружен прибор с адресом - 5\n\r")));
    EXPECT_TRUE(question.contains(QStringLiteral("Протокол - ModBus TCP/IP\n\r")));
    EXPECT_TRUE(question.contains(QStringLiteral("Модель прибора - ТРМ-251")));

    ASSERT_TRUE(waitFor([this] { return snapshot()->devices.Devcount() == 1; }));
    const auto tables = snapshot();
    const core::DeviceRecord& device = tables->devices.at(0);
    EXPECT_EQ(device.Name, QStringLiteral("ТРМ-251"));
    EXPECT_EQ(device.NetAdress, QStringLiteral("05"));
    // Modbus holds the protocol index chosen, 2 here and 1 for RTU in the next test.
    EXPECT_EQ(device.Modbus, 2);
    EXPECT_TRUE(device.YesRJ45);
    EXPECT_EQ(device.IPPort, QString::number(modbusTcpPort()));
    EXPECT_EQ(device.Prcount, 20) << "the file's default replaces the configuration word's 80";
    EXPECT_EQ(device.registers.at(core::RegisterMap::MSp0030), 0x0130);
    EXPECT_EQ(device.ParamFromDriver, 1);
    ASSERT_EQ(tables->sensors.SensCount(), 2);
    EXPECT_EQ(tables->sensors.at(0).Name, QStringLiteral("Датчик 5.1"));
    EXPECT_EQ(tables->sensors.at(0).Dimension, core::Units::text(3));
    // Two decimals give a scale of 0.01.
    EXPECT_FLOAT_EQ(tables->sensors.at(0).Mas, 0.01f);
    EXPECT_EQ(tables->sensors.at(1).CanType, 16);

    // Reads the stored configuration back, so the add is proven persisted and not only in the
    // snapshot.
    const auto saved = savedStation();
    ASSERT_EQ(saved->devices().Devcount(), 1);
    EXPECT_EQ(saved->devices().at(0).Name, QStringLiteral("ТРМ-251"));
    EXPECT_EQ(saved->sensors().SensCount(), 2);
}

TEST_F(AddDeviceDialogTest, ptyDeviceIsAddedThenItsAddressIsRefusedOnAnyLink)
{
    {
        const auto dialog = makeDialog();
        chooseLink(*dialog, 0);
        // The pty path is typed as edit text, since it need not be among the listed ports.
        child<QComboBox>(*dialog, "Combo1")->setEditText(ptyPath());
        child<QComboBox>(*dialog, "ComboBox2")->setCurrentIndex(1); // RTU
        child<QLineEdit>(*dialog, "Edit1")->setText(QString::number(kPlain));
        m_asker.answer(QMessageBox::Yes);
        pressOk(*dialog);
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(m_asker.asked.at(0).text.contains(QStringLiteral("Модель прибора - TM")));
    }
    ASSERT_TRUE(waitFor([this] { return snapshot()->sensors.SensCount() == 4; }));
    const core::DeviceRecord device = snapshot()->devices.at(0);
    EXPECT_EQ(device.Port, ptyPath());
    EXPECT_EQ(device.Modbus, 1);
    EXPECT_EQ(device.Regtype, -1) << "no valid configuration word";
    EXPECT_EQ(snapshot()->sensors.at(3).Name, QStringLiteral("Датчик 7.4"));
    EXPECT_EQ(snapshot()->sensors.at(3).Dimension, QStringLiteral("°C"));

    // Cleared so the count below starts from the second dialog only.
    m_asker.asked.clear();
    const auto again = makeDialog();
    // Address 7 tried again over Modbus TCP is refused with a plain message, not a question, and
    // no second device appears.
    fillModbusTcp(*again, kPlain);
    pressOk(*again);
    EXPECT_EQ(again->result(), 0) << "stays open for another address";
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_FALSE(m_asker.asked[0].question);
    EXPECT_EQ(m_asker.asked[0].text,
              QStringLiteral("7  Прибор с таким адресом уже есть в списках\r\n"));
    EXPECT_EQ(snapshot()->devices.Devcount(), 1);
}

TEST_F(AddDeviceDialogTest, silentDeviceAndRefusedQuestionAddNothing)
{
    const auto dialog = makeDialog();
    // Nothing answers address 9, so the dialog reports it and stays open with result 0.
    fillModbusTcp(*dialog, kSilent);
    pressOk(*dialog);
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_TRUE(m_asker.asked[0].text.startsWith(QStringLiteral("9 Прибор не отвечает")));
    EXPECT_EQ(dialog->result(), 0);

    // The same dialog is retried on address 5; answering No to the question rejects the dialog.
    child<QLineEdit>(*dialog, "Edit1")->setText(QString::number(kDescribed));
    m_asker.answer(QMessageBox::No);
    pressOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(m_asker.asked.back().question);

    // Let any stray edit land before looking.
    acquisition().post([](core::Station&, comm::Bus&) {});
    EXPECT_TRUE(waitFor([this] { return snapshot()->devices.Devcount() == 0; }, 300));
    // No configuration file was written either.
    EXPECT_FALSE(QFile::exists(configFile()));
}

TEST_F(AddDeviceDialogTest, abortStopsTheIdentificationWithoutAMessage)
{
    const auto dialog = makeDialog();
    fillModbusTcp(*dialog, kSilent);
    // accept without waiting: the silent address keeps the dialog in Identifying.
    dialog->accept();
    ASSERT_EQ(dialog->state(), State::Identifying);
    // During identification Cancel reads "Прервать" and OK is disabled.
    QPushButton* cancel = child<QPushButton>(*dialog, "CancelBtn");
    EXPECT_EQ(cancel->text(), QStringLiteral("Прервать"));
    EXPECT_FALSE(child<QPushButton>(*dialog, "OKBtn")->isEnabled());

    // reject while identifying aborts the identification instead of closing: Aborting at once,
    // then Editing, with no message and the label restored.
    dialog->reject();
    EXPECT_EQ(dialog->state(), State::Aborting);
    ASSERT_TRUE(waitFor([&] { return dialog->state() == State::Editing; }));
    EXPECT_TRUE(m_asker.asked.empty());
    EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(dialog->result(), 0) << "the dialog stays for another try";
}

TEST_F(AddDeviceDialogTest, linkKindSwitchesFieldsProtocolsAndAddress)
{
    const auto dialog = makeDialog();
    auto* protocol = child<QComboBox>(*dialog, "ComboBox2");
    auto* address = child<QLineEdit>(*dialog, "Edit1");
    auto* formulas = child<QLineEdit>(*dialog, "TntEdit3");
    EXPECT_EQ(protocol->currentText(), QStringLiteral("Modbus RTU"));
    EXPECT_EQ(protocol->itemText(2), QStringLiteral("Vostrand"));
    EXPECT_TRUE(child<QComboBox>(*dialog, "Combo1")->isVisibleTo(dialog.get()));
    EXPECT_FALSE(formulas->isVisibleTo(dialog.get()));

    const struct
    {
        const char* typed;
        const char* shown;
    } corrections[] = {{"0", "254"}, {"300", "254"}, {"x", "1"}, {"12", "12"}};
    for (const auto& c : corrections) {
        address->setText(QString::fromLatin1(c.typed));
        // setText does not emit textEdited, so the signal is emitted by hand to run the
        // correction.
        emit address->textEdited(address->text());
        EXPECT_EQ(address->text(), QString::fromLatin1(c.shown)) << c.typed;
    }

    // On the network link the default protocol becomes Modbus ASCII and the third item Modbus
    // TCP/IP, with the IP field shown and the port combo hidden.
    chooseLink(*dialog, 1);
    EXPECT_EQ(protocol->currentText(), QStringLiteral("Modbus ASCII"));
    EXPECT_EQ(protocol->itemText(2), QStringLiteral("Modbus TCP/IP"));
    EXPECT_TRUE(child<QLineEdit>(*dialog, "TntEdit1")->isVisibleTo(dialog.get()));
    EXPECT_FALSE(child<QComboBox>(*dialog, "Combo1")->isVisibleTo(dialog.get()));

    // The math link forces address 255 and locks it, shows the formulas field and hides the
    // protocol.
    chooseLink(*dialog, 2);
    EXPECT_EQ(address->text(), QStringLiteral("255"));
    EXPECT_FALSE(address->isEnabled());
    EXPECT_TRUE(formulas->isVisibleTo(dialog.get()));
    EXPECT_FALSE(protocol->isVisibleTo(dialog.get()));

    chooseLink(*dialog, 0);
    EXPECT_EQ(address->text(), QStringLiteral("12")) << "the last address typed comes back";
    EXPECT_TRUE(address->isEnabled());
}

TEST_F(AddDeviceDialogTest, mathDeviceIsAddedWithoutAnyExchange)
{
    const auto dialog = makeDialog();
    chooseLink(*dialog, 2);
    // A formulas field of 2 gives a second sensor named "Формула 2".
    child<QLineEdit>(*dialog, "TntEdit3")->setText(QStringLiteral("2"));
    pressOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_asker.asked.empty()) << "no question for the math device";
    ASSERT_TRUE(waitFor([this] { return snapshot()->devices.Devcount() == 1; }));
    // Address 255 is stored in hex as FF.
    EXPECT_EQ(snapshot()->devices.at(0).NetAdress, QStringLiteral("FF"));
    EXPECT_EQ(snapshot()->sensors.at(1).Name, QStringLiteral("Формула 2"));

    // A second one has the same address.
    const auto second = makeDialog();
    // The second math device gets address 255 again, so it is refused with one message and the
    // dialog stays open.
    chooseLink(*second, 2);
    pressOk(*second);
    EXPECT_EQ(second->result(), 0);
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_TRUE(m_asker.asked[0].text.startsWith(QStringLiteral("255  Прибор с таким адресом")));
}

// What the user typed stays; a bad address or a port that will not open is said once, in
// the window's language, with the port and the system's reason.
TEST_F(AddDeviceDialogTest, badAddressesAndDeadPortsAreRefusedAsSuch)
{
    const auto dialog = makeDialog();
    chooseLink(*dialog, 1);
    QLineEdit* ip = child<QLineEdit>(*dialog, "TntEdit1");
    ip->clear();
    // Typed key by key through key events rather than setText, so the field handles each keystroke
    // as it would from a user; the text must still end up exactly as typed.
    for (const QChar typed : QStringLiteral("999.300.1.abc")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
        QCoreApplication::sendEvent(ip, &key);
    }
    EXPECT_EQ(ip->text(), QStringLiteral("999.300.1.abc"));
    child<QLineEdit>(*dialog, "Edit1")->setText(QString::number(kPlain));
    pressOk(*dialog);
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_EQ(m_asker.asked[0].text, QStringLiteral("Неверный IP адрес: 999.300.1.abc"));
    EXPECT_EQ(ip->text(), QStringLiteral("999.300.1.abc"));

    m_asker.asked.clear();
    // The path is never created, so opening it fails with the system's reason in the message.
    const QString dead = m_folder.filePath(QStringLiteral("ttyNone"));
    chooseLink(*dialog, 0);
    child<QComboBox>(*dialog, "Combo1")->setEditText(dead);
    pressOk(*dialog);
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_EQ(m_asker.asked[0].text,
              QStringLiteral("Порт ") + dead + QStringLiteral(" не открывается: нет такого порта"));
    EXPECT_EQ(dialog->result(), 0);
}

// Full tables refuse before the dialog opens.
TEST_F(DeviceDialogFixture, fullDeviceTableRefusesBeforeTheDialog)
{
    startStation([](core::Station& station) {
        // Fills the table to kDeviceLimit with distinct two-digit uppercase hex addresses, such as
        // i = 9 giving "0A".
        for (int i = 0; i < DeviceTableEdits::kDeviceLimit; ++i) {
            core::DeviceRecord device;
            device.NetAdress = QStringLiteral("%1").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper();
            EXPECT_TRUE(station.devices().append(device));
        }
    });
    // run returns false without showing the dialog, after one informational message.
    EXPECT_FALSE(AddDeviceDialog::run(nullptr, acquisition(), m_lang, context()));
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_EQ(m_asker.asked[0].caption, QStringLiteral("Информация"));
    EXPECT_TRUE(m_asker.asked[0].text.startsWith(QStringLiteral("Не добавлены приборы \r\n")));
    m_acquisition.reset();
}

} // namespace
} // namespace vostrand::devices::ui
