/*
 * Keeps the instrument's clock as an offset in seconds from the computer's clock. Reads turn the
 * shifted current time into the six fields, and writes collect fields until the last one
 * re-derives the offset.
 */
#include "device_clock.h"

namespace vostrand::sim {

DeviceClock::DeviceClock(qint64 offsetSeconds, bool refusesWrites)
    : m_offsetSeconds(offsetSeconds)
    , m_refusesWrites(refusesWrites)
{}

bool DeviceClock::covers(quint16 address) const
{
    return address >= kFirst && address < kFirst + kFields;
}

std::optional<quint16> DeviceClock::read(quint16 address, double /*seconds*/)
{
    // Relies on covers having placed the address in the six-word range; each read takes a fresh
    // current time.
    return fieldsOf(now())[address - kFirst];
}

bool DeviceClock::write(quint16 address, quint16 value, double /*seconds*/)
{
    if (m_refusesWrites)
        return false;
    const int index = address - kFirst;
    // Earlier fields are kept between writes, so single-register writes also set the clock if the
    // second is written last.
    m_written[index] = value;
    // The clock is set when its last field arrives, as one write of six registers ends.
    if (index == kFields - 1) {
        const QDateTime set = dateTimeOf(m_written);
        // An impossible date refuses only that last write; the fields stored before it stay as
        // written.
        if (!set.isValid())
            return false;
        // Example: writing a time one hour after the computer's current time gives an offset of
        // 3600 seconds.
        m_offsetSeconds = QDateTime::currentDateTime().secsTo(set);
    }
    return true;
}

QDateTime DeviceClock::now() const
{
    return QDateTime::currentDateTime().addSecs(m_offsetSeconds);
}

DeviceClock::Fields DeviceClock::fieldsOf(const QDateTime& dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    return {static_cast<quint16>(date.year() - 2000), static_cast<quint16>(date.month()),
            static_cast<quint16>(date.day()),         static_cast<quint16>(time.hour()),
            static_cast<quint16>(time.minute()),      static_cast<quint16>(time.second())};
}

QDateTime DeviceClock::dateTimeOf(const Fields& fields)
{
    return QDateTime(QDate(2000 + fields[0], fields[1], fields[2]),
                     QTime(fields[3], fields[4], fields[5]));
}

} // namespace vostrand::sim
