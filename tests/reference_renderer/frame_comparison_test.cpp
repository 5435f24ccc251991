// The comparison of a captured frame with a reference frame, on a small Vestrel frame and
// altered copies of it: what a second rasteriser may differ in passes, a wrong colour
// away from the edges fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "reference_renderer/frame_comparison.h"
#include "reference_renderer/reference_scenes.h"

namespace {

const int Width = 400, Height = 300;  // large enough that its edges are under 0.5 % of it

ReferenceFrame VestrelFrame()
{
    ReferenceFrame frame;
    EXPECT_EQ(RenderReferenceFrame(CubePipeline(Width, Height),
                                   SceneDraws(ReferenceProgram::Vestrel, 40, Width, Height, 0), &frame),
              "");
    return frame;
}

uint8_t Shifted(int value, int by)
{
    return (uint8_t)std::min(255, std::max(0, value + by));
}

}  // namespace

TEST(FrameComparison, PassesWhatAnotherRasteriserMayDrawAndFailsWrongColours)
{
    const ReferenceFrame reference = VestrelFrame();
    const size_t centre = ((size_t)Height / 2 * Width + Width / 2) * 3;
    ASSERT_GE(reference.Primitive[(size_t)Height / 2 * Width + Width / 2], 0) << "the cube must cover the centre";

    struct Case {
        const char* Name;
        std::vector<uint8_t> Captured;
        bool Passes;
    };
    std::vector<Case> cases;
    cases.push_back({"the same frame", reference.Rgb, true});

    std::vector<uint8_t> within = reference.Rgb;
    for (size_t i = 0; i < within.size(); ++i)
        within[i] = Shifted(within[i], i % 2 ? ChannelTolerance : -ChannelTolerance);
    cases.push_back({"every channel off by the tolerance", within, true});

    std::vector<uint8_t> oneOff = reference.Rgb;
    oneOff[centre + 1] = Shifted(oneOff[centre + 1], ChannelTolerance + 1);
    cases.push_back({"one pixel inside a face one level beyond the tolerance", oneOff, false});

    std::vector<uint8_t> moved = reference.Rgb;  // the picture one pixel to the right
    for (int y = 0; y < Height; ++y)
        for (int x = Width - 1; x > 0; --x)
            for (int c = 0; c < 3; ++c)
                moved[((size_t)y * Width + x) * 3 + c] = reference.Rgb[((size_t)y * Width + x - 1) * 3 + c];
    cases.push_back({"the picture moved by one pixel", moved, true});

    std::vector<uint8_t> patch = reference.Rgb;  // 5 x 5 pixels of another colour in a face
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            size_t at = centre + ((size_t)(dy * Width + dx)) * 3;
            patch[at] = 255 - patch[at];
        }
    cases.push_back({"a patch of another colour inside a face", patch, false});

    for (const Case& c : cases) {
        FrameComparison result = CompareFrames(reference, c.Captured.data());
        EXPECT_EQ(result.Passes(), c.Passes)
            << c.Name << ": " << result.Within << " of " << result.Pixels << " within, " << result.OutsideAtEdge
            << " of the " << result.Outside() << " others at an edge, worst " << result.WorstDifference;
        EXPECT_EQ(PixelsWithin(reference, c.Captured.data()), result.Within) << c.Name;
    }
    FrameComparison movedResult = CompareFrames(reference, moved.data());
    EXPECT_GT(movedResult.Outside(), 0u) << "moving the picture must change pixels, all of them at edges";
    EXPECT_EQ(movedResult.OutsideAtEdge, movedResult.Outside());
}
