#pragma once

#include "panel/program_profile.h"

#include <vector>

#include <QSharedPointer>
#include <qcustomplot.h>

namespace vostrand::recorders::ui {
class DayTicker;
}

namespace vostrand::panel::ui {

// The chart below the panel's tabs: a program's setpoint against the time from its start,
// each step's end marked with its number, and the current step drawn again, thicker. The
// time axis is the recorders' tick layout, counting hours from the start instead of dates.
class ProfileChart : public QCustomPlot
{
    Q_OBJECT

public:
    explicit ProfileChart(const QString& axisTitle, QWidget* parent = nullptr);

    void showProfile(const ProgramProfile& profile);
    void clearProfile();

    // What is drawn, for tests: the profile's and the current step's points.
    int profilePointCount() const;
    int currentPointCount() const;

private:
    void fitRanges(const std::vector<ProfilePoint>& points);

    QCPGraph* m_profile = nullptr;
    QCPGraph* m_current = nullptr;
    std::vector<QCPItemText*> m_marks;
    QSharedPointer<recorders::ui::DayTicker> m_ticker;
};

} // namespace vostrand::panel::ui
