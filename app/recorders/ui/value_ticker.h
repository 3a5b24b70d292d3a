#pragma once

#include <qcustomplot.h>

namespace vostrand::recorders::ui {

// Labels of a linear value axis in the form "#,##0.#####": thousands grouped, at most five
// decimals, the regional decimal separator.
class ValueTicker : public QCPAxisTicker
{
public:
    void setDecimalSeparator(QChar separator) { m_separator = separator; }

    static QString label(double value, QChar separator);

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;

private:
    QChar m_separator = QLatin1Char(',');
};

} // namespace vostrand::recorders::ui
