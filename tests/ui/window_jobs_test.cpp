// The five windows that run Bus jobs, each closed while its job runs: the job is stopped, the
// Bus is left with nothing to do, and what the window would have done at the job's end (a
// question, the next job) never happens. A job of one short step cannot be seen stopping while
// it runs; those windows are closed while their job waits behind another, and the job must
// never reach the line.
#include "acquisition/ui/sensor_device_commands.h"
#include "archive_dialog_fixture.h"
#include "archives/ui/archive_download_dialog.h"
#include "comm/bus_job.h"
#include "devices/ui/add_device_dialog.h"
#include "devices/ui/device_search_dialog.h"
#include "network/ui/command_line_window.h"

#include <atomic>
#include <future>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>

namespace vostrand::acquisition::ui {
namespace {

using testing::kArchiveStart;

constexpr int kSlow = 5;   // answers every request a little late; a long archive
constexpr int kSilent = 9; // listed, never answers
constexpr int kLateReplyMs = 30;
// Far less than any of the jobs takes when it runs to its end.
constexpr int kStoppedWithinMs = 3000;

class WindowJobTest;

struct WindowRow
{
    const char* name;
    std::unique_ptr<QWidget> (WindowJobTest::*start)();
    // The job waits behind one that holds the line when the window closes.
    bool queued = false;
};

class WindowJobTest : public testing::ArchiveDialogFixture,
                      public ::testing::WithParamInterface<WindowRow>
{
protected:
    void SetUp() override
    {
        ArchiveDialogFixture::SetUp();
        ASSERT_FALSE(m_simulator.addInstrument(archived(kSlow, 10, 3000, 1000)));
        m_simulator.setLateReplyMs(kLateReplyMs);
        m_simulator.addFault(kSlow, {sim::FaultKind::LateReply, 1.0});
        m_simulator.setRequestLog([this](sim::Framing, QByteArrayView) { ++m_requests; });
        startLine();
        if (HasFatalFailure())
            return;
        startDevices({kSlow, kSilent}, [](core::Station& station) {
            core::SensorRecord sensor;
            sensor.Name = QStringLiteral("Печь");
            sensor.Aktiv = true;
            sensor.Adr = station.devices().at(1).NetAdress;
            sensor.Can = static_cast<qint16>(0);
            sensor.Ind = static_cast<qint16>(1);
            ASSERT_TRUE(station.sensors().append(sensor));
        });
        m_prompts.text = [this](QWidget*, const QString&, const QString&,
                                const QString&) -> std::optional<QString> {
            ++m_prompted;
            return QStringLiteral("1");
        };
    }

    void TearDown() override
    {
        m_lineHeld = false;
        ArchiveDialogFixture::TearDown();
    }

    // A job of the test's own keeps the Bus until released: a job started meanwhile waits.
    void holdLine()
    {
        m_lineHeld = true;
        auto holder =
            std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QStringLiteral("line holder"));
        holder->addLoop([this](comm::Bus&) {
            QThread::msleep(2);
            return m_lineHeld.load();
        });
        acquisition().submit(std::move(holder));
    }

    // Asked on the acquisition thread, between two steps of whatever runs there.
    bool busIdle()
    {
        std::promise<bool> idle;
        std::future<bool> answer = idle.get_future();
        acquisition().post(
            [&idle](core::Station&, comm::Bus& bus) { idle.set_value(!bus.busy()); });
        return answer.get();
    }

public:
    // The rows: each opens its window and starts the job.
    std::unique_ptr<QWidget> sensorCommands()
    {
        holdLine();
        auto window = std::make_unique<QWidget>();
        auto* commands =
            new SensorDeviceCommands(acquisition(), m_lang, m_asker, m_prompts, window.get());
        EXPECT_TRUE(commands->changeSetpoint(*snapshot(), 0, comm::ValueTextFormat{}));
        return window;
    }

    std::unique_ptr<QWidget> commandLine()
    {
        auto window = std::make_unique<network::ui::CommandLineWindow>(acquisition(), m_lang,
                                                                       m_asker, context());
        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral(":090301300001");
        window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))
            ->setPlainText(lines.join(QLatin1Char('\n')));
        window->runCommands();
        EXPECT_TRUE(window->running());
        return window;
    }

    std::unique_ptr<QWidget> archiveDownload()
    {
        auto dialog = std::make_unique<archives::ui::ArchiveDownloadDialog>(
            acquisition(), m_lang, context(),
            archives::ui::ArchiveDownloadDialog::ReaderHandOver{});
        bool checked = false;
        QObject::connect(dialog.get(), &archives::ui::ArchiveDownloadDialog::archiveChecked,
                         [&checked] { checked = true; });
        dialog->selectDevice(0);
        EXPECT_TRUE(waitFor([&checked] { return checked; }));
        dialog->findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker4"))
            ->setDateTime(kArchiveStart);
        dialog->findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker3"))
            ->setDateTime(kArchiveStart.addDays(1));
        m_requests = 0; // the download's own requests from here
        dialog->accept();
        EXPECT_TRUE(dialog->downloading());
        return dialog;
    }

    std::unique_ptr<QWidget> deviceSearch()
    {
        auto dialog = std::make_unique<devices::ui::DeviceSearchDialog>(acquisition(), m_lang,
                                                                        m_asker, context());
        dialog->findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(line());
        dialog->findChild<QComboBox*>(QStringLiteral("TntComboBox1"))->setCurrentIndex(1);
        dialog->startSearch();
        EXPECT_EQ(dialog->state(), devices::ui::DeviceSearchDialog::State::Searching);
        return dialog;
    }

    std::unique_ptr<QWidget> addDevice()
    {
        holdLine();
        auto dialog =
            std::make_unique<devices::ui::AddDeviceDialog>(acquisition(), m_lang, context());
        dialog->findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(line());
        dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("12"));
        dialog->accept();
        EXPECT_EQ(dialog->state(), devices::ui::AddDeviceDialog::State::Identifying);
        return dialog;
    }

protected:
    SensorPrompts m_prompts;
    int m_prompted = 0;
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_lineHeld{false};
};

TEST_P(WindowJobTest, closingTheWindowMidJobStopsTheJobAndLeavesNothingRunning)
{
    const WindowRow& row = GetParam();
    std::unique_ptr<QWidget> window = (this->*row.start)();
    ASSERT_TRUE(window);
    if (row.queued) {
        waitFor([] { return false; }, 100);
        ASSERT_EQ(m_requests.load(), 0) << "the job waits behind the held line";
    } else {
        ASSERT_TRUE(waitFor([this] { return m_requests.load() > 0; })) << "the job is on the line";
    }
    const std::size_t asked = m_asker.asked.size();

    QElapsedTimer closing;
    closing.start();
    window.reset();
    m_lineHeld = false;
    ASSERT_TRUE(waitFor([this] { return busIdle(); }, 2 * kStoppedWithinMs));
    if (row.queued) {
        EXPECT_EQ(m_requests.load(), 0) << "a job stopped before it ran never reaches the line";
    }
    EXPECT_LT(closing.elapsed(), kStoppedWithinMs) << "stopped, not run to its end";

    // Whatever the job's end still brings is dropped with the window.
    const int requests = m_requests.load();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(m_requests.load(), requests) << "no next job";
    EXPECT_TRUE(busIdle());
    EXPECT_EQ(m_asker.asked.size(), asked);
    EXPECT_EQ(m_prompted, 0);
}

// The question between the setpoint's read and its write runs a modal loop in which the
// window may close: the answer then goes nowhere and no write follows.
TEST_F(WindowJobTest, windowClosedWhileTheSetpointQuestionIsOpenWritesNothing)
{
    auto window = std::make_unique<QWidget>();
    int requestsAtQuestion = -1;
    m_prompts.text = [&](QWidget*, const QString&, const QString&,
                         const QString&) -> std::optional<QString> {
        ++m_prompted;
        requestsAtQuestion = m_requests.load();
        window.reset();
        return QStringLiteral("1");
    };
    auto* commands =
        new SensorDeviceCommands(acquisition(), m_lang, m_asker, m_prompts, window.get());
    const std::size_t asked = m_asker.asked.size();
    ASSERT_TRUE(commands->changeSetpoint(*snapshot(), 0, comm::ValueTextFormat{}));
    ASSERT_TRUE(waitFor([this] { return m_prompted > 0; }));
    EXPECT_FALSE(window);
    EXPECT_GT(requestsAtQuestion, 0) << "the read went first";

    waitFor([] { return false; }, 300);
    EXPECT_TRUE(busIdle());
    EXPECT_EQ(m_requests.load(), requestsAtQuestion) << "no write";
    EXPECT_EQ(m_asker.asked.size(), asked);
}

INSTANTIATE_TEST_SUITE_P(
    FiveWindows, WindowJobTest,
    ::testing::Values(WindowRow{"SensorDeviceCommands", &WindowJobTest::sensorCommands, true},
                      WindowRow{"CommandLineWindow", &WindowJobTest::commandLine},
                      WindowRow{"ArchiveDownloadDialog", &WindowJobTest::archiveDownload},
                      WindowRow{"DeviceSearchDialog", &WindowJobTest::deviceSearch},
                      WindowRow{"AddDeviceDialog", &WindowJobTest::addDevice, true}),
    [](const ::testing::TestParamInfo<WindowRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace vostrand::acquisition::ui
