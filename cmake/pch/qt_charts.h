// The chart library's one header pulls in whole Qt modules; the rooms that draw charts
// compile it once.
#pragma once

#include "qt_widgets.h"

#include <qcustomplot.h>
