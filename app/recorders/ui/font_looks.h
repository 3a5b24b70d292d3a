#pragma once

#include "recorders/window_look.h"

#include <QFont>

namespace vostrand::recorders::ui {

// A stored font look on a Qt font and back. An empty family keeps the fallback's.
QFont fontOf(const FontLook& look, const QFont& fallback = QFont());
FontLook lookOf(const QFont& font, quint32 colour);

} // namespace vostrand::recorders::ui
