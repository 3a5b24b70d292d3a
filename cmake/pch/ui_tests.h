// The widget tests: the windows' headers and the test framework.
#pragma once

#include "qt_widgets.h"

#include <gtest/gtest.h>
