// glm's SIMD configuration with 16-byte aligned types.
#define GLM_FORCE_INTRINSICS
#define GLM_FORCE_DEFAULT_ALIGNED_GENTYPES
#include "bench/product_timing/glm_side.h"

TimedSide GlmAlignedSide()
{
    return GlmSide("glm aligned");
}
