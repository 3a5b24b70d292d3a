#pragma once

#include <qcustomplot.h>

namespace vostrand::recorders::ui {

// Labels of a logarithmic value axis in the form "#.0E+00".
class LogValueTicker : public QCPAxisTickerLog
{
public:
    void setDecimalSeparator(QChar separator) { m_separator = separator; }

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;

private:
    QChar m_separator = QLatin1Char(',');
};

} // namespace vostrand::recorders::ui
