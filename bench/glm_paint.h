// The program's paint with its matrices built by glm instead of our matrix operations:
// the same platform calls and render operations in the same order, for comparison.
// Each program's file (vestrel_glm_paint.cpp, quorlen_glm_paint.cpp) defines it.
#pragma once

#include "skeleton/platform.h"

void GlmPaintScene(HWND window);
