// A captured frame held against a reference frame, pixel by pixel, by what Direct3D's
// rules let two correct rasterisers differ in (no blending, no multisampling, an 8-bit
// UNORM target):
// - UNORM conversion: the reference rounds 255 c to nearest (within 0.5 of the exact
//   value); the rules let the other store it within 0.6 ULP, one level here
//   (D3D's FLOAT32_TO_INTEGER_TOLERANCE_IN_ULP). Both interpolate at the same pixel centre,
//   from vertex positions that differ by at most half a 1/256-pixel sub-pixel step per axis
//   (a rasteriser may interpolate from the unsnapped positions) plus float rounding: under
//   0.003 pixel. Inside a face (its 3 x 3 neighbourhood one face) the colour changes by at
//   most a face's 127.5-level span over the 2 pixels it covers there, so by under 0.4 level
//   over that distance. Together under 0.5 + 0.6 + 0.4 = 1.5 levels: ChannelTolerance.
// - On an edge (the pixel's 3 x 3 neighbourhood in the reference holds another face, of
//   this cube or another, or the clear colour) coverage may differ, so the pixel may show
//   any triangle that touches the squares of that neighbourhood (one behind shows where
//   those in front stop a pixel early; a sliver that covers no reference pixel centre, or
//   is exactly edge-on after snapping, may cover one there), or the clear colour where the
//   neighbourhood has some. A triangle's colour there is its vertices' colours
//   interpolated at this centre, carried past the triangle's own pixels; on a sliver, seen
//   nearly edge-on, the gradient has no upper bound, so neither has the carry, up to the
//   saturation of every channel. So an edge pixel may hold a colour within UnormAllowance
//   of the saturated line through such a triangle's vertex colours (the cubes' triangles
//   carry two colours, the upper and lower of their face), or the clear colour.
// - The window's edge is the viewport's: pixels there are judged like the others, with the
//   neighbours they have.
// Every pixel is judged on its own; no share of pixels is allowed beyond these rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reference_renderer/reference_renderer.h"

const int ChannelTolerance = 1;
const double UnormAllowance = 0.6;

struct FrameComparison {
    size_t Pixels = 0;
    size_t Within = 0;         // every channel within ChannelTolerance
    size_t OutsideAtEdge = 0;  // not within, but a colour a neighbouring triangle may give on an edge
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

// Whether rgb lies within UnormAllowance of the line through the colours (0 to 1 a
// channel), saturated to [0, 255]: any point of it, carried past its ends too.
bool OnColourLine(const std::vector<std::array<float, 3>>& colours, const uint8_t* rgb);

// A picture of where they differ: black where within the tolerance, yellow where not
// but explained by an edge, red elsewhere, each brighter the larger the difference.
std::vector<uint8_t> DifferencePicture(const ReferenceFrame& reference, const uint8_t* captured);
