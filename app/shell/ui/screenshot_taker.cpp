/*
 * Runs one screenshot session. The main window's passShown signal is counted, and once the
 * requested number of passes is reached the window is grabbed as a PNG after a short drawing
 * delay. With a second file, a right-button drag is faked on a recorder chart and the window is
 * grabbed again kPassesAfterZoom passes later. finish then stops polling, and the pollingStopped
 * connection closes the window without saving. m_finished stops a late timer from acting twice,
 * and m_failed collects every error for the caller.
 */
#include "shell/ui/screenshot_taker.h"

#include "acquisition/acquisition_thread.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "shell/ui/main_window.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

namespace vostrand::shell::ui {

namespace {

// A plant that never answers must not keep the run alive.
constexpr int kGiveUpMs = 120000;
// Lets the list, the curves and the status bar draw the pass first.
constexpr int kDrawDelayMs = 400;

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// A pass count below 1 is raised to 1.
ScreenshotTaker::ScreenshotTaker(MainWindow& window, acquisition::AcquisitionThread& acquisition,
                                 QString file, std::optional<QString> zoomedFile, int passes,
                                 QTextStream& out, QTextStream& err)
    : m_window(window)
    , m_acquisition(acquisition)
    , m_file(std::move(file))
    , m_zoomedFile(std::move(zoomedFile))
    , m_passes(std::max(passes, 1))
    , m_out(out)
    , m_err(err)
{
    connect(&window, &MainWindow::passShown, this, &ScreenshotTaker::passShown);
    connect(&acquisition, &acquisition::AcquisitionThread::pollingStopped, this,
            [this] { m_window.closeWithoutSaving(); });
    // When the time runs out before the end, the run is marked failed. The first picture is still
    // taken if its pass was never reached, and then the run finishes.
    QTimer::singleShot(kGiveUpMs, this, [this] {
        if (m_finished)
            return;
        m_err << "vostrandnet: no " << m_passes << " passes within " << kGiveUpMs / 1000 << " s"
              << Qt::endl;
        m_failed = true;
        if (m_seen < m_passes)
            save(m_file);
        finish();
    });
}

// The counts are compared for equality, so each picture triggers once. For example, with 3 passes
// and a zoom file, the first grab follows pass 3, m_zoomedAt becomes 3 + 5 = 8, and the zoomed
// grab follows pass 8.
void ScreenshotTaker::passShown()
{
    ++m_seen;
    if (m_seen == m_passes)
        QTimer::singleShot(kDrawDelayMs, this, [this] { takeFirst(); });
    else if (m_zoomedAt && m_seen == *m_zoomedAt)
        QTimer::singleShot(kDrawDelayMs, this, [this] { takeZoomed(); });
}

void ScreenshotTaker::takeFirst()
{
    if (m_finished)
        return;
    save(m_file);
    if (!m_zoomedFile) {
        finish();
        return;
    }
    if (!zoomActiveRecorder()) {
        m_err << "vostrandnet: no recorder window to zoom" << Qt::endl;
        m_failed = true;
        finish();
        return;
    }
    m_zoomedAt = m_seen + kPassesAfterZoom;
}

void ScreenshotTaker::takeZoomed()
{
    if (m_finished)
        return;
    save(*m_zoomedFile);
    finish();
}

// A frame dragged with the right button over the middle of the curves.
bool ScreenshotTaker::zoomActiveRecorder()
{
    const auto windows = m_window.recorderWindows().windows();
    if (windows.empty())
        return false;
    // When the active subwindow is not a recorder window, or there is none, the cast gives null
    // and the first recorder is used instead.
    auto* active =
        qobject_cast<recorders::ui::RecorderWindow*>(m_window.mdiArea()->activeSubWindow());
    recorders::ui::RecorderWindow* recorder = active ? active : windows.front();
    QWidget* chart = recorder->chart();
    const QRect rect = recorder->chart()->axisRect()->rect();
    // The drag runs from 25% to 60% of the width and from a tenth below the top to a tenth above
    // the bottom. For a 1000 by 500 rect at 0,0, it goes from (250, 50) to (600, 449), because
    // bottom() is 499.
    const QPoint from(rect.left() + rect.width() * 25 / 100, rect.top() + rect.height() / 10);
    const QPoint to(rect.left() + rect.width() * 60 / 100, rect.bottom() - rect.height() / 10);
    // The press, two moves with the right button held, and the release imitate a real drag, so the
    // chart sees the same sequence of events a user would produce.
    sendMouse(chart, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    sendMouse(chart, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::RightButton);
    sendMouse(chart, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
    sendMouse(chart, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    return true;
}

void ScreenshotTaker::save(const QString& file)
{
    // The target folder is created first, so a path into a new folder can still be written.
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QPixmap picture = m_window.grab();
    if (picture.save(file, "PNG")) {
        m_out << "screenshot: " << QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())
              << " (" << picture.width() << "x" << picture.height() << ")" << Qt::endl;
    } else {
        m_err << "vostrandnet: cannot write " << file << Qt::endl;
        m_failed = true;
    }
}

void ScreenshotTaker::finish()
{
    m_finished = true;
    // If polling is still running, it is stopped, and the pollingStopped connection then closes
    // the window. Without a snapshot, or when polling is already stopped, the window closes
    // directly.
    if (m_window.snapshot() && m_window.snapshot()->state != acquisition::PollingState::Stopped)
        m_acquisition.stopPolling();
    else
        m_window.closeWithoutSaving();
}

} // namespace vostrand::shell::ui
