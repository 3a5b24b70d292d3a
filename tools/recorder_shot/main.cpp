// Pictures of a live recorder over the demo plant, as a user sees them: the main window with
// one recorder after some polling passes, then the same recorder zoomed with the mouse and fed
// for more passes (the zoom stays). The recorder windows are wired to the main window the way
// the program does it.
//
//   vostrand-recorder-shot FIRST.png ZOOMED.png [PASSES] [TILED.png]
// With TILED.png, two more recorders are opened, the three tiled, and pictured too.
#include "acquisition/acquisition_thread.h"
#include "acquisition/demo_plant.h"
#include "acquisition/polling_texts.h"
#include "core/config_location.h"
#include "core/config_store.h"
#include "core/helper_library.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/ui/main_window.h"
#include "core/ui/message_asker.h"
#include "recorders/acquisition_recorder_station.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"

#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

namespace {

using vostrand::acquisition::AcquisitionThread;
using vostrand::acquisition::SnapshotPtr;
using vostrand::recorders::ui::RecorderWindow;
using vostrand::recorders::ui::RecorderWindows;

// The global position is derived from the widget-local point. `sendEvent` delivers the event
// synchronously, so the chart has handled it before this returns.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A frame dragged with the right button over the middle of the curves.
void zoomWithTheMouse(RecorderWindow& window)
{
    QWidget* chart = window.chart();
    // For an axis rect of 1000x500 at (50,20), the frame runs from (300,70) to (650,469);
    // `bottom()` is top + height - 1 = 519.
    const QRect rect = window.chart()->axisRect()->rect();
    const QPoint from(rect.left() + rect.width() * 25 / 100, rect.top() + rect.height() / 10);
    const QPoint to(rect.left() + rect.width() * 60 / 100, rect.bottom() - rect.height() / 10);
    // The right button stays in `buttons` during both moves, so the chart sees one continuous
    // right-button drag ending at the release.
    sendMouse(chart, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    sendMouse(chart, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::RightButton);
    sendMouse(chart, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
    sendMouse(chart, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
}

// Pictures the window as currently rendered. On a failed PNG write nothing is printed and the
// caller sets the exit status to 1.
bool save(QWidget& window, const QString& file, QTextStream& out)
{
    const QPixmap picture = window.grab();
    if (!picture.save(file, "PNG"))
        return false;
    out << "screenshot: " << file << " (" << picture.width() << "x" << picture.height() << ")"
        << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QApplication::arguments();
    // Fewer than two file arguments ends with status 2 before anything starts.
    if (args.size() < 3) {
        err << "usage: vostrand-recorder-shot FIRST.png ZOOMED.png [PASSES]" << Qt::endl;
        return 2;
    }
    const QString first = args.at(1);
    const QString zoomed = args.at(2);
    // Without a PASSES argument the count is 90. Any given value below 2, including text that
    // `toInt` turns into 0, becomes 2.
    const int passes = args.size() > 3 ? std::max(args.at(3).toInt(), 2) : 90;
    // When this is empty, polling stops right after the zoomed picture.
    const QString tiled = args.size() > 4 ? args.at(4) : QString();

    vostrand::acquisition::DemoPlant plant;
    if (const auto error = plant.start()) {
        err << "demo: " << *error << Qt::endl;
        return 1;
    }
    vostrand::core::Lang lang;
    const QString configFile = vostrand::core::ConfigLocation(plant.configFolder()).iniFilePath();
    std::unique_ptr<vostrand::core::Station> station = plant.station();

    // The plant's Modbus TCP controller needs the helper library's frame conversion.
    const vostrand::core::HelperLibrary library(vostrand::core::HelperLibrary::searchPaths(
        vostrand::core::ConfigStore(configFile).installPath(),
        QCoreApplication::applicationDirPath()));
    // Captures `library` by reference; `library` is declared before the thread and the window, so
    // it is destroyed after them.
    const vostrand::comm::AsciiToTcpConverter convert =
        [&library](const QByteArray& ascii, int transactionId, QByteArray& tcp) {
            return library.convertModbusAsciiToTcp(ascii, transactionId, tcp);
        };

    vostrand::core::ui::MainWindowSetup setup;
    setup.convert = convert;
    setup.configFile = configFile;
    setup.programFolder = QCoreApplication::applicationDirPath();
    setup.layout = station->windowLayout();
    setup.settings = station->settings();
    // Polling starts at once with no startup delay, so passes arrive as soon as the event loop
    // runs.
    setup.startPolling = true;
    setup.startupDelayMs = 0;
    setup.regional = vostrand::core::RegionalFormat::russian();
    AcquisitionThread::Setup threadSetup;
    // `station` is empty after this move, which is why its layout and settings were read into
    // `setup` first.
    threadSetup.station = std::move(station);
    threadSetup.texts = vostrand::acquisition::PollingTexts::fromLang(lang);
    threadSetup.convert = convert;
    AcquisitionThread acquisition(std::move(threadSetup));
    vostrand::core::ui::MainWindow window(acquisition, lang, std::move(setup));
    window.resize(1400, 900);

    vostrand::core::ui::MessageAsker asker;
    vostrand::recorders::AcquisitionRecorderStation link(acquisition, &window, configFile);
    RecorderWindows recorders(*window.mdiArea(), lang, asker, link,
                              vostrand::core::RegionalFormat::russian());
    QObject::connect(&acquisition, &AcquisitionThread::snapshotPublished, &recorders,
                     &RecorderWindows::feed);

    // Shared by the pass handler below: the first recorder, passes counted since it opened, the
    // last pass handled and the exit status.
    RecorderWindow* recorder = nullptr;
    int seen = 0;
    int lastPass = -1;
    int status = 0;
    QObject::connect(&window, &vostrand::core::ui::MainWindow::passShown, &window, [&](int pass) {
        // A pass shown more than once is counted only once.
        if (pass == lastPass)
            return;
        lastPass = pass;
        // The first new pass only opens the recorder; counting starts with the next pass. If no
        // recorder opens, the next pass tries again.
        if (!recorder) {
            recorder = recorders.openLiveRecorderOfActiveSensors();
            if (recorder)
                recorder->showMaximized();
            return;
        }
        // Pictures are taken at `passes`, `passes`+20 and `passes`+30 counted passes; with the
        // default 90 that is 90, 110 and 120.
        ++seen;
        if (seen == passes) {
            if (!save(window, first, out))
                status = 1;
            zoomWithTheMouse(*recorder);
        } else if (seen == passes + 20) {
            if (!save(window, zoomed, out))
                status = 1;
            if (tiled.isEmpty()) {
                acquisition.stopPolling();
                return;
            }
            // Leaves the maximized state before opening two more recorders, so that `tile`
            // arranges all three.
            recorder->showNormal();
            recorders.openLiveRecorder({recorder->model().row(0), recorder->model().row(1)},
                                       QStringLiteral("Печь 1"));
            recorders.openLiveRecorder(
                {recorder->model().row(8), recorder->model().row(9), recorder->model().row(10)});
            recorders.tile();
        } else if (seen == passes + 30) {
            if (!save(window, tiled, out))
                status = 1;
            acquisition.stopPolling();
        }
    });
    // Stopping polling closes the recorders and then the main window, which ends `exec`.
    QObject::connect(&acquisition, &AcquisitionThread::pollingStopped, &window, [&] {
        recorders.closeAll();
        window.closeWithoutSaving();
    });
    // A 600000 ms watchdog closes the window with status 1 if the sequence has not ended by then.
    QTimer::singleShot(600000, &window, [&] {
        err << "no passes within 10 minutes" << Qt::endl;
        status = 1;
        window.closeWithoutSaving();
    });
    window.show();
    QApplication::exec();
    // 0 only when every picture was saved and the watchdog did not fire.
    return status;
}
