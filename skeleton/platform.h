// The one place that chooses the platform: the real Windows and Direct3D 11 headers in
// the Windows build, our stand-in of the same subset everywhere else.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <d3d11.h>
#else
#include "standin/windows_api.h"
#include "standin/d3d11_api.h"
#endif
