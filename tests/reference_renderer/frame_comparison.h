// A captured frame held against a reference frame, pixel by pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reference_renderer/reference_renderer.h"

// Per channel, a captured pixel may differ from the reference by this many levels.
const int ChannelTolerance = 3;
// The share of pixels that must be within the tolerance; every other one must touch a
// triangle edge of the reference, where two rasterisers may differ by a pixel.
const double RequiredWithinShare = 0.995;

struct FrameComparison {
    size_t Pixels = 0;
    size_t Within = 0;           // every channel within ChannelTolerance
    size_t OutsideAtEdge = 0;    // not within, but next to a triangle edge of the reference
    int WorstDifference = 0;     // the largest channel difference anywhere
    int WorstAwayFromEdges = 0;  // the largest among the pixels that touch no edge

    double WithinShare() const { return Pixels ? (double)Within / Pixels : 0; }
    size_t Outside() const { return Pixels - Within; }
    bool Passes() const { return WithinShare() >= RequiredWithinShare && OutsideAtEdge == Outside(); }
};

// captured: width x height pixels of 3 bytes, row after row, like reference.Rgb.
FrameComparison CompareFrames(const ReferenceFrame& reference, const uint8_t* captured);

// Only the count of pixels within the tolerance, for searching many reference frames.
size_t PixelsWithin(const ReferenceFrame& reference, const uint8_t* captured);

// A picture of where they differ: black where within the tolerance, yellow where not
// but at an edge, red elsewhere, each brighter the larger the difference.
std::vector<uint8_t> DifferencePicture(const ReferenceFrame& reference, const uint8_t* captured);
