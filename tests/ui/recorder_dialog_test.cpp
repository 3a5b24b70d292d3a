// The new-recorder dialog: marking with the mouse and the keys, and the rows it makes.
#include "core/lang.h"
#include "recorders/ui/new_recorder_dialog.h"
#include "recorders/ui/recorder_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>

namespace vostrand::recorders::ui {
namespace {

class NewRecorderDialogTest : public ::testing::Test
{
protected:
    // The four sensors sit on devices "01" and "02" with channels 0 and 1, and only the last one
    // (02, channel 1) is inactive. The tests below expect it to be missing from the table. The
    // language is set on the environment before the dialog is built, so the environment is
    // complete when the dialog receives it.
    NewRecorderDialogTest()
    {
        environment.lang = &lang;
        core::SensorTable sensors;
        for (const auto& [adr, can, active] :
             {std::tuple{"01", 0, true}, std::tuple{"01", 1, true}, std::tuple{"02", 0, true},
              std::tuple{"02", 1, false}}) {
            core::SensorRecord sensor;
            // The channel in the name is one-based, so device "01" channel 0 is named "Печь 01.1".
            sensor.Name = QStringLiteral("Печь %1.%2").arg(QLatin1String(adr)).arg(can + 1);
            sensor.Adr = QLatin1String(adr);
            sensor.Can = static_cast<qint16>(can);
            sensor.Aktiv = active;
            // append reports whether the sensor was taken; if it is refused, the dialog has fewer
            // rows than the tests count on.
            EXPECT_TRUE(sensors.append(sensor));
        }
        // Showing the dialog lays the table out, so that visualItemRect in click returns on-screen
        // geometry.
        dialog = std::make_unique<NewRecorderDialog>(NewRecorderChoice::fromSensors(sensors),
                                                     environment);
        dialog->show();
    }

    // A press and then a release are sent at the cell's centre, synchronously with sendEvent,
    // straight to the viewport. The same modifiers are held on both events. The press carries
    // LeftButton in its buttons and the release carries none, as a real click does.
    void click(int row, int column, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTableWidget* table = dialog->table();
        // visualItemRect is in viewport coordinates, so the point is used as is for the local
        // position and mapped only for the global one.
        const QPoint at = table->visualItemRect(table->item(row, column)).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              keys);
            QApplication::sendEvent(table->viewport(), &event);
        }
    }

    // The cell must hold an item, because item() is dereferenced without a check.
    QString cell(int row, int column) const { return dialog->table()->item(row, column)->text(); }

    core::Lang lang;
    RecorderEnvironment environment;
    std::unique_ptr<NewRecorderDialog> dialog;
};

TEST_F(NewRecorderDialogTest, listsTheActiveSensorsWithTheDefaultTitle)
{
    // Three rows, because the inactive sensor is left out. Row 2 is device 02 channel 0, shown as
    // "2.1": no leading zero, and the channel is one-based.
    ASSERT_EQ(dialog->table()->rowCount(), 3);
    EXPECT_EQ(cell(2, NewRecorderDialog::AddressColumn), QStringLiteral("2.1"));
    EXPECT_EQ(dialog->titleBox()->text(), QStringLiteral("Самописец"));
    EXPECT_EQ(dialog->table()->item(0, 0)->checkState(), Qt::Unchecked);
}

TEST_F(NewRecorderDialogTest, shiftMarksTheDeviceAndTheColumnsToggleTheirSignals)
{
    // A Shift click on the first row's sensor cell marks device 01's signals. Row 1 of the same
    // device gets its "+", while row 2 on device 02 stays unchecked.
    click(0, NewRecorderDialog::SensorColumn, Qt::ShiftModifier);
    EXPECT_EQ(cell(1, NewRecorderDialog::SignalColumn), QStringLiteral("+"));
    EXPECT_EQ(dialog->table()->item(2, 0)->checkState(), Qt::Unchecked);
    click(2, NewRecorderDialog::PowerColumn); // a "+" checks the row
    EXPECT_EQ(dialog->table()->item(2, 0)->checkState(), Qt::Checked);
    click(1, NewRecorderDialog::SignalColumn); // no "+" left: unchecked
    EXPECT_EQ(dialog->table()->item(1, 0)->checkState(), Qt::Unchecked);
    // The box is set before result() is read, so result.autoActive reflects it.
    dialog->autoActiveBox()->setChecked(true);

    // Rows 0 and 2 are still checked, so the result holds two rows in table order: 1.1 first, then
    // the row checked through its power column.
    const NewRecorderDialog::Result result = dialog->result();
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].address, QStringLiteral("1.1"));
    EXPECT_EQ(result.rows[1].kind(), SignalKind::Power);
    EXPECT_TRUE(result.autoActive);

    click(0, NewRecorderDialog::SensorColumn, Qt::ControlModifier); // Ctrl: every row
    EXPECT_FALSE(dialog->choice().canAccept());
}

} // namespace
} // namespace vostrand::recorders::ui
