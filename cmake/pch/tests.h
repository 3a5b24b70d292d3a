// The test framework on top of the headers of the rooms under test.
#pragma once

#include "qt_core.h"

#include <gtest/gtest.h>
