#pragma once

#include "register_region.h"

#include <array>

#include <QDateTime>

namespace vostrand::sim {

// The instrument's clock at 0x0140: year − 2000, month, day, hour, minute, second. It runs
// with the computer's clock, shifted by the instrument's offset; a write of all six fields
// sets it (as one write of six registers does), unless the instrument refuses clock writes.
class DeviceClock : public RegisterRegion
{
public:
    static constexpr quint16 kFirst = 0x0140;
    static constexpr int kFields = 6;

    DeviceClock(qint64 offsetSeconds, bool refusesWrites);

    bool covers(quint16 address) const override;
    std::optional<quint16> read(quint16 address, double seconds) override;
    bool write(quint16 address, quint16 value, double seconds) override;

    QDateTime now() const;

private:
    using Fields = std::array<quint16, kFields>;

    static Fields fieldsOf(const QDateTime& dateTime);
    static QDateTime dateTimeOf(const Fields& fields);

    qint64 m_offsetSeconds;
    const bool m_refusesWrites;
    Fields m_written{};
};

} // namespace vostrand::sim
