// A watch of every event the window's thread handles, for benchmarks with a window.
#pragma once

#include <ctime>
#include <utility>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

namespace vostrand::bench {

// The longest event the window's thread handled: its wall time and the time the thread
// spent on a core, so that a stall of the loop can be told apart from a wait for a core.
struct LongestEvent
{
    double wallMs = 0;
    double cpuMs = 0;
    QString what;
};

// Times every event handled on the application's thread (not nested sends: they count in
// the event that sent them).
class EventTimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    static EventTimingApplication* instance()
    {
        return dynamic_cast<EventTimingApplication*>(QCoreApplication::instance());
    }

    LongestEvent takeLongest() { return std::exchange(m_longest, {}); }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        // Taken before the event: handling it may delete the receiver.
        const char* className = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        const int type = event->type();
        const double cpuBefore = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        const double wallMs = double(clock.nsecsElapsed()) / 1e6;
        if (wallMs > m_longest.wallMs) {
            m_longest = {wallMs, threadCpuMs() - cpuBefore,
                         QStringLiteral("%1 \"%2\", event %3")
                             .arg(QLatin1String(className), name)
                             .arg(type)};
        }
        return handled;
    }

private:
    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    int m_depth = 0;
    LongestEvent m_longest;
};

} // namespace vostrand::bench
