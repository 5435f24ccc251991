#include "reference_renderer/frame_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const double Infinity = std::numeric_limits<double>::infinity();

int LargestChannelDifference(const uint8_t* a, const uint8_t* b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// What one triangle may give at a pixel centre, by the rules of frame_comparison.h.
struct Reach {
    bool MayCover = false, SurelyCovers = false;
    double DepthLow = -Infinity, DepthHigh = Infinity;
    bool Bounded = false;                            // the weights are bounded (else the colour is, only by saturation)
    double Low[3] = {0, 0, 0}, High[3] = {0, 0, 0};  // each corner's perspective-correct weight
    double WeightLow[3], WeightHigh[3];              // the edge values' weights (over the area)
};

Reach ReachAt(const ReferenceTriangle& t, int x, int y)
{
    const double d = PositionDoubt * SubPixelSteps;
    const double px = (double)x * SubPixelSteps + SubPixelSteps / 2.0,
                 py = (double)y * SubPixelSteps + SubPixelSteps / 2.0;
    double e[3], doubt[3], doubts = 0;
    for (int i = 0; i < 3; ++i) {
        int a = (i + 1) % 3, b = (i + 2) % 3;
        double ax = (double)t.X[a], ay = (double)t.Y[a], bx = (double)t.X[b], by = (double)t.Y[b];
        e[i] = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        doubt[i] = d * (std::abs(bx - px) + std::abs(by - py) + std::abs(px - ax) + std::abs(py - ay)) + 2 * d * d;
        doubts += doubt[i];
    }
    Reach r;
    const double area = (double)t.Area;
    bool inside = true, backwards = true, sure = area > doubts;
    for (int i = 0; i < 3; ++i) {
        inside = inside && e[i] + doubt[i] >= 0;
        backwards = backwards && -e[i] + doubt[i] >= 0;
        sure = sure && e[i] - doubt[i] > 0;
    }
    // Only a triangle whose winding is in doubt may be drawn turned the other way.
    r.MayCover = inside || (area <= doubts && backwards);
    r.SurelyCovers = sure;
    if (!r.MayCover || area <= doubts)
        return r;
    // Each weight e / area, with e within its doubt and the area within the doubts' sum.
    const double small = area - doubts, large = area + doubts;
    double low[3], high[3];
    for (int i = 0; i < 3; ++i) {
        double lo = e[i] - doubt[i], hi = e[i] + doubt[i];
        low[i] = lo / (lo >= 0 ? large : small);
        high[i] = hi / (hi >= 0 ? small : large);
    }
    // The perspective-correct weights and the depth are ratios of sums linear in the
    // weights, positive over the box: their extremes lie at its corners.
    for (int i = 0; i < 3; ++i)
        r.Low[i] = Infinity, r.High[i] = -Infinity;
    r.DepthLow = Infinity, r.DepthHigh = -Infinity;
    for (int corner = 0; corner < 8; ++corner) {
        double w[3], perspective = 0, sum = 0, depth = 0;
        for (int i = 0; i < 3; ++i) {
            w[i] = corner >> i & 1 ? high[i] : low[i];
            perspective += w[i] * t.InvW[i];
            sum += w[i];
            depth += w[i] * t.Z[i];
        }
        if (!(perspective > 0) || !(sum > 0)) {
            r.DepthLow = -Infinity, r.DepthHigh = Infinity;  // not bounded, the depth neither
            return r;
        }
        for (int i = 0; i < 3; ++i) {
            double weight = w[i] * t.InvW[i] / perspective;
            r.Low[i] = std::min(r.Low[i], weight);
            r.High[i] = std::max(r.High[i], weight);
        }
        r.DepthLow = std::min(r.DepthLow, depth / sum);
        r.DepthHigh = std::max(r.DepthHigh, depth / sum);
    }
    r.Bounded = true;
    return r;
}

bool SameColour(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Whether rgb is a colour the triangle may give with the weights of r. The cubes'
// triangles carry one or two colours: the colour is then from + t (to - from), t being the
// weight of the corners of colour to, which lies between the sums of their weights'
// bounds (each weight is the same ratio, so the sum's extremes are within the sums of the
// extremes). A triangle of three colours is judged channel by channel.
bool ColourReached(const ReferenceTriangle& t, const Reach& r, const uint8_t* rgb)
{
    const float* from = t.Colour[0];
    int other = -1;
    for (int i = 1; i < 3; ++i)
        if (!SameColour(t.Colour[i], from)) {
            if (other >= 0 && !SameColour(t.Colour[i], t.Colour[other])) {
                for (int c = 0; c < 3; ++c) {
                    double low = 0, high = 0;
                    for (int k = 0; k < 3; ++k) {
                        double v = 255.0 * t.Colour[k][c];
                        low += std::min(v * r.Low[k], v * r.High[k]);
                        high += std::max(v * r.Low[k], v * r.High[k]);
                    }
                    if (!r.Bounded)
                        low = -Infinity, high = Infinity;
                    if (rgb[c] + UnormAllowance < std::min(low, 255.0) || rgb[c] - UnormAllowance > std::max(high, 0.0))
                        return false;
                }
                return true;
            }
            other = i;
        }
    if (other < 0)
        return OnColourSegment(from, from, 0, 0, rgb);
    double low = 0, high = 0;
    for (int i = 0; i < 3; ++i)
        if (SameColour(t.Colour[i], t.Colour[other]))
            low += r.Low[i], high += r.High[i];
    if (!r.Bounded)
        low = -Infinity, high = Infinity;
    return OnColourSegment(from, t.Colour[other], low, high, rgb);
}

// The triangles whose box, widened by a pixel, meets each Tile x Tile square of pixels.
const int Tile = 16;
struct TriangleIndex {
    int Columns = 0;
    std::vector<std::vector<uint32_t>> Tiles;
};

TriangleIndex IndexTriangles(const ReferenceFrame& frame)
{
    TriangleIndex index;
    index.Columns = (frame.Width + Tile - 1) / Tile;
    const int rows = (frame.Height + Tile - 1) / Tile;
    index.Tiles.resize((size_t)index.Columns * rows);
    for (size_t k = 0; k < frame.Triangles.size(); ++k) {
        const ReferenceTriangle& t = frame.Triangles[k];
        auto pixel = [](int64_t v) { return (int)std::floor((double)v / SubPixelSteps); };
        int x0 = std::max(pixel(std::min({t.X[0], t.X[1], t.X[2]})) - 1, 0) / Tile;
        int x1 = std::min(pixel(std::max({t.X[0], t.X[1], t.X[2]})) + 1, frame.Width - 1) / Tile;
        int y0 = std::max(pixel(std::min({t.Y[0], t.Y[1], t.Y[2]})) - 1, 0) / Tile;
        int y1 = std::min(pixel(std::max({t.Y[0], t.Y[1], t.Y[2]})) + 1, frame.Height - 1) / Tile;
        for (int ty = y0; ty <= y1; ++ty)
            for (int tx = x0; tx <= x1; ++tx)
                index.Tiles[(size_t)ty * index.Columns + tx].push_back((uint32_t)k);
    }
    return index;
}

// The triangles that may show at pixel (x, y) (those reaching it that no surely covering
// one hides), and whether the clear colour may show there (none surely covers it).
struct Shown {
    std::vector<std::pair<const ReferenceTriangle*, Reach>> Triangles;
    bool Clear = false;
};

Shown ShownAt(const ReferenceFrame& reference, const TriangleIndex& index, int x, int y)
{
    const std::vector<uint32_t>& near = index.Tiles[(size_t)(y / Tile) * index.Columns + x / Tile];
    std::vector<std::pair<const ReferenceTriangle*, Reach>> reaching;
    double nearestSure = Infinity;  // the least depth a surely covering triangle may have at the most
    for (uint32_t k : near) {
        Reach r = ReachAt(reference.Triangles[k], x, y);
        if (!r.MayCover)
            continue;
        if (r.SurelyCovers)
            nearestSure = std::min(nearestSure, r.DepthHigh);
        reaching.push_back({&reference.Triangles[k], r});
    }
    Shown shown;
    shown.Clear = nearestSure == Infinity;
    for (const auto& [triangle, r] : reaching)
        if (r.DepthLow <= nearestSure + DepthAllowance)
            shown.Triangles.push_back({triangle, r});
    return shown;
}

bool Allowed(const ReferenceFrame& reference, const TriangleIndex& index, int x, int y, const uint8_t* rgb)
{
    const Shown shown = ShownAt(reference, index, x, y);
    if (shown.Clear && LargestChannelDifference(reference.Clear, rgb) == 0)
        return true;
    for (const auto& [triangle, r] : shown.Triangles)
        if (ColourReached(*triangle, r, rgb))
            return true;
    return false;
}

// Each channel's least and greatest value (before the allowance) of the colours the
// triangle may give with the weights of r, by ColourReached's cases: one colour; the
// segment from + t (to - from) for t within the sums of the weights' bounds; or, for three
// colours, each channel's sum of its corners' bounds.
void ChannelRange(const ReferenceTriangle& t, const Reach& r, double low[3], double high[3])
{
    const float* from = t.Colour[0];
    int other = -1;
    bool three = false;
    for (int i = 1; i < 3; ++i)
        if (!SameColour(t.Colour[i], from)) {
            if (other >= 0 && !SameColour(t.Colour[i], t.Colour[other]))
                three = true;
            else
                other = i;
        }
    if (three) {
        for (int c = 0; c < 3; ++c) {
            low[c] = 0, high[c] = 0;
            for (int k = 0; k < 3; ++k) {
                double v = 255.0 * t.Colour[k][c];
                low[c] += std::min(v * r.Low[k], v * r.High[k]);
                high[c] += std::max(v * r.Low[k], v * r.High[k]);
            }
            if (!r.Bounded)
                low[c] = -Infinity, high[c] = Infinity;
        }
        return;
    }
    double least = 0, most = 0;
    if (other >= 0)
        for (int i = 0; i < 3; ++i)
            if (SameColour(t.Colour[i], t.Colour[other]))
                least += r.Low[i], most += r.High[i];
    if (other >= 0 && !r.Bounded)
        least = -Infinity, most = Infinity;
    for (int c = 0; c < 3; ++c) {
        double start = 255.0 * from[c], span = other >= 0 ? 255.0 * t.Colour[other][c] - start : 0;
        if (span == 0) {
            low[c] = high[c] = start;
            continue;
        }
        low[c] = std::min(start + least * span, start + most * span);
        high[c] = std::max(start + least * span, start + most * span);
    }
}

}  // namespace

bool OnColourSegment(const float from[3], const float to[3], double low, double high, const uint8_t* rgb)
{
    // The t for which each saturated channel from + t (to - from) lies within the allowance
    // of rgb form an interval; the colour is reached when the intervals and [low, high] meet.
    for (int c = 0; c < 3; ++c) {
        double value = rgb[c], start = 255.0 * from[c], span = 255.0 * to[c] - start;
        if (span == 0) {
            if (std::abs(std::clamp(start, 0.0, 255.0) - value) > UnormAllowance)
                return false;
            continue;
        }
        double a = value - UnormAllowance > 0 ? (value - UnormAllowance - start) / span : -Infinity * span;
        double b = value + UnormAllowance < 255 ? (value + UnormAllowance - start) / span : Infinity * span;
        low = std::max(low, std::min(a, b));
        high = std::min(high, std::max(a, b));
    }
    return low <= high;
}

bool AllowedAt(const ReferenceFrame& reference, int x, int y, const uint8_t* rgb)
{
    return Allowed(reference, IndexTriangles(reference), x, y, rgb);
}

FrameComparison CompareFrames(const ReferenceFrame& reference, const uint8_t* captured)
{
    FrameComparison result;
    result.Pixels = (size_t)reference.Width * reference.Height;
    const TriangleIndex index = IndexTriangles(reference);
    for (int y = 0; y < reference.Height; ++y)
        for (int x = 0; x < reference.Width; ++x) {
            size_t at = (size_t)y * reference.Width + x;
            int difference = LargestChannelDifference(&reference.Rgb[at * 3], captured + at * 3);
            result.WorstDifference = std::max(result.WorstDifference, difference);
            if (difference <= ChannelTolerance) {
                ++result.Within;
            } else if (Allowed(reference, index, x, y, captured + at * 3)) {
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

void WidenToAllowedColours(const ReferenceFrame& reference, const std::vector<uint8_t>& wanted,
                           std::vector<uint8_t>* low, std::vector<uint8_t>* high)
{
    const TriangleIndex index = IndexTriangles(reference);
    for (int y = 0; y < reference.Height; ++y)
        for (int x = 0; x < reference.Width; ++x) {
            size_t at = (size_t)y * reference.Width + x;
            if (!wanted[at])
                continue;
            uint8_t* lo = &(*low)[at * 3];
            uint8_t* hi = &(*high)[at * 3];
            for (int c = 0; c < 3; ++c) {
                int value = reference.Rgb[at * 3 + c];
                lo[c] = (uint8_t)std::max(value - ChannelTolerance, 0);
                hi[c] = (uint8_t)std::min(value + ChannelTolerance, 255);
            }
            const Shown shown = ShownAt(reference, index, x, y);
            if (shown.Clear)
                for (int c = 0; c < 3; ++c)
                    lo[c] = std::min(lo[c], reference.Clear[c]), hi[c] = std::max(hi[c], reference.Clear[c]);
            for (const auto& [triangle, r] : shown.Triangles) {
                double from[3], to[3];
                ChannelRange(*triangle, r, from, to);
                // Saturated, then the levels within UnormAllowance of the range.
                for (int c = 0; c < 3; ++c) {
                    double least = std::ceil(std::min(from[c], 255.0) - UnormAllowance);
                    double most = std::floor(std::max(to[c], 0.0) + UnormAllowance);
                    lo[c] = (uint8_t)std::min<double>(lo[c], std::max(least, 0.0));
                    hi[c] = (uint8_t)std::max<double>(hi[c], std::min(most, 255.0));
                }
            }
        }
}

std::vector<uint8_t> DifferencePicture(const ReferenceFrame& reference, const uint8_t* captured)
{
    std::vector<uint8_t> picture(reference.Rgb.size(), 0);
    const TriangleIndex index = IndexTriangles(reference);
    for (int y = 0; y < reference.Height; ++y)
        for (int x = 0; x < reference.Width; ++x) {
            size_t at = (size_t)y * reference.Width + x;
            int difference = LargestChannelDifference(&reference.Rgb[at * 3], captured + at * 3);
            if (difference <= ChannelTolerance)
                continue;
            uint8_t level = (uint8_t)std::min(255, 96 + difference);
            picture[at * 3] = level;
            if (Allowed(reference, index, x, y, captured + at * 3))
                picture[at * 3 + 1] = level;
        }
    return picture;
}
