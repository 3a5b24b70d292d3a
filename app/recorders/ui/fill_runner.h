#pragma once

#include "recorders/recorder_fill.h"

#include <functional>
#include <memory>
#include <thread>

#include <QObject>
#include <QTimer>

namespace vostrand::recorders::ui {

// Runs a fill on a worker thread for a window: progress in steps of 5·⌊√N⌋ lines, the
// doubled-gap question asked on the window's thread (the fill waits for the answer, the
// window does not), and cancelling when the window goes.
class FillRunner : public QObject
{
    Q_OBJECT

public:
    using Ask = std::function<bool(const RecorderFill::GapQuestion& question)>;

    FillRunner(std::unique_ptr<RecorderFill> fill, Ask ask, QObject* parent = nullptr);
    // Stops the fill and waits for its thread.
    ~FillRunner() override;

    void start();
    FillResult takeResult() { return m_fill->takeResult(); }

signals:
    void progress(qint64 done, qint64 total, qint64 lineNumber);
    void finished();
    void cancelled();

private:
    void runStep();
    void stepDone(RecorderFill::Step step);
    void showProgress();

    std::unique_ptr<RecorderFill> m_fill;
    Ask m_ask;
    std::jthread m_worker;
    QTimer m_progressTimer;
    qint64 m_step = 1;
    qint64 m_shownLine = -1;
};

} // namespace vostrand::recorders::ui
