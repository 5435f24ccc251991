// Paints a number of frames on the null device and nothing else, for counting the
// instructions of a paint under callgrind (bench/count_instructions.sh):
//
//   <program>_paint_loop PAINTS [ours|glm]
#include <cstdlib>
#include <cstring>

#include "bench/glm_paint.h"
#include "bench/paint_setup.h"
#include "skeleton/frame_contract.h"

int main(int argc, char** argv)
{
    long paints = argc > 1 ? std::atol(argv[1]) : 1000;
    void (*paint)(HWND) = argc > 2 && std::strcmp(argv[2], "glm") == 0 ? GlmPaintScene : PaintScene;
    HWND window = PrepareBenchmarkPaint(800, 600);
    for (long i = 0; i < paints; ++i) {
        SceneTime = (double)i * TimeStep;
        paint(window);
    }
    return 0;
}
