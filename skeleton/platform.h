// The one place that chooses the platform: the real Windows and Direct3D 11 headers for
// the programs, or our stand-in of the same subset for the tests (natively, and
// cross-built for 32-bit Windows to prove the results on the target).
#pragma once

#ifdef STANDIN_PLATFORM
#include "standin/windows_api.h"
#include "standin/d3d11_api.h"
#else
#include <windows.h>
#include <d3d11.h>
#endif
