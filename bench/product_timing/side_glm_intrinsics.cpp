// glm's SIMD configuration: its SSE2 code on its default (packed) types.
#define GLM_FORCE_INTRINSICS
#include "bench/product_timing/glm_side.h"

TimedSide GlmIntrinsicsSide()
{
    return GlmSide("glm intrinsics");
}
