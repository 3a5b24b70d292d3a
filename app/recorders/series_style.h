#pragma once

#include <QString>
#include <QtGlobal>

namespace vostrand::recorders {

// How one series is drawn; what the series factory sets and the window's dialogs change.
struct SeriesStyle
{
    QString title;
    bool active = true;
    quint32 colour = 0; // 0x00BBGGRR
    int width = 1;
    int normalWidth = 1; // the width to go back to after a highlight
    bool dotted = false;
    bool rightAxis = false;
    bool marksVisible = false;
    int marksSize = 8;
    bool polar = false; // circular mode

    bool operator==(const SeriesStyle&) const = default;
};

} // namespace vostrand::recorders
