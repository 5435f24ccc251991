// A window picture that the presentation stretched from the swap chain's buffers to the
// client area, held against the reference frame drawn at the buffers' size with the client
// area's aspect (the scenes read the client rectangle every paint; the buffers keep the size
// of their creation).
//
// The presentation scales with a filter of the implementation's choosing (DXGI_SCALING_STRETCH,
// the default; Wine's back ends filter linearly, another may take the nearest pixel or
// average a box). Each of these gives a window pixel a weighted mean, weights >= 0 summing
// to 1, of buffer pixels near the place the pixel maps onto, so each channel lies between
// the least and the greatest of theirs. Hence the bound:
// - The footprint of window pixel (X, Y) of a W x H client area, the buffers being w x h,
//   is the source rectangle [X w / W, (X + 1) w / W) x [Y h / H, (Y + 1) h / H): the part of
//   the buffers that maps onto it. The source pixels it meets, widened by one pixel on every
//   side, are those the pixel may mix: nearest takes one inside it, a box mixes those it
//   meets, and a linear filter mixes the two pixels on either side of the mapped centre,
//   which lie up to one pixel beyond the footprint (when enlarging, where the footprint is
//   under a pixel); a half-pixel difference in where an implementation puts the centres
//   stays within that pixel too.
// - Each of those buffer pixels may hold any colour the rules of frame_comparison.h allow at
//   it, taken channel by channel: within ChannelTolerance of the reference, or, on an edge,
//   what a triangle that may cover it gives (WidenToAllowedColours).
// - The window pixel passes when each of its channels lies within the least and the greatest
//   of those ranges over its widened footprint.
// A picture drawn with another aspect (squashed), shifted or scaled wrong moves the outlines
// by more than that pixel over most of their length away from the picture's centre, and a
// filter with negative weights (cubic, Lanczos) would ring past the bound at every outline.
// Every pixel is judged on its own; no share of pixels is allowed beyond this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reference_renderer/reference_renderer.h"

struct StretchedComparison {
    size_t Pixels = 0;         // the window's
    size_t Within = 0;         // within the footprint's reference colours, ChannelTolerance either way
    size_t OutsideAtEdge = 0;  // not within, but within the footprint's edge allowance
    size_t Unexplained = 0;    // neither
    int WorstExcess = 0;       // how many levels the worst of those lies past its bound
    int FirstUnexplainedX = -1, FirstUnexplainedY = -1;

    double WithinShare() const { return Pixels ? (double)Within / Pixels : 0; }
    size_t Outside() const { return Pixels - Within; }
    bool Passes() const { return Unexplained == 0; }
};

// captured: width x height pixels of 3 bytes, row after row; reference: the buffers' frame.
StretchedComparison CompareStretched(const ReferenceFrame& reference, const uint8_t* captured, int width, int height);

// Only the count of pixels within the footprint's reference colours, for searching many frames.
size_t PixelsWithinStretched(const ReferenceFrame& reference, const uint8_t* captured, int width, int height);

// At the window's size: black within the footprint's reference colours, yellow within its
// edge allowance only, red beyond, brighter the further.
std::vector<uint8_t> StretchedDifferencePicture(const ReferenceFrame& reference, const uint8_t* captured, int width,
                                                int height);
