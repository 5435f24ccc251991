// What a benchmarked paint runs on: a window of the stand-in platform whose calls are
// not journalled, and the null device.
#pragma once

#include "skeleton/platform.h"

// Opens the stand-in window with the given client size, turns the journal off and
// points the device handles at the null device. Returns the window to paint.
HWND PrepareBenchmarkPaint(LONG clientWidth, LONG clientHeight);
