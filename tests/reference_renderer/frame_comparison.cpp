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

// The two vertex colours furthest apart: the ends of the triangle's colour line.
void ColourLineEnds(const std::array<float, 9>& colours, double from[3], double to[3])
{
    int a = 0, b = 0;
    double widest = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            double d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::pow(colours[i * 3 + c] - colours[j * 3 + c], 2);
            if (d > widest) {
                widest = d;
                a = i;
                b = j;
            }
        }
    for (int c = 0; c < 3; ++c) {
        from[c] = 255.0 * colours[a * 3 + c];
        to[c] = 255.0 * colours[b * 3 + c];
    }
}

// A pixel's face: the line its triangle's colours lie on. Two triangles of one face share it.
bool SameColourLine(const ReferenceFrame& reference, int32_t a, int32_t b)
{
    if (a == b)
        return true;
    if (a < 0 || b < 0)
        return false;
    double fa[3], ta[3], fb[3], tb[3];
    ColourLineEnds(reference.PrimitiveColours[(size_t)a], fa, ta);
    ColourLineEnds(reference.PrimitiveColours[(size_t)b], fb, tb);
    auto same = [](const double* x, const double* y) { return x[0] == y[0] && x[1] == y[1] && x[2] == y[2]; };
    return (same(fa, fb) && same(ta, tb)) || (same(fa, tb) && same(ta, fb));
}

// On an edge: a colour of a triangle in the 3 x 3 neighbourhood, or the clear colour
// where the neighbourhood shows it.
bool ExplainedByAnEdge(const ReferenceFrame& reference, int x, int y, const uint8_t* rgb)
{
    const int32_t own = reference.Primitive[(size_t)y * reference.Width + x];
    bool edge = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < reference.Width && ny < reference.Height)
                edge = edge || !SameColourLine(reference, own, reference.Primitive[(size_t)ny * reference.Width + nx]);
        }
    if (!edge)
        return false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= reference.Width || ny >= reference.Height)
                continue;
            size_t at = (size_t)ny * reference.Width + nx;
            int32_t primitive = reference.Primitive[at];
            if (primitive < 0 ? LargestChannelDifference(&reference.Rgb[at * 3], rgb) == 0
                              : OnColourLine(reference, primitive, rgb))
                return true;
        }
    return false;
}

}  // namespace

bool OnColourLine(const ReferenceFrame& reference, int32_t primitive, const uint8_t* rgb)
{
    double from[3], to[3];
    ColourLineEnds(reference.PrimitiveColours[(size_t)primitive], from, to);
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
