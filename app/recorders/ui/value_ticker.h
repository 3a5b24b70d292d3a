#pragma once

#include <qcustomplot.h>

namespace vostrand::recorders::ui {

// Labels of a linear value axis in the form "#,##0.#####": thousands grouped, at most five
// decimals, the regional decimal separator.
class ValueTicker : public QCPAxisTicker
{
public:
    void setDecimalSeparator(QChar separator) { m_separator = separator; }
    void setMinorTicks(int count) { m_minorTicks = count; }

    static QString label(double value, QChar separator);

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;
    int getSubTickCount(double) override { return m_minorTicks; }

private:
    QChar m_separator = QLatin1Char(',');
    int m_minorTicks = 3;
};

} // namespace vostrand::recorders::ui
