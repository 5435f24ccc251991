// A captured frame held against a reference frame, pixel by pixel, by what Direct3D's
// rules let two correct rasterisers differ in (no blending, no multisampling, an 8-bit
// UNORM target, a 32-bit float depth target):
// - Where the captured pixel is within ChannelTolerance of the reference it passes. The
//   reference rounds 255 c to nearest (within 0.5 of the exact value); the rules let the
//   other store it within 0.6 ULP, one level here (D3D's FLOAT32_TO_INTEGER_TOLERANCE_IN_ULP);
//   inside a face the corners' doubt below moves the colour by under 0.4 level. Together
//   under 0.5 + 0.6 + 0.4 = 1.5 levels: 1.
// - Elsewhere the pixel must show a colour a triangle may give there. The two rasterisers'
//   corners may differ by PositionDoubt pixels in x and in y each:
//     1/256   both snap to a 1/256-pixel grid (8 bits of sub-pixel precision), each to
//             within 1/512 of the exact position;
//     1/128   Wine's OpenGL back end moves every vertex by 1/128 pixel in x and y (its
//             position fixup of 1/64 over the viewport's size in normalised coordinates),
//             so that its y-flipped target breaks ties on edges as Direct3D does; unseen;
//     1/1024  the float rounding of the transform, divide and viewport (positions of at
//             most 2000 pixels carry an ULP of 1.2e-4 pixel, a few of them);
//   in all 0.0137 pixel, under 1/64 = PositionDoubt = 4 sub-pixel steps (D).
//   A triangle's edge value at a centre p (twice the area of a, b, p) moves, when a and b
//   move by at most D per axis, by at most D (|bx - px| + |by - py| + |px - ax| + |py - ay|)
//   + 2 D^2: the edge's doubt at p. The triangle may cover p when every edge value plus
//   its doubt is >= 0, and surely covers it when every edge value minus its doubt is > 0
//   (and its area exceeds the sum of the doubts, so its winding is sure).
// - A triangle that may cover p shows there its colour plane at p: the perspective-correct
//   weights of the edge values, each edge value taken anywhere within its doubt and the
//   area within the sum of them. Where p lies outside the reference's triangle this carries
//   the colour past the triangle's ends, by at most the doubt over the triangle's extent:
//   on a face 20 pixels across (span 127.5 levels, 6.4 levels a pixel) a centre reached
//   within the doubt, about 1/32 pixel, carries under 0.3 level; on a sliver 0.05 pixel
//   thin across its gradient the same 1/32 pixel carries up to 80 levels; a triangle whose
//   winding is in doubt (area within its doubts) may carry without bound, up to the
//   saturation of every channel. The captured colour must lie within UnormAllowance of the
//   colours so reached (saturated).
// - Depth decides which of them shows: a triangle behind one that surely covers p (its
//   depth at p, within its doubt, above that one's by more than DepthAllowance) cannot
//   show; only where no triangle surely covers p may the clear colour show.
// - The window's edge is the viewport's: pixels there are judged like the others.
// Every pixel is judged on its own; no share of pixels is allowed beyond these rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reference_renderer/reference_renderer.h"

const int ChannelTolerance = 1;
const double UnormAllowance = 0.6;
const double PositionDoubt = 1.0 / 64;  // pixels, per corner and axis
// The depth target is 32-bit float; two rasterisers interpolate it from the same corners
// within their doubt (covered by the doubt's range) and round it within an ULP, 2^-24 at
// depths of 0.5 to 1: 2^-20 is 16 of them.
const double DepthAllowance = 1.0 / (1 << 20);

struct FrameComparison {
    size_t Pixels = 0;
    size_t Within = 0;         // every channel within ChannelTolerance
    size_t OutsideAtEdge = 0;  // not within, but a colour a triangle may give there (on an edge)
    int WorstDifference = 0;   // the largest channel difference anywhere
    size_t Unexplained = 0;    // neither: a colour the rules do not allow there
    int WorstUnexplained = 0;  // the largest channel difference among those
    int FirstUnexplainedX = -1, FirstUnexplainedY = -1;

    double WithinShare() const { return Pixels ? (double)Within / Pixels : 0; }
    size_t Outside() const { return Pixels - Within; }
    bool Passes() const { return Unexplained == 0; }
};

// captured: width x height pixels of 3 bytes, row after row, like reference.Rgb.
FrameComparison CompareFrames(const ReferenceFrame& reference, const uint8_t* captured);

// Only the count of pixels within the tolerance, for searching many reference frames.
size_t PixelsWithin(const ReferenceFrame& reference, const uint8_t* captured);

// Whether rgb lies within UnormAllowance of from + t (to - from), saturated to [0, 255] a
// channel, for some t in [low, high] (either may be infinite); colours from 0 to 1.
bool OnColourSegment(const float from[3], const float to[3], double low, double high, const uint8_t* rgb);

// What may show at pixel (x, y) by the rules above, and whether rgb is one of it.
bool AllowedAt(const ReferenceFrame& reference, int x, int y, const uint8_t* rgb);

// The per-channel range of the colours the rules above allow at each pixel marked in wanted
// (one byte a pixel), written into low and high (3 bytes a pixel, the others left as they
// are): the reference's colour within ChannelTolerance, the clear colour where no triangle
// surely covers the pixel, and, channel by channel, within UnormAllowance of what each
// triangle that may show there gives. Looser than AllowedAt, which holds the channels of a
// colour together.
void WidenToAllowedColours(const ReferenceFrame& reference, const std::vector<uint8_t>& wanted,
                           std::vector<uint8_t>* low, std::vector<uint8_t>* high);

// A picture of where they differ: black where within the tolerance, yellow where not
// but allowed on an edge, red elsewhere, each brighter the larger the difference.
std::vector<uint8_t> DifferencePicture(const ReferenceFrame& reference, const uint8_t* captured);
