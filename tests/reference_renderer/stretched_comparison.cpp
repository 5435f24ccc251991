/*
 * Judges a stretched picture by giving each window pixel a per-channel range, the least and
 * greatest colour of the source pixels it may mix, and measuring how far the captured colour falls
 * outside. The three public functions at the end share one pass of judging and differ only in how
 * they read its per-pixel result. That pass tries the narrow reference ranges first and widens
 * them only where a pixel failed.
 */
#include "reference_renderer/stretched_comparison.h"

#include <algorithm>

#include "reference_renderer/frame_comparison.h"

namespace {

// The source pixels, first to last, that window pixel `at` of `window` may mix: those its
// footprint [at source / window, (at + 1) source / window) meets, widened by one each side.
struct Span {
    int First, Last;
};

Span SourceSpan(int at, int window, int source)
{
    // Rounds the footprint's start down and its end up, so a source pixel met only in part still
    // counts. With source 400, window 360 and at 9 the footprint is [10, 11.11), first is 10, last
    // is 4359 / 360 - 1 = 11, and the returned span is 9 to 12.
    int first = (int)((long long)at * source / window);
    int last = (int)(((long long)(at + 1) * source + window - 1) / window) - 1;
    return {std::max(first - 1, 0), std::min(last + 1, source - 1)};
}

std::vector<Span> SourceSpans(int window, int source)
{
    std::vector<Span> spans((size_t)window);
    for (int at = 0; at < window; ++at)
        spans[(size_t)at] = SourceSpan(at, window, source);
    return spans;
}

// Each source pixel's reference colour, ChannelTolerance either way.
void ReferenceRanges(const ReferenceFrame& reference, std::vector<uint8_t>* low, std::vector<uint8_t>* high)
{
    low->resize(reference.Rgb.size());
    high->resize(reference.Rgb.size());
    for (size_t i = 0; i < reference.Rgb.size(); ++i) {
        (*low)[i] = (uint8_t)std::max(reference.Rgb[i] - ChannelTolerance, 0);
        (*high)[i] = (uint8_t)std::min(reference.Rgb[i] + ChannelTolerance, 255);
    }
}

// How many levels rgb lies past the bound low..high in its worst channel (0: within).
int Excess(const uint8_t* low, const uint8_t* high, const uint8_t* rgb)
{
    // Starting from 0 turns the negative differences of a colour inside its bound into 0, so the
    // result is never negative and cannot be mistaken for the -1 that Judge stores.
    int excess = 0;
    for (int c = 0; c < 3; ++c)
        excess = std::max({excess, low[c] - rgb[c], rgb[c] - high[c]});
    return excess;
}

// Each window pixel's bound over its widened footprint: the least of the source pixels' lows
// and the greatest of their highs, a row of spans first, then a column of them.
struct Judgement {
    std::vector<int> Excess;  // per window pixel: -1 within the reference ranges, else the levels past the wide bound
};

Judgement Judge(const ReferenceFrame& reference, const uint8_t* captured, int width, int height, bool widen)
{
    const int w = reference.Width, h = reference.Height;
    const std::vector<Span> columns = SourceSpans(width, w), rows = SourceSpans(height, h);
    std::vector<uint8_t> low, high;
    ReferenceRanges(reference, &low, &high);

    // Least and greatest are separable, so reducing across first and then down gives the same
    // bound as scanning the whole rectangle. These arrays are source rows high but window pixels
    // wide.
    std::vector<uint8_t> rowLow((size_t)h * width * 3), rowHigh((size_t)h * width * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                uint8_t least = 255, most = 0;
                for (int s = columns[(size_t)x].First; s <= columns[(size_t)x].Last; ++s) {
                    least = std::min(least, low[((size_t)y * w + s) * 3 + c]);
                    most = std::max(most, high[((size_t)y * w + s) * 3 + c]);
                }
                rowLow[((size_t)y * width + x) * 3 + c] = least;
                rowHigh[((size_t)y * width + x) * 3 + c] = most;
            }
    Judgement judgement;
    // A pixel keeps -1 unless the narrow test below fails it.
    judgement.Excess.assign((size_t)width * height, -1);
    std::vector<size_t> outside;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t least[3] = {255, 255, 255}, most[3] = {0, 0, 0};
            for (int s = rows[(size_t)y].First; s <= rows[(size_t)y].Last; ++s)
                for (int c = 0; c < 3; ++c) {
                    least[c] = std::min(least[c], rowLow[((size_t)s * width + x) * 3 + c]);
                    most[c] = std::max(most[c], rowHigh[((size_t)s * width + x) * 3 + c]);
                }
            size_t at = (size_t)y * width + x;
            int excess = Excess(least, most, captured + at * 3);
            if (excess > 0) {
                judgement.Excess[at] = excess;
                outside.push_back(at);
            }
        }
    // Without widening, the positive values left here count levels past the narrow bound, so such
    // a caller can rely only on which entries are -1.
    if (!widen || outside.empty())
        return judgement;

    // Only the footprints of the pixels outside need the edge allowance, which costs far more.
    std::vector<uint8_t> wanted((size_t)w * h, 0);
    // Footprints of neighbouring pixels overlap, so a source pixel may be marked several times,
    // which does no harm.
    for (size_t at : outside) {
        const Span& across = columns[at % width];
        const Span& down = rows[at / width];
        for (int y = down.First; y <= down.Last; ++y)
            std::fill(wanted.begin() + (ptrdiff_t)y * w + across.First,
                      wanted.begin() + (ptrdiff_t)y * w + across.Last + 1, 1);
    }
    WidenToAllowedColours(reference, wanted, &low, &high);
    // The row arrays still hold the narrow ranges, so the bound is taken afresh from low and high
    // over the full rectangle.
    for (size_t at : outside) {
        const Span& across = columns[at % width];
        const Span& down = rows[at / width];
        uint8_t least[3] = {255, 255, 255}, most[3] = {0, 0, 0};
        for (int y = down.First; y <= down.Last; ++y)
            for (int x = across.First; x <= across.Last; ++x)
                for (int c = 0; c < 3; ++c) {
                    least[c] = std::min(least[c], low[((size_t)y * w + x) * 3 + c]);
                    most[c] = std::max(most[c], high[((size_t)y * w + x) * 3 + c]);
                }
        // Replaces the narrow excess. A result of 0 means the pixel passed only through the edge
        // allowance, which stays distinct from -1.
        judgement.Excess[at] = Excess(least, most, captured + at * 3);
    }
    return judgement;
}

}  // namespace

StretchedComparison CompareStretched(const ReferenceFrame& reference, const uint8_t* captured, int width, int height)
{
    const Judgement judgement = Judge(reference, captured, width, height, true);
    StretchedComparison result;
    result.Pixels = judgement.Excess.size();
    for (size_t at = 0; at < judgement.Excess.size(); ++at) {
        int excess = judgement.Excess[at];
        if (excess < 0) {
            ++result.Within;
        } else if (excess == 0) {
            ++result.OutsideAtEdge;
        } else {
            // The old count is 0 only once, and pixels run row by row, so the position kept is the
            // leftmost one in the topmost failing row.
            if (result.Unexplained++ == 0) {
                result.FirstUnexplainedX = (int)(at % width);
                result.FirstUnexplainedY = (int)(at / width);
            }
            result.WorstExcess = std::max(result.WorstExcess, excess);
        }
    }
    return result;
}

size_t PixelsWithinStretched(const ReferenceFrame& reference, const uint8_t* captured, int width, int height)
{
    // Widening rewrites only entries already outside, and never to -1, so skipping it leaves this
    // count equal to Within in CompareStretched.
    const Judgement judgement = Judge(reference, captured, width, height, false);
    return (size_t)std::count(judgement.Excess.begin(), judgement.Excess.end(), -1);
}

std::vector<uint8_t> StretchedDifferencePicture(const ReferenceFrame& reference, const uint8_t* captured, int width,
                                                int height)
{
    const Judgement judgement = Judge(reference, captured, width, height, true);
    std::vector<uint8_t> picture(judgement.Excess.size() * 3, 0);
    for (size_t at = 0; at < judgement.Excess.size(); ++at) {
        // Pixels at -1 stay black from the zero fill. Red starts at 100 for an excess of 1 and
        // reaches its cap of 255 at an excess of 40.
        int excess = judgement.Excess[at];
        if (excess == 0)
            picture[at * 3] = picture[at * 3 + 1] = 160;
        else if (excess > 0)
            picture[at * 3] = (uint8_t)std::min(255, 96 + 4 * excess);
    }
    return picture;
}
