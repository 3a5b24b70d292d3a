#pragma once

#include <QString>
#include <qcustomplot.h>

namespace vostrand::recorders::ui {

// Ticks of the time axis, whose coordinates are day numbers in local time: steps of whole
// seconds, minutes, hours and days, so that ticks fall on the hour and at midnight; labels in
// "dd.MM.yy hh:mm", with seconds once the window is narrower than 4 minutes. A spectrum's
// frequencies get plain numbers; a program's profile gets elapsed hours, minutes, seconds.
class DayTicker : public QCPAxisTicker
{
public:
    void setNumeric(bool numeric) { m_numeric = numeric; }
    // Days from a start rather than dates: labels "hh:mm:ss" with hours beyond 24, for a
    // program's profile.
    void setElapsed(bool elapsed) { m_elapsed = elapsed; }
    void setMinorTicks(int count) { m_minorTicks = count; }
    void setDecimalSeparator(QChar separator) { m_separator = separator; }
    const QString& format() const { return m_format; }
    // "26:30:00" for 1.1041666 days.
    static QString elapsedLabel(double days);

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;

private:
    bool m_numeric = false;
    bool m_elapsed = false;
    int m_minorTicks = 3;
    QChar m_separator = QLatin1Char(',');
    QString m_format;
};

} // namespace vostrand::recorders::ui
