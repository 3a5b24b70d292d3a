#pragma once

#include <optional>

#include <QtGlobal>

namespace vostrand::sim {

// A block of registers with behaviour of its own (clock, program window, archive memory...).
// An instrument asks its regions before its built-in map, so a new region needs no change there.
class RegisterRegion
{
public:
    virtual ~RegisterRegion() = default;

    virtual bool covers(quint16 address) const = 0;
    // Null refuses the read (the instrument answers exception 02).
    virtual std::optional<quint16> read(quint16 address, double seconds) = 0;
    // False refuses the write (the instrument answers exception 02).
    virtual bool write(quint16 address, quint16 value, double seconds) = 0;
    // After a whole read that started in this region: a window that streams moves on here.
    virtual void readDone(quint16 /*start*/, int /*count*/) {}
    // True while the region makes its instrument answer nothing at all.
    virtual bool silent() const { return false; }
};

} // namespace vostrand::sim
