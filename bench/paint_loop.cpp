// Paints a number of frames on the null device and nothing else, for counting the
// instructions of a paint under callgrind (bench/count_instructions.sh):
//
//   <program>_paint_loop PAINTS [ours|glm]
#include <string>

#include "bench/glm_paint.h"
#include "bench/paint_setup.h"
#include "skeleton/frame_contract.h"
#include "tests/command_line.h"

int main(int argc, char** argv)
{
    long paints = 1000;
    std::string side = "ours";
    // One source for both programs' loops: the name is the file's, without its folder.
    std::string name = argc > 0 ? argv[0] : "paint_loop";
    const char* const Description =
        "Paints a number of frames on the null device and nothing else, for counting the instructions "
        "of a paint under callgrind.";
    // The table of options, one a line; each stores its value when given (tests/command_line.h).
    CommandLine options(name.substr(name.find_last_of('/') + 1), Description);
    options.Number("PAINTS", &paints, 1L, 1000000000L, "the paints (default 1000)");
    options.Choice("SIDE", &side, {"ours", "glm"}, "whose matrix code paints (default ours)");
    int status = options.Read(argc, argv);
    if (status >= 0)
        return status;
    void (*paint)(HWND) = side == "glm" ? GlmPaintScene : PaintScene;
    HWND window = PrepareBenchmarkPaint(800, 600);
    for (long i = 0; i < paints; ++i) {
        SceneTime = (double)i * TimeStep;
        paint(window);
    }
    return 0;
}
