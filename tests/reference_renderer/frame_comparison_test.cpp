// The comparison of a captured frame with a reference frame, on a small Vestrel frame and
// altered copies of it: what Direct3D's rules let a second rasteriser draw passes (a level
// of rounding, coverage moved by a pixel on edges, a sliver's colour carried past its
// face's gradient end on an edge between two faces), a colour they do not allow fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "reference_renderer/frame_comparison.h"
#include "reference_renderer/reference_scenes.h"

namespace {

const int Width = 400, Height = 300;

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

size_t At(int x, int y)
{
    return (size_t)y * Width + x;
}

// Whether two triangles show different faces, or one shows none.
bool OtherFace(const ReferenceFrame& frame, int32_t a, int32_t b)
{
    if (a < 0 || b < 0)
        return a != b;
    return frame.PrimitiveLine[a] != frame.PrimitiveLine[b];
}

const std::vector<std::array<float, 3>>& LineOf(const ReferenceFrame& frame, int32_t primitive)
{
    return frame.LineColours[frame.PrimitiveLine[primitive]];
}

int LargestDifferenceAt(const ReferenceFrame& reference, const std::vector<uint8_t>& captured, size_t at)
{
    int largest = 0;
    for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(reference.Rgb[at * 3 + c] - captured[at * 3 + c]));
    return largest;
}

}  // namespace

TEST(FrameComparison, PassesWhatTheRulesAllowAndFailsOtherColours)
{
    const ReferenceFrame reference = VestrelFrame();
    const size_t centre = At(Width / 2, Height / 2);
    ASSERT_GE(reference.Primitive[centre], 0) << "the cube must cover the centre";

    // A pixel of a side face (one with a gradient) on its edge with another face.
    auto hasGradient = [&](int32_t p) { return LineOf(reference, p).size() > 1; };
    int edgeX = -1, edgeY = 0;
    for (int y = 1; y < Height && edgeX < 0; ++y)
        for (int x = 0; x < Width && edgeX < 0; ++x) {
            int32_t above = reference.Primitive[At(x, y - 1)], own = reference.Primitive[At(x, y)];
            if (above >= 0 && own >= 0 && OtherFace(reference, above, own))
                edgeX = x, edgeY = hasGradient(own) ? y : y - 1;
        }
    ASSERT_GE(edgeX, 0) << "the frame must show an edge between two faces";
    const size_t edge = At(edgeX, edgeY);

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
    oneOff[centre * 3 + 1] = Shifted(oneOff[centre * 3 + 1], ChannelTolerance + 1);
    cases.push_back({"one pixel inside a face one level beyond the tolerance", oneOff, false});

    // Coverage one pixel further on every edge: each edge pixel shows its left neighbour's triangle.
    std::vector<uint8_t> flipped = reference.Rgb;
    for (int y = 0; y < Height; ++y)
        for (int x = 1; x < Width; ++x)
            if (OtherFace(reference, reference.Primitive[At(x - 1, y)], reference.Primitive[At(x, y)]))
                std::copy_n(&reference.Rgb[At(x - 1, y) * 3], 3, &flipped[At(x, y) * 3]);
    cases.push_back({"coverage moved by a pixel on every edge", flipped, true});

    // The edge pixel's own face carried 3.5 % of its span past one end, saturated.
    std::vector<uint8_t> sliver = reference.Rgb;
    {
        const std::vector<std::array<float, 3>>& ends = LineOf(reference, reference.Primitive[edge]);
        ASSERT_EQ(ends.size(), 2u) << "the edge pixel's face must have a gradient";
        for (int ch = 0; ch < 3; ++ch) {
            double end = ends[1][ch], other = ends[0][ch];
            sliver[edge * 3 + ch] = (uint8_t)std::lround(255 * std::clamp(end + 0.035 * (end - other), 0.0, 1.0));
        }
        ASSERT_GT(std::abs(sliver[edge * 3] - reference.Rgb[edge * 3]) +
                      std::abs(sliver[edge * 3 + 1] - reference.Rgb[edge * 3 + 1]) +
                      std::abs(sliver[edge * 3 + 2] - reference.Rgb[edge * 3 + 2]),
                  3 * ChannelTolerance)
            << "the carried colour must differ from the reference";
    }
    cases.push_back({"a sliver's colour carried past its face's gradient end, on an edge", sliver, true});

    // Where a face stops a pixel early on the cube's outline, a face behind it shows.
    std::vector<uint8_t> behind = reference.Rgb;
    size_t outline = reference.Primitive.size();
    int behindLine = -1;
    for (int y = 1; y + 1 < Height && outline == reference.Primitive.size(); ++y)
        for (int x = 1; x + 1 < Width; ++x) {
            int32_t own = reference.Primitive[At(x, y)];
            uint64_t others = own < 0 ? 0
                                      : reference.Covering[At(x, y)] & ~((uint64_t)1 << reference.PrimitiveLine[own]);
            if (others && reference.Primitive[At(x + 1, y)] < 0) {
                outline = At(x, y);
                while (!(others >> ++behindLine & 1)) {}
                break;
            }
        }
    ASSERT_LT(outline, reference.Primitive.size()) << "the cube's outline must have a face behind a face";
    for (int ch = 0; ch < 3; ++ch)
        behind[outline * 3 + ch] = (uint8_t)std::lround(255 * reference.LineColours[behindLine][0][ch]);
    ASSERT_GT(std::abs(behind[outline * 3] - reference.Rgb[outline * 3]) +
                  std::abs(behind[outline * 3 + 1] - reference.Rgb[outline * 3 + 1]) +
                  std::abs(behind[outline * 3 + 2] - reference.Rgb[outline * 3 + 2]),
              3 * ChannelTolerance)
        << "the face behind must differ in colour from the one in front";
    cases.push_back({"a face behind on the outline, where the one in front stops early", behind, true});

    std::vector<uint8_t> foreignAtEdge = reference.Rgb;
    foreignAtEdge[edge * 3] = 255, foreignAtEdge[edge * 3 + 1] = 0, foreignAtEdge[edge * 3 + 2] = 255;
    cases.push_back({"a foreign colour on the edge", foreignAtEdge, false});

    std::vector<uint8_t> carriedInside = reference.Rgb;
    std::copy_n(&sliver[edge * 3], 3, &carriedInside[centre * 3]);
    cases.push_back({"the carried colour inside a face", carriedInside, reference.Primitive[centre] < 0});

    std::vector<uint8_t> patch = reference.Rgb;  // 5 x 5 pixels of another colour in a face
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            size_t at = At(Width / 2 + dx, Height / 2 + dy) * 3;
            patch[at] = 255 - patch[at];
        }
    cases.push_back({"a patch of another colour inside a face", patch, false});

    // The face at the centre with its red and blue swapped.
    std::vector<uint8_t> swapped = reference.Rgb;
    for (size_t at = 0; at < reference.Primitive.size(); ++at)
        if (reference.Primitive[at] >= 0 && !OtherFace(reference, reference.Primitive[at], reference.Primitive[centre]))
            std::swap(swapped[at * 3], swapped[at * 3 + 2]);
    ASSERT_NE(swapped, reference.Rgb) << "the centre's face must have red and blue apart";
    cases.push_back({"a face with its red and blue swapped", swapped, false});

    for (const Case& c : cases) {
        FrameComparison result = CompareFrames(reference, c.Captured.data());
        EXPECT_EQ(result.Passes(), c.Passes)
            << c.Name << ": " << result.Within << " of " << result.Pixels << " within, " << result.OutsideAtEdge
            << " of the " << result.Outside() << " others on an edge, " << result.Unexplained << " unexplained, worst "
            << result.WorstDifference;
        EXPECT_EQ(PixelsWithin(reference, c.Captured.data()), result.Within) << c.Name;
    }
    FrameComparison flippedResult = CompareFrames(reference, flipped.data());
    EXPECT_GT(flippedResult.OutsideAtEdge, 0u) << "moving the coverage must change pixels, all of them on edges";
}

TEST(FrameComparison, AColourLineRunsPastItsEndsUpToSaturation)
{
    const std::vector<std::array<float, 3>> backFace = {{0.0f, 0.5f, 0.0f}, {0.5f, 1.0f, 0.5f}};
    struct Case {
        uint8_t Rgb[3];
        bool On;
    } cases[] = {
        {{64, 191, 64}, true},     // halfway
        {{132, 255, 132}, true},   // carried 3.5 % past the light end, green saturated
        {{0, 120, 0}, true},       // carried past the dark end, red and blue saturated
        {{255, 255, 255}, true},   // every channel saturated
        {{64, 193, 64}, false},    // two levels off the line
        {{132, 250, 132}, false},  // past the end, but green not saturated
        {{255, 0, 255}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnColourLine(backFace, c.Rgb), c.On) << (int)c.Rgb[0] << "," << (int)c.Rgb[1] << "," << (int)c.Rgb[2];
}

// Quorlen's grid: where two cubes' faces of one colour meet, the colour jumps too: a face
// touching there (of a third colour) may show, as it may on any edge.
TEST(FrameComparison, AnEdgeBetweenTwoCubesFacesOfOneColourIsAnEdge)
{
    const int W = 320, H = 240;
    ReferenceFrame reference;
    ASSERT_EQ(RenderReferenceFrame(CubePipeline(W, H), SceneDraws(ReferenceProgram::Quorlen, 355, W, H, 14),
                                   &reference),
              "");
    // A pixel whose neighbour shows the same colour line on another cube, touched by a
    // triangle of another line.
    size_t found = reference.Primitive.size();
    int otherLine = -1;
    for (int y = 1; y + 1 < H && found == reference.Primitive.size(); ++y)
        for (int x = 1; x + 1 < W; ++x) {
            size_t at = (size_t)y * W + x;
            int32_t own = reference.Primitive[at], right = reference.Primitive[at + 1];
            if (own < 0 || right < 0 || reference.PrimitiveLine[own] != reference.PrimitiveLine[right] ||
                own / reference.TrianglesPerDraw == right / reference.TrianglesPerDraw)
                continue;
            uint64_t others = reference.Covering[at] & ~((uint64_t)1 << reference.PrimitiveLine[own]);
            if (!others)
                continue;
            found = at;
            while (!(others >> ++otherLine & 1)) {}
            break;
        }
    ASSERT_LT(found, reference.Primitive.size()) << "the grid must have two cubes' faces of one colour side by side";
    std::vector<uint8_t> captured = reference.Rgb;
    for (int ch = 0; ch < 3; ++ch)
        captured[found * 3 + ch] = (uint8_t)std::lround(255 * reference.LineColours[otherLine][0][ch]);
    ASSERT_GT(LargestDifferenceAt(reference, captured, found), ChannelTolerance);
    EXPECT_TRUE(CompareFrames(reference, captured.data()).Passes());
    captured[found * 3] = 255, captured[found * 3 + 1] = 0, captured[found * 3 + 2] = 255;
    EXPECT_FALSE(CompareFrames(reference, captured.data()).Passes()) << "a foreign colour there still fails";
}
