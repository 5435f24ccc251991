// glm with no configuration: its scalar code, as the compiler vectorises it.
#include "bench/product_timing/glm_side.h"

TimedSide GlmPlainSide()
{
    return GlmSide("glm plain");
}
