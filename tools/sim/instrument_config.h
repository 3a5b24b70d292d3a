#pragma once

#include "archive_config.h"
#include "value_shape.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <QtGlobal>

namespace vostrand::sim {

// What one simulated channel reports about itself and how its value moves.
struct ChannelConfig
{
    int unitCode = 0; // index into the program's units table; 0 = °C
    int dataType = 1; // 16 = 16-bit float, anything else a scaled integer
    int decimals = 1; // scale 10^−decimals for integer registers
    ValueShape shape;
    double setpoint = 0.0;
    double powerPercent = 0.0;
};

// What one simulated instrument is.
struct InstrumentConfig
{
    int address = 1;
    QString model;
    std::vector<ChannelConfig> channels;
    int lumirex = 0; // 0 none, 1 mantissa + exponent registers, 2 32-bit float, low word first
    quint16 configurationWord = 0x8001; // 0x013E
    quint16 descriptorSupport = 0xF000; // 0x013F: 0xF000 descriptors, 0xF001 also a file archive
    // What 0x0130 reports instead of the channels simulated: a broken or foreign instrument
    // claiming more channels than a device can have.
    std::optional<quint16> reportedChannels;
    quint64 seed = 1;
    // The clock at 0x0140 runs this many seconds ahead of the computer's (behind when
    // negative); a clock that refuses writes cannot be set.
    qint64 clockOffsetSeconds = 0;
    bool clockRefusesWrites = false;
    // Archive memory behind the archive registers; a file archive also wants 0xF001 above.
    std::optional<ArchiveConfig> archive;
    // The program window's base (`MPrg0160`); a program regulator (`Regtype` 3 in the
    // configuration word) has one at 0x0160 unless this says otherwise.
    std::optional<quint16> programWindow;
    bool noProgramWindow = false;
    // The program memory refuses (exception) step types the layout does not support.
    bool refusesUnsupportedSteps = false;
    // Simulated seconds per second of the program runner behind the run-state registers.
    double programTimeScale = 1.0;
    // Faults for checked writes: after this many writes the instrument answers nothing more;
    // a register listed here keeps at most its limit (signed), whatever is written.
    std::optional<int> silentAfterWrites;
    std::map<quint16, qint16> clamps;
    // Parameter registers (channel 0's addresses, for every channel) the instrument lacks
    // (every request refused) or will not let a computer write.
    std::set<quint16> absentRegisters;
    std::set<quint16> readOnlyRegisters;
};

} // namespace vostrand::sim
