/*
 * Lets the user check devices for deletion and posts the deletion to the acquisition side. `run`
 * takes the last snapshot and builds the dialog from its device table, passing the address of the
 * focused sensor. After OK it collects the checked rows as (row, `NetAdress`) pairs. The deletion,
 * the configuration save and the sensor-count status then run inside `queryStation` against the
 * live `Station`. The reply callback reports a failed save back on the receiver.
 */
#include "devices/ui/delete_devices_dialog.h"

#include "comm/bus.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/ui/icons.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vostrand::devices::ui {

namespace {

// Carries the outcome of the station-side work to the reply callback. `saved` stays
// default-constructed when no device was removed.
struct DeletionDone
{
    DeleteResult result;
    core::FileResult saved;
};

} // namespace

DeleteDevicesDialog::DeleteDevicesDialog(const core::DeviceTable& devices,
                                         const QString& focusedAdr, const core::Lang& lang,
                                         QWidget* parent)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("TOKRightDlg6"));
    setWindowTitle(lang.text(u"TOKRightDlg6.Caption"));

    auto* label = new QLabel(lang.text(u"TOKRightDlg6.Label1"), this);
    label->setObjectName(QStringLiteral("Label1"));

    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({lang.text(u"Device"), lang.text(u"TOKRightDlg6.ColAddress")});
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    const QIcon icon = core::ui::Icons::icon(core::ui::Icons::Device);
    // `DeviceDeletion::rows` supplies each row's caption, address column and initial check state,
    // given the focused address.
    for (const DeletionRow& row : DeviceDeletion::rows(devices, focusedAdr)) {
        auto* item = new QTreeWidgetItem(m_list, {row.caption, row.column});
        item->setIcon(0, icon);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    }
    // `markedDevices` pairs tree rows with these addresses by position only. Row i is taken to be
    // record i of `devices.records()`.
    for (const core::DeviceRecord& device : devices.records())
        m_netAdresses.push_back(device.NetAdress);

    // Listed with the list as it always was, but they do nothing here.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Both context-menu actions are added disabled and connected to nothing.
    for (const QString& text : {lang.text(u"TOKRightDlg6.N1"), lang.text(u"TOKRightDlg6.N2")}) {
        auto* action = new QAction(text, m_list);
        action->setEnabled(false);
        m_list->addAction(action);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setText(lang.text(u"CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 320);
}

std::vector<MarkedDevice> DeleteDevicesDialog::markedDevices() const
{
    std::vector<MarkedDevice> marked;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        // A checked row with no matching address is skipped. Example: with 3 rows but 2 addresses,
        // a checked row 2 is not returned.
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked &&
            static_cast<std::size_t>(i) < m_netAdresses.size())
            marked.push_back({i, m_netAdresses[static_cast<std::size_t>(i)]});
    }
    return marked;
}

bool DeleteDevicesDialog::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                              const core::Lang& lang, int focusedSensor,
                              const acquisition::ui::DialogContext& context)
{
    const acquisition::SnapshotPtr snapshot = acquisition.lastSnapshot();
    // Without a snapshot there is no device table to list, so nothing is shown.
    if (!snapshot)
        return false;
    // An invalid index, such as -1 for no focus, gives an empty address to `rows`.
    const QString focusedAdr = snapshot->sensors.isValidIndex(focusedSensor)
                                   ? snapshot->sensors.at(focusedSensor).Adr
                                   : QString();
    DeleteDevicesDialog dialog(snapshot->devices, focusedAdr, lang, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const std::vector<MarkedDevice> marked = dialog.markedDevices();
    if (marked.empty())
        return false;

    // The closure captures these by value. The dialog is destroyed when `run` returns, so nothing
    // it holds may be used by the posted work.
    const core::TextTable texts = lang.table();
    const QString sensorsWord = lang.text(u"Sens1");
    const QString configFile = context.configFile;
    // Without a parent, the application object gives the reply callback a living context object.
    QObject* receiver = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    acquisition::ui::queryStation<DeletionDone>(
        acquisition, receiver,
        [marked, texts, sensorsWord, configFile](core::Station& station, comm::Bus& bus) {
            DeletionDone done;
            done.result = DeviceDeletion::deleteMarked(station, marked, texts);
            // The configuration is saved only when at least one device was removed. Otherwise
            // `saved` keeps its default value.
            if (done.result.removedDevices > 0)
                done.saved = acquisition::ui::saveConfiguration(station, configFile);
            // The status reads as a space, the word, a space and the count, for example " Sens 12"
            // with the word from `lang`.
            bus.showStatus(core::StatusKind::RecordCount,
                           QLatin1Char(' ') + sensorsWord + QLatin1Char(' ') +
                               QString::number(done.result.sensorCount));
            return done;
        },
        [parent, &lang, asker = context.asker](const DeletionDone& done) {
            acquisition::ui::reportSaveFailure(parent, lang, *asker, done.saved);
        });
    // True means the deletion was posted, not that it or the save succeeded.
    return true;
}

} // namespace vostrand::devices::ui
