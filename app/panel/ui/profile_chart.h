#pragma once

#include "core/text_table.h"
#include "panel/program_profile.h"
#include "panel/run_chart.h"

#include <optional>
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
    // The programs tab: a channel's running program, titled, with the setpoint, temperature
    // and power at the current position, the power on the right axis, and a legend.
    void showRunning(const RunChart& chart, const core::TextTable& texts);

    // What is drawn, for tests: the profile's and the current step's points.
    int profilePointCount() const;
    int currentPointCount() const;
    // The three marks at the current position that have a value.
    int positionPointCount() const;
    bool legendCoversPlot() const;

private:
    void fitRanges(const std::vector<ProfilePoint>& points);
    void drawProfile(const ProgramProfile& profile);
    void setRunning(bool running);

    QCPGraph* m_profile = nullptr;
    QCPGraph* m_current = nullptr;
    QCPGraph* m_setpoint = nullptr;
    QCPGraph* m_temperature = nullptr;
    QCPGraph* m_power = nullptr; // on the right axis
    QString m_axisTitle;
    std::vector<QCPItemText*> m_marks;
    // The editor's profile as last drawn: the editor shows its program again after every
    // transfer, and a replot of an unchanged chart would only hold up the window.
    std::optional<ProgramProfile> m_shownProfile;
    QSharedPointer<recorders::ui::DayTicker> m_ticker;
};

} // namespace vostrand::panel::ui
