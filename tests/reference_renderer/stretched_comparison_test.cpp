// The bound for a picture the presentation stretched to the client area: the buffers of
// another rasteriser (the corners moved within their doubt) scaled by the nearest pixel, a
// linear filter and a box pass, enlarged and reduced; the same scaled 2 % too wide, shifted,
// or drawn with the buffers' own aspect instead of the client area's (a squashed cube) fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "reference_renderer/frame_comparison.h"
#include "reference_renderer/reference_scenes.h"
#include "reference_renderer/stretched_comparison.h"

namespace {

const int BufferWidth = 400, BufferHeight = 300;

// A frame at the buffers' size with the aspect of an aspectWidth x aspectHeight client area,
// every corner moved by (dx, dx) pixels.
ReferenceFrame Buffers(ReferenceProgram program, int64_t ticks, double distance, int aspectWidth, int aspectHeight,
                       double dx)
{
    std::vector<ReferenceDraw> draws = SceneDraws(program, ticks, aspectWidth, aspectHeight, distance);
    for (ReferenceDraw& draw : draws)
        for (int k = 0; k < 4; ++k) {
            draw.Constants[0][k] += (float)(2 * dx / BufferWidth) * draw.Constants[3][k];
            draw.Constants[1][k] -= (float)(2 * dx / BufferHeight) * draw.Constants[3][k];
        }
    ReferenceFrame frame;
    EXPECT_EQ(RenderReferenceFrame(CubePipeline(BufferWidth, BufferHeight), draws, &frame), "");
    return frame;
}

enum class Filter { Point, Linear, Box };
const char* const FilterNames[] = {"point", "linear", "box"};

struct Tap {
    int Source;
    double Weight;
};

// The source pixels and weights one window coordinate mixes: its centre maps to
// centre + (at + 0.5 - window / 2) / scale + shift, scale being window / source times wider.
std::vector<Tap> Taps(int at, int window, int source, Filter filter, double wider, double shift)
{
    const double step = (double)source / window / wider;
    const double mapped = source / 2.0 + (at + 0.5 - window / 2.0) * step + shift;
    auto clamped = [&](int s) { return std::clamp(s, 0, source - 1); };
    if (filter == Filter::Point)
        return {{clamped((int)std::floor(mapped)), 1}};
    if (filter == Filter::Linear) {
        double u = mapped - 0.5, i = std::floor(u);
        return {{clamped((int)i), 1 - (u - i)}, {clamped((int)i + 1), u - i}};
    }
    // A box as wide as the footprint (at least a pixel), each pixel weighed by its overlap.
    const double half = std::max(step, 1.0) / 2, a = mapped - half, b = mapped + half;
    std::vector<Tap> taps;
    for (int s = (int)std::floor(a); s < b; ++s) {
        double overlap = std::min(b, s + 1.0) - std::max(a, (double)s);
        if (overlap > 0)
            taps.push_back({clamped(s), overlap / (b - a)});
    }
    return taps;
}

std::vector<uint8_t> Stretched(const ReferenceFrame& buffers, int width, int height, Filter filter, double wider,
                               double shift)
{
    std::vector<uint8_t> picture((size_t)width * height * 3);
    for (int y = 0; y < height; ++y) {
        const std::vector<Tap> down = Taps(y, height, buffers.Height, filter, 1, 0);
        for (int x = 0; x < width; ++x) {
            const std::vector<Tap> across = Taps(x, width, buffers.Width, filter, wider, shift);
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (const Tap& row : down)
                    for (const Tap& column : across)
                        sum += row.Weight * column.Weight *
                               buffers.Rgb[((size_t)row.Source * buffers.Width + column.Source) * 3 + c];
                picture[((size_t)y * width + x) * 3 + c] = (uint8_t)std::lround(std::clamp(sum, 0.0, 255.0));
            }
        }
    }
    return picture;
}

struct Client {
    const char* Name;
    ReferenceProgram Program;
    int64_t Ticks;
    double Distance;
    int Width, Height;
};

}  // namespace

TEST(StretchedComparison, PassesEveryFilterAndFailsAPictureScaledOrDrawnWrong)
{
    const Client clients[] = {
        {"Vestrel, reduced to 360 x 260", ReferenceProgram::Vestrel, 40, 25, 360, 260},
        {"Vestrel, enlarged to 560 x 410", ReferenceProgram::Vestrel, 300, 25, 560, 410},
        {"Quorlen at distance 14, reduced to 330 x 280", ReferenceProgram::Quorlen, 355, 14, 330, 280},
    };
    for (const Client& client : clients) {
        const ReferenceFrame reference = Buffers(client.Program, client.Ticks, client.Distance, client.Width,
                                                 client.Height, 0);
        // What another rasteriser may have drawn into the buffers: its corners 1/128 pixel away.
        const ReferenceFrame other = Buffers(client.Program, client.Ticks, client.Distance, client.Width, client.Height,
                                             1.0 / 128);
        // The scene's aspect read once at creation: the buffers' own, 4:3.
        const ReferenceFrame squashed = Buffers(client.Program, client.Ticks, client.Distance, BufferWidth,
                                                BufferHeight, 0);
        struct Case {
            std::string Name;
            std::vector<uint8_t> Picture;
            bool Passes;
        };
        std::vector<Case> cases;
        for (Filter filter : {Filter::Point, Filter::Linear, Filter::Box}) {
            const std::string name = FilterNames[(int)filter];
            cases.push_back({name + ", stretched", Stretched(other, client.Width, client.Height, filter, 1, 0), true});
            cases.push_back(
                {name + ", 2 % too wide", Stretched(other, client.Width, client.Height, filter, 1.02, 0), false});
        }
        cases.push_back({"linear, shifted by 1.5 source pixels",
                         Stretched(other, client.Width, client.Height, Filter::Linear, 1, 1.5), false});
        cases.push_back({"linear, drawn with the buffers' aspect",
                         Stretched(squashed, client.Width, client.Height, Filter::Linear, 1, 0), false});
        for (const Case& c : cases) {
            StretchedComparison result = CompareStretched(reference, c.Picture.data(), client.Width, client.Height);
            EXPECT_EQ(result.Passes(), c.Passes)
                << client.Name << ", " << c.Name << ": " << result.Within << " of " << result.Pixels << " within, "
                << result.OutsideAtEdge << " within the edge allowance, " << result.Unexplained << " beyond, worst by "
                << result.WorstExcess << ", first at " << result.FirstUnexplainedX << "," << result.FirstUnexplainedY;
            EXPECT_EQ(PixelsWithinStretched(reference, c.Picture.data(), client.Width, client.Height), result.Within)
                << client.Name << ", " << c.Name;
        }
    }
}

// A window the same size as the buffers is judged by the footprint too: the frame itself
// passes, and a pixel of a face two levels past what its neighbours and it may hold fails.
TEST(StretchedComparison, AtTheBuffersSizeAFaceColourOffByTwoLevelsFails)
{
    const ReferenceFrame reference = Buffers(ReferenceProgram::Vestrel, 40, 25, BufferWidth, BufferHeight, 0);
    std::vector<uint8_t> picture = reference.Rgb;
    EXPECT_TRUE(CompareStretched(reference, picture.data(), BufferWidth, BufferHeight).Passes());
    const size_t centre = ((size_t)BufferHeight / 2 * BufferWidth + BufferWidth / 2) * 3;
    int most = 0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            most = std::max<int>(most, reference.Rgb[centre + ((ptrdiff_t)y * BufferWidth + x) * 3 + 1]);
    ASSERT_LT(most, 250) << "the centre's green must have room above it";
    picture[centre + 1] = (uint8_t)(most + ChannelTolerance + 2);
    StretchedComparison result = CompareStretched(reference, picture.data(), BufferWidth, BufferHeight);
    EXPECT_EQ(result.Unexplained, 1u);
    EXPECT_EQ(result.WorstExcess, 2);
}
