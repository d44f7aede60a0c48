// Shared by the graphics tests: a VGA machine's library started in a mode.
#pragma once
#include <gtest/gtest.h>

#include "platform/graphics/graphics.h"

inline void start(int mode) {
  pc::graphics_reset(pc::Adapter::VGA);
  int driver = pc::VGA, m = mode;
  pc::initgraph(&driver, &m, "");
  ASSERT_EQ(pc::graphresult(), pc::grOk);
}
