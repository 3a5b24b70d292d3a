#pragma once

#include "recorders/interval_statistics.h"
#include "recorders/recorder_model.h"

#include <optional>

#include <QObject>
#include <QString>

class QWidget;

namespace vostrand::recorders::ui {

class RecorderChart;
struct RecorderEnvironment;

// The Ctrl+click marks of one recorder window: the first mark draws its cross and waits; the
// second runs the statistics of the interval, writes its spectrum to the data folder, shows the
// result box and, on Yes, opens the spectrum in a new file view.
class IntervalAnalysis : public QObject
{
    Q_OBJECT

public:
    IntervalAnalysis(const RecorderModel& model, RecorderChart& chart,
                     const RecorderEnvironment& environment, QWidget* window);

    // A Ctrl+click on point `row` (a store row) of series `series`.
    void mark(int series, qint64 row);
    bool hasPendingMark() const { return m_pending.has_value(); }
    // "Статистика и БПФ": how to mark an interval.
    void showHelp();

    // The series' numeric points: their times, values and store rows.
    struct Points
    {
        std::vector<double> times;
        std::vector<double> values;
        std::vector<qint64> rows;
    };
    static Points pointsOf(const RecorderModel& model, int series);

private:
    struct Pending
    {
        int series = -1;
        qint64 row = -1;
        IntervalMark mark;
    };

    void analyse(const Pending& first, const Pending& second);
    void tell(const QString& message);

    const RecorderModel& m_model;
    RecorderChart& m_chart;
    const RecorderEnvironment& m_environment;
    QWidget* m_window;
    std::optional<Pending> m_pending;
};

} // namespace vostrand::recorders::ui
