#pragma once

#include <qcustomplot.h>

namespace vostrand::recorders::ui {

// QCPAxis::coordToPixel of one axis as it stands, inline for a linear axis with the same
// arithmetic (so the very same pixels): a replot maps every vertex of every curve, and the
// call through the library costs more than the mapping. Other axes go through the library.
class AxisPixels
{
public:
    explicit AxisPixels(const QCPAxis* axis)
        : m_axis(axis)
        , m_linear(axis->scaleType() == QCPAxis::stLinear && !axis->rangeReversed())
        , m_horizontal(axis->orientation() == Qt::Horizontal)
        , m_lower(axis->range().lower)
        , m_size(axis->range().size())
        , m_extent(m_horizontal ? axis->axisRect()->width() : axis->axisRect()->height())
        , m_origin(m_horizontal ? axis->axisRect()->left() : axis->axisRect()->bottom())
    {}

    double operator()(double coord) const
    {
        if (!m_linear)
            return m_axis->coordToPixel(coord);
        if (m_horizontal)
            return (coord - m_lower) / m_size * m_extent + m_origin;
        return m_origin - (coord - m_lower) / m_size * m_extent;
    }

private:
    const QCPAxis* m_axis;
    bool m_linear;
    bool m_horizontal;
    double m_lower;
    double m_size;
    int m_extent;
    int m_origin;
};

} // namespace vostrand::recorders::ui
