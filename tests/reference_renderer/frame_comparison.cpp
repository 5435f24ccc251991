#include "reference_renderer/frame_comparison.h"

#include <algorithm>
#include <cstdlib>

namespace {

int LargestChannelDifference(const uint8_t* a, const uint8_t* b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

}  // namespace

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
            } else if (NearTriangleEdge(reference, x, y)) {
                ++result.OutsideAtEdge;
            } else {
                result.WorstAwayFromEdges = std::max(result.WorstAwayFromEdges, difference);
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
            if (NearTriangleEdge(reference, x, y))
                picture[at * 3 + 1] = level;
        }
    return picture;
}
