#pragma once

#include <QString>
#include <QtGlobal>

namespace vostrand::recorders {

// A font as the stored layouts keep it. Colours are 0x00BBGGRR colour values.
struct FontLook
{
    QString name;
    int size = 8; // points
    quint32 colour = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const FontLook&) const = default;
};

// Where a window stands in the area of windows, as the companions and layouts keep it.
struct WindowFrame
{
    static constexpr int kDefaultLeft = 200;
    static constexpr int kDefaultTop = 200;
    static constexpr int kDefaultWidth = 339;
    static constexpr int kDefaultHeight = 439;

    int left = kDefaultLeft;
    int top = kDefaultTop;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    bool maximised = false;

    bool operator==(const WindowFrame&) const = default;
};

} // namespace vostrand::recorders
