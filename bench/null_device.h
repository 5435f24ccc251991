// A Direct3D device that does nothing: every call returns at once, formats nothing and
// records nothing, so that a benchmark of a paint measures the programs' own work.
#pragma once

#include "skeleton/platform.h"

// Points Context, SwapChain, RenderTargetView, DepthStencilView and ConstantBuffer at
// objects of the null device and sets CreateResult to 0, as after a full creation.
void UseNullDevice();

// The 64 bytes every Map of the null device hands out: after a paint they hold the
// last matrix written.
const float* NullConstantBufferContents();
