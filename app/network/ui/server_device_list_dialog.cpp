/*
 * Shows a modal dialog that fetches a data server's device list and, on OK, adopts it into the
 * station. Host and port edits are posted into the settings as they are typed. fetch runs
 * ServerDeviceList::fetch in the background, and fetched receives the result on the dialog,
 * filling the memo and showing OK once a list is found. accept runs ServerDeviceList::accept,
 * adoptServer and the configuration save on the acquisition side, then accepted closes the dialog
 * with the outcome. State (Editing, Fetching, Accepting) decides which controls are live, and the
 * shared m_cancelled flag lets a pending fetch give up.
 */
#include "network/ui/server_device_list_dialog.h"

#include "core/background_job.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/ui/message_asker.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vostrand::network::ui {

namespace {

// The wait for each connection: three times the reply time-out, as every server exchange.
std::chrono::milliseconds connectWait(const acquisition::SnapshotPtr& snapshot)
{
    // Without a snapshot the reply time-out is 300 ms, so each connection waits 900 ms.
    const int replyMs = snapshot ? snapshot->settings.replyTimeoutMs() : 300;
    return std::chrono::milliseconds(3 * replyMs);
}

} // namespace

ServerDeviceListDialog::ServerDeviceListDialog(acquisition::AcquisitionThread& acquisition,
                                               const core::Lang& lang,
                                               acquisition::ui::DialogContext context,
                                               QWidget* parent)
    : QDialog(parent)
    , m_acquisition(acquisition)
    , m_lang(lang)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("TOKRightDlg"));
    setWindowTitle(m_lang.text(u"TOKRightDlg.Caption"));

    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    auto* hostLabel = new QLabel(m_lang.text(u"TOKRightDlg.HostLabel"), this);
    hostLabel->setObjectName(QStringLiteral("TntLabel1"));
    m_host = new QLineEdit(snapshot ? snapshot->settings.clientServerIp() : QString(), this);
    m_host->setObjectName(QStringLiteral("TntEdit1"));
    auto* portLabel = new QLabel(m_lang.text(u"IP_PortLabel"), this);
    portLabel->setObjectName(QStringLiteral("TntLabel2"));
    // Without a snapshot the port field starts as "5001".
    m_port = new QLineEdit(
        snapshot ? snapshot->settings.value(core::SettingKey::SourceServerPort).toString()
                 : QStringLiteral("5001"),
        this);
    m_port->setObjectName(QStringLiteral("TntEdit2"));

    // Every change is the setting at once, as the polling tick reads it.
    connect(m_host, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_acquisition.post([text](core::Station& station, comm::Bus&) {
            station.settings().set(core::SettingKey::SourceServerAddress, text);
        });
    });
    connect(m_port, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_acquisition.post([text](core::Station& station, comm::Bus&) {
            station.settings().set(core::SettingKey::SourceServerPort, text);
        });
    });

    m_fetch = new QToolButton(this);
    m_fetch->setObjectName(QStringLiteral("TntSpeedButton1"));
    m_fetch->setText(m_lang.text(u"TOKRightDlg.Fetch"));
    m_fetch->setToolTip(m_lang.text(u"TOKRightDlg.Fetch.Hint"));
    m_fetch->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_fetch, &QToolButton::clicked, this, &ServerDeviceListDialog::fetch);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("TntMemo1"));
    m_memo->setReadOnly(true);
    m_memo->setPlainText(m_lang.text(u"TOKRightDlg.Memo1"));

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("TntLabel3"));

    // Plain buttons: a button box would show OK again whenever it lays its buttons out.
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    m_ok->hide();
    m_cancel = new QPushButton(m_lang.text(u"CancelButton"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(m_ok, &QPushButton::clicked, this, &ServerDeviceListDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &ServerDeviceListDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* grid = new QGridLayout;
    grid->addWidget(hostLabel, 0, 0);
    grid->addWidget(m_host, 0, 1);
    grid->addWidget(portLabel, 1, 0);
    grid->addWidget(m_port, 1, 1);
    grid->addWidget(m_fetch, 0, 2, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_memo);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    resize(460, 420);
}

ServerDeviceListDialog::~ServerDeviceListDialog()
{
    // A fetch still running stops at its next connection; its result goes nowhere.
    m_cancelled->store(true);
}

network::ServerAddress ServerDeviceListDialog::address() const
{
    return {m_host->text().trimmed(), m_port->text().trimmed()};
}

// Editing enables the fields and OK, and Fetch too while no list has been found. Fetching disables
// everything except Cancel, and Accepting disables Cancel as well. The wait cursor is set on
// entering Fetching and restored on entering any other state.
void ServerDeviceListDialog::setState(State state)
{
    m_state = state;
    const bool editing = state == State::Editing;
    m_host->setEnabled(editing);
    m_port->setEnabled(editing);
    m_fetch->setEnabled(editing && !m_found);
    m_ok->setEnabled(editing);
    m_cancel->setEnabled(state != State::Accepting);
    if (state == State::Fetching)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    emit stateChanged(state);
}

// Works only while Editing. The memo, the stored lines and the result text are cleared before the
// new fetch starts.
void ServerDeviceListDialog::fetch()
{
    if (m_state != State::Editing)
        return;
    m_memo->clear();
    m_memoLines.clear();
    m_result->clear();
    const network::ServerAddress server = address();
    const std::chrono::milliseconds wait = connectWait(m_acquisition.lastSnapshot());
    // The result comes back through deliverTo to this dialog and is handled by fetched.
    auto deliver = core::deliverTo<network::ServerListFetch>(
        this, [this](network::ServerListFetch result) { fetched(result); });
    // The worker holds the shared m_cancelled pointer and its own copy of the texts, so it can
    // keep checking the flag after the dialog is gone.
    core::startInBackground([deliver = std::move(deliver), server, wait, cancelled = m_cancelled,
                             texts = m_lang.table()] {
        deliver(network::ServerDeviceList::fetch(
            server, wait, [cancelled] { return cancelled->load(); }, texts));
    });
    setState(State::Fetching);
}

// Server messages are shown one by one before the memo is filled. A result with found false leaves
// OK as it was.
void ServerDeviceListDialog::fetched(const network::ServerListFetch& result)
{
    setState(State::Editing);
    for (const QString& message : result.messages)
        m_context.asker->inform(this, m_lang.text(u"Information"), message);
    m_memoLines = result.memoLines;
    m_pollingPeriodS = result.pollingPeriodS;
    m_memo->setPlainText(result.memoLines.join(QLatin1Char('\n')));
    m_result->setText(result.resultText);
    // The client polls as often as the server does, from the fetch on.
    if (const std::optional<int> period = result.pollingPeriodS) {
        m_acquisition.post([period](core::Station& station, comm::Bus&) {
            station.settings().set(core::SettingKey::PollingPeriod, *period);
        });
    }
    m_found = result.found;
    if (m_found) {
        m_ok->show();
        m_ok->setEnabled(true);
        m_fetch->setEnabled(false);
    }
}

// Works only while Editing and after a found list. Lines, address, period and configuration file
// are captured by value for the station-side lambda. Accepting disables Cancel so the dialog
// cannot close while the station changes.
void ServerDeviceListDialog::accept()
{
    if (m_state != State::Editing || !m_found)
        return;
    setState(State::Accepting);
    const QStringList lines = m_memoLines;
    const network::ServerAddress server = address();
    const std::optional<int> period = m_pollingPeriodS;
    const QString configFile = m_context.configFile;
    acquisition::ui::queryStation<Accepted>(
        m_acquisition, this,
        [lines, server, period, configFile, texts = m_lang.table()](core::Station& station,
                                                                    comm::Bus&) {
            Accepted result;
            // A refused list is kept beside the data files, not wherever the program started.
            QString folder = station.settings().dataFolder();
            if (folder.isEmpty())
                folder = QDir::currentPath();
            result.accepted = network::ServerDeviceList::accept(lines, station, folder, texts);
            if (result.accepted.ok) {
                // The server is adopted and the configuration saved only when the list itself was
                // accepted.
                network::ServerDeviceList::adoptServer(server, period, station);
                result.saved = acquisition::ui::saveConfiguration(station, configFile, true);
            }
            return result;
        },
        [this](const Accepted& result) { accepted(result); });
}

void ServerDeviceListDialog::accepted(const Accepted& result)
{
    // On a refused list, the warning is shown and the dialog closes as rejected. On an accepted
    // list, any save failure is reported and the dialog still closes as accepted.
    setState(State::Editing);
    if (!result.accepted.ok) {
        m_context.asker->inform(this, m_lang.text(u"Warning"), result.accepted.message,
                                QMessageBox::Warning);
        QDialog::reject();
        return;
    }
    acquisition::ui::reportSaveFailure(this, m_lang, *m_context.asker, result.saved);
    QDialog::accept();
}

// Ignored while Accepting. Otherwise the cancel flag is set so a running fetch gives up, and
// leaving Fetching restores the cursor before the dialog closes.
void ServerDeviceListDialog::reject()
{
    if (m_state == State::Accepting)
        return;
    m_cancelled->store(true);
    if (m_state == State::Fetching)
        setState(State::Editing);
    QDialog::reject();
}

// Returns true only when the dialog was accepted, that is, after a list was adopted.
bool ServerDeviceListDialog::run(QWidget* parent, acquisition::AcquisitionThread& acquisition,
                                 const core::Lang& lang,
                                 const acquisition::ui::DialogContext& context)
{
    ServerDeviceListDialog dialog(acquisition, lang, context, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vostrand::network::ui
