#include "reference_renderer/frame_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

int LargestChannelDifference(const uint8_t* a, const uint8_t* b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The two colours furthest apart: the ends of the line (one colour: a point).
void ColourLineEnds(const std::vector<std::array<float, 3>>& colours, double from[3], double to[3])
{
    size_t a = 0, b = 0;
    double widest = -1;
    for (size_t i = 0; i < colours.size(); ++i)
        for (size_t j = i; j < colours.size(); ++j) {
            double d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::pow(colours[i][c] - colours[j][c], 2);
            if (d > widest) {
                widest = d;
                a = i;
                b = j;
            }
        }
    for (int c = 0; c < 3; ++c) {
        from[c] = 255.0 * colours[a][c];
        to[c] = 255.0 * colours[b][c];
    }
}

// One face: triangles of one draw on one colour line (a face's two triangles meet on a
// diagonal across which the colour runs on); the clear colour is a region of its own.
bool SameFace(const ReferenceFrame& reference, int32_t a, int32_t b)
{
    if (a < 0 || b < 0)
        return a == b;
    return (size_t)a / reference.TrianglesPerDraw == (size_t)b / reference.TrianglesPerDraw &&
           reference.PrimitiveLine[(size_t)a] == reference.PrimitiveLine[(size_t)b];
}

// On an edge: a colour of a triangle touching the 3 x 3 neighbourhood's squares (where the
// ones in front stop a pixel early one behind shows; a sliver between two reference pixel
// centres may cover one elsewhere), or the clear colour where the neighbourhood shows it.
bool ExplainedByAnEdge(const ReferenceFrame& reference, int x, int y, const uint8_t* rgb)
{
    const int32_t own = reference.Primitive[(size_t)y * reference.Width + x];
    bool edge = false, clearNear = false;
    uint64_t lines = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= reference.Width || ny >= reference.Height)
                continue;
            size_t at = (size_t)ny * reference.Width + nx;
            edge = edge || !SameFace(reference, own, reference.Primitive[at]);
            lines |= reference.Covering[at];
            if (reference.Primitive[at] < 0 && LargestChannelDifference(&reference.Rgb[at * 3], rgb) == 0)
                clearNear = true;
        }
    if (!edge)
        return false;
    if (clearNear)
        return true;
    for (size_t line = 0; line < reference.LineColours.size(); ++line)
        if ((lines >> line & 1) && OnColourLine(reference.LineColours[line], rgb))
            return true;
    return false;
}

}  // namespace

bool OnColourLine(const std::vector<std::array<float, 3>>& colours, const uint8_t* rgb)
{
    double from[3], to[3];
    ColourLineEnds(colours, from, to);
    // The t for which each saturated channel from + t (to - from) lies within the allowance
    // of rgb form an interval; the colour is on the line when the intervals meet.
    const double infinity = std::numeric_limits<double>::infinity();
    double low = -infinity, high = infinity;
    for (int c = 0; c < 3; ++c) {
        double value = rgb[c], span = to[c] - from[c];
        if (span == 0) {
            if (std::abs(std::clamp(from[c], 0.0, 255.0) - value) > UnormAllowance)
                return false;
            continue;
        }
        double a = value - UnormAllowance > 0 ? (value - UnormAllowance - from[c]) / span : -infinity * span;
        double b = value + UnormAllowance < 255 ? (value + UnormAllowance - from[c]) / span : infinity * span;
        low = std::max(low, std::min(a, b));
        high = std::min(high, std::max(a, b));
    }
    return low <= high;
}

FrameComparison CompareFrames(const ReferenceFrame& reference, const uint8_t* captured)
{
    FrameComparison result;
    result.Pixels = (size_t)reference.Width * reference.Height;
    for (int y = 0; y < reference.Height; ++y)
        for (int x = 0; x < reference.Width; ++x) {
            size_t at = (size_t)y * reference.Width + x;
            int difference = LargestChannelDifference(&reference.Rgb[at * 3], captured + at * 3);
            result.WorstDifference = std::max(result.WorstDifference, difference);
            if (difference <= ChannelTolerance) {
                ++result.Within;
            } else if (ExplainedByAnEdge(reference, x, y, captured + at * 3)) {
                ++result.OutsideAtEdge;
            } else {
                if (result.Unexplained++ == 0) {
                    result.FirstUnexplainedX = x;
                    result.FirstUnexplainedY = y;
                }
                result.WorstUnexplained = std::max(result.WorstUnexplained, difference);
            }
        }
    return result;
}

size_t PixelsWithin(const ReferenceFrame& reference, const uint8_t* captured)
{
    size_t within = 0;
    const size_t bytes = reference.Rgb.size();
    for (size_t i = 0; i < bytes; i += 3)
        within += LargestChannelDifference(&reference.Rgb[i], captured + i) <= ChannelTolerance;
    return within;
}

std::vector<uint8_t> DifferencePicture(const ReferenceFrame& reference, const uint8_t* captured)
{
    std::vector<uint8_t> picture(reference.Rgb.size(), 0);
    for (int y = 0; y < reference.Height; ++y)
        for (int x = 0; x < reference.Width; ++x) {
            size_t at = (size_t)y * reference.Width + x;
            int difference = LargestChannelDifference(&reference.Rgb[at * 3], captured + at * 3);
            if (difference <= ChannelTolerance)
                continue;
            uint8_t level = (uint8_t)std::min(255, 96 + difference);
            picture[at * 3] = level;
            if (ExplainedByAnEdge(reference, x, y, captured + at * 3))
                picture[at * 3 + 1] = level;
        }
    return picture;
}
