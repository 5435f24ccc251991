// Holds a screenshot of Vestrel or Quorlen against the reference renderer's frames.
//
//   frame_match --program Vestrel|Quorlen --capture CLIENT.ppm --client WxH --ticks FROM:TO
//               [--distance D] [--buffers WxH [--presentation stretched|unscaled]]
//               [--artifacts DIR --name NAME]
//   frame_match --program Vestrel|Quorlen --client WxH --faces FROM:TO [--distance D]
//   frame_match --program Vestrel --client WxH --next-shot FROM --reach N --seen "FACES"
//
// A frame is a function of the tick count, the client size and (Quorlen) the distance,
// so tick counts from FROM to TO are drawn and the one whose frame matches the most
// pixels is taken. With --buffers other than the client size (the buffers' creation size,
// after a resize or in full screen) the frame is drawn at the buffers' size with the client
// area's aspect and the capture judged as the presentation's stretch of it, by the bound of
// stretched_comparison.h; with --presentation unscaled the capture is the buffers' size (the
// buffers shown as they are at the client area's top left) and judged pixel by pixel.
// Prints the figures and the cube's faces the frame shows; exits 1 when a pixel fails the rules of frame_comparison.h (after
// writing NAME-reference.png, NAME-captured.png and NAME-difference.png into DIR), and
// 2 on wrong use or unreadable input. With --faces it draws the frames of FROM to TO ticks
// and prints the cube's faces every one of them shows ("faces in every frame: front left").
// With --next-shot it prints the first tick count from FROM on ("next shot: T") whose frames
// from T to T + N all face the eye with a face not among FACES, by the faces' projected
// areas (Vestrel's one cube is convex: a face turned to the eye is seen whole).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/command_line.h"
#include "reference_renderer/frame_comparison.h"
#include "reference_renderer/image_files.h"
#include "reference_renderer/reference_scenes.h"
#include "reference_renderer/stretched_comparison.h"

namespace {

int Usage(const char* problem)
{
    std::fprintf(stderr, "frame_match: %s\n", problem);
    return 2;
}

const char* const FaceNames[6] = {"front", "right", "back", "left", "top", "bottom"};

// The cube's faces a frame shows (of any cube), as a bit each: those of at least
// MinFacePixels pixels.
unsigned FacesShown(const ReferenceFrame& frame)
{
    const size_t MinFacePixels = 100;
    size_t pixels[6] = {};
    for (int32_t primitive : frame.Primitive)
        if (primitive >= 0)
            ++pixels[(primitive % 12) / 2];
    unsigned faces = 0;
    for (int f = 0; f < 6; ++f)
        if (pixels[f] >= MinFacePixels)
            faces |= 1u << f;
    return faces;
}

// Vestrel's faces turned to the eye with a projected area of at least MinFaceArea pixels,
// as a bit each: the two triangles of each face, clockwise on the screen when seen from
// outside, by their corners after the vertex stage.
unsigned FacesFacing(long long ticks, int width, int height)
{
    const double MinFaceArea = 100;
    std::vector<ShadedVertex> corners;
    ShadeReferenceVertices(CubePipeline(width, height),
                           SceneDraws(ReferenceProgram::Vestrel, ticks, width, height, 25)[0], &corners);
    unsigned faces = 0;
    for (int f = 0; f < 6; ++f) {
        double area = 0;
        for (int t = 0; t < 2; ++t) {
            double x[3], y[3];
            for (int k = 0; k < 3; ++k) {
                const float* p = corners[6 * f + 3 * t + k].Position;
                x[k] = (p[0] / p[3] + 1) * 0.5 * width;
                y[k] = (1 - p[1] / p[3]) * 0.5 * height;
            }
            area += ((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0])) / 2;
        }
        if (area >= MinFaceArea)
            faces |= 1u << f;
    }
    return faces;
}

// What is wrong with FACES, words each the name of a face, or "".
std::string NotFaceNames(const std::string& faces)
{
    std::istringstream words(faces);
    for (std::string word; words >> word;)
        if (std::find(std::begin(FaceNames), std::end(FaceNames), word) == std::end(FaceNames))
            return "'" + word + "' is not a face: front right back left top bottom";
    return "";
}

std::string FaceList(unsigned faces)
{
    std::string list;
    for (int f = 0; f < 6; ++f)
        if (faces >> f & 1)
            list += (list.empty() ? "" : " ") + std::string(FaceNames[f]);
    return list;
}

// The capture against the presentation's stretch of the buffers' frame; writes the pictures
// under base (when not empty) on a failure.
int JudgeStretched(const ReferenceFrame& frame, const std::vector<uint8_t>& captured, int width, int height,
                   long long best, long long from, long long to, double seconds, const std::string& faces,
                   const std::string& base)
{
    StretchedComparison result = CompareStretched(frame, captured.data(), width, height);
    std::printf("matched tick %lld of %lld..%lld, the buffers' %dx%d frame stretched to the %dx%d client area: %.3f %% "
                "of %zu pixels within the colours of their footprints, %d level either way, %zu others, %zu of them "
                "within the footprints' edge colours; searched in %.1f s; faces shown: %s\n",
                best, from, to, frame.Width, frame.Height, width, height, 100.0 * result.WithinShare(), result.Pixels,
                ChannelTolerance, result.Outside(), result.OutsideAtEdge, seconds, faces.c_str());
    if (result.Passes())
        return 0;
    std::printf("  problem: %zu pixels in colours no filter gives from the buffer pixels they cover (widened by one "
                "pixel), each within the rules of Direct3D there; up to %d levels past that bound, the first at (%d, "
                "%d)\n",
                result.Unexplained, result.WorstExcess, result.FirstUnexplainedX, result.FirstUnexplainedY);
    if (!base.empty()) {
        bool written = WritePng(base + "-reference.png", frame.Width, frame.Height, frame.Rgb) &&
                       WritePng(base + "-captured.png", width, height, captured) &&
                       WritePng(base + "-difference.png", width, height,
                                StretchedDifferencePicture(frame, captured.data(), width, height));
        std::printf("  %s %s-{reference,captured,difference}.png (the reference at the buffers' size)\n",
                    written ? "pictures:" : "could not write", base.c_str());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string programName, capturePath, artifacts, name = "frame", presentation = "stretched";
    int width = 0, height = 0, bufferWidth = 0, bufferHeight = 0;
    long long from = -1, to = -1, facesFrom = -1, facesTo = -1, nextShot = -1, reach = -1;
    std::string seen;
    double distance = 25;
    // Far beyond any run (2^40 ticks of 15 ms are 500 years), and far from overflowing the
    // searches that count on from a tick count.
    const long long MostTicks = 1LL << 40;
    const char* const Description =
        "Holds a screenshot of Vestrel or Quorlen against the reference renderer's frames:\n"
        "  frame_match --program Vestrel|Quorlen --capture CLIENT.ppm --client WxH --ticks FROM:TO\n"
        "              [--distance D] [--buffers WxH [--presentation stretched|unscaled]]\n"
        "              [--artifacts DIR --name NAME]\n"
        "  frame_match --program Vestrel|Quorlen --client WxH --faces FROM:TO [--distance D]\n"
        "  frame_match --program Vestrel --client WxH --next-shot FROM --reach N --seen \"FACES\"";
    // The table of options, one a line; each stores its value when given (tests/command_line.h).
    CommandLine options("frame_match", Description);
    options.Choice("--program", &programName, {"Vestrel", "Quorlen"}, "the program the screenshot is of").Required();
    options.Text("--capture", &capturePath, "the client area of a screenshot, a binary PPM file");
    options.ClientSize("--client", &width, &height, "the client area's size");
    options.Range("--ticks", &from, &to, 0, MostTicks, "the tick counts searched for the best match");
    options.Range("--faces", &facesFrom, &facesTo, 0, MostTicks,
                  "prints the faces every frame of those tick counts shows");
    options.Number("--reach", &reach, 0LL, MostTicks, "with --next-shot: the ticks after it its frames span");
    options.Checked("--seen", &seen, NotFaceNames, "FACES", "with --next-shot: the faces seen already");
    options
        .Number("--next-shot", &nextShot, 0LL, MostTicks,
                "prints the first tick count from this one on whose frames to --reach ticks later all face the eye "
                "with a face not --seen")
        .Needs("--reach")
        .Needs("--seen");
    // Quorlen's camera distance moves from 14 to 86 (cube_grid/cube_grid_scene.cpp); Vestrel's is 25.
    options.Number("--distance", &distance, 14.0, 86.0, "Quorlen's camera distance");
    options.ClientSize("--buffers", &bufferWidth, &bufferHeight,
                       "the swap chain's buffers' size, when the client area has another (default: the client's)");
    options
        .Choice("--presentation", &presentation, {"stretched", "unscaled"},
                "with --buffers: the buffers stretched to the client area (default), or shown unscaled at its top left")
        .Needs("--buffers");
    options.Text("--artifacts", &artifacts, "the folder for the pictures of a failed match");
    options.Text("--name", &name, "their names' beginning (default frame)");
    int status = options.Read(argc, argv);
    if (status >= 0)
        return status;
    seen = " " + seen + " ";
    ReferenceProgram program = programName == "Vestrel" ? ReferenceProgram::Vestrel : ReferenceProgram::Quorlen;
    if (nextShot >= 0 && reach >= 0 && width > 0 && height > 0 && program == ReferenceProgram::Vestrel) {
        unsigned seenFaces = 0;
        for (int f = 0; f < 6; ++f)
            if (seen.find(" " + std::string(FaceNames[f]) + " ") != std::string::npos)
                seenFaces |= 1u << f;
        // Every face turns to the eye within one turn of the rocking (402 ticks) and of the
        // spin (161): a few of those are searched.
        const long long Searched = 5000;
        for (long long ticks = nextShot; ticks < nextShot + Searched; ++ticks) {
            unsigned every = 0x3F;
            for (long long k = ticks; k <= ticks + reach && every & ~seenFaces; ++k)
                every &= FacesFacing(k, width, height);
            if (every & ~seenFaces) {
                std::printf("next shot: %lld\n", ticks);
                return 0;
            }
        }
        std::printf("next shot: none within %lld ticks\n", Searched);
        return 1;
    }
    if (facesFrom >= 0 && facesTo >= facesFrom && width > 0 && height > 0 && capturePath.empty()) {
        unsigned every = 0x3F;
        ReferenceFrame shown;
        for (long long ticks = facesFrom; ticks <= facesTo; ++ticks) {
            std::string problem = RenderReferenceFrame(CubePipeline(width, height),
                                                       SceneDraws(program, ticks, width, height, distance), &shown);
            if (!problem.empty())
                return Usage(("reference renderer: " + problem).c_str());
            every &= FacesShown(shown);
        }
        std::printf("faces in every frame: %s\n", FaceList(every).c_str());
        return 0;
    }
    if (capturePath.empty() || width <= 0 || height <= 0 || from < 0 || to < from)
        return Usage("--capture, --client and --ticks are needed (or --client and --faces)");

    int capturedWidth, capturedHeight;
    std::vector<uint8_t> captured;
    std::string error = ReadPpm(capturePath, &capturedWidth, &capturedHeight, &captured);
    if (!error.empty())
        return Usage(error.c_str());
    if (bufferWidth <= 0 || bufferHeight <= 0)
        bufferWidth = width, bufferHeight = height;
    const bool unscaled = presentation == "unscaled";
    const bool stretched = !unscaled && (bufferWidth != width || bufferHeight != height);
    const int shownWidth = unscaled ? bufferWidth : width, shownHeight = unscaled ? bufferHeight : height;
    if (capturedWidth != shownWidth || capturedHeight != shownHeight) {
        std::printf("the capture is %dx%d, the picture shown %dx%d\n", capturedWidth, capturedHeight, shownWidth,
                    shownHeight);
        return 1;
    }

    auto started = std::chrono::steady_clock::now();
    ReferencePipeline pipeline = CubePipeline(bufferWidth, bufferHeight);
    ReferenceFrame frame;
    auto within = [&](long long ticks, size_t* count) {
        std::string problem = RenderReferenceFrame(pipeline, SceneDraws(program, ticks, width, height, distance),
                                                   &frame);
        *count = !problem.empty() ? 0
                 : stretched      ? PixelsWithinStretched(frame, captured.data(), width, height)
                                  : PixelsWithin(frame, captured.data());
        return problem;
    };
    // Every CoarseStep-th tick count first, then every one around the best few of those:
    // neighbouring tick counts differ by a hundredth of a turn, so the best frame lies
    // within a step of a good coarse one, though not always of the best (a pose a turn
    // later may come closer than the true one's coarse neighbours).
    const long long CoarseStep = 3;
    const size_t Candidates = 8;
    std::vector<std::pair<size_t, long long>> coarse;  // pixels within, tick count
    for (long long ticks = from; ticks <= to; ticks += CoarseStep) {
        size_t count;
        error = within(ticks, &count);
        if (!error.empty())
            return Usage(("reference renderer: " + error).c_str());
        coarse.push_back({count, ticks});
    }
    std::sort(coarse.begin(), coarse.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    coarse.resize(std::min(coarse.size(), Candidates));
    long long best = coarse[0].second;
    size_t bestWithin = coarse[0].first;
    for (const auto& candidate : coarse)
        for (long long ticks = std::max(from, candidate.second - CoarseStep + 1);
             ticks <= std::min(to, candidate.second + CoarseStep - 1); ++ticks) {
            size_t count;
            within(ticks, &count);
            if (count > bestWithin || (count == bestWithin && ticks < best)) {
                bestWithin = count;
                best = ticks;
            }
        }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    RenderReferenceFrame(pipeline, SceneDraws(program, best, width, height, distance), &frame);
    const std::string faces = FaceList(FacesShown(frame));
    if (stretched)
        return JudgeStretched(frame, captured, width, height, best, from, to, seconds, faces,
                              artifacts.empty() ? "" : artifacts + "/" + name);
    FrameComparison result = CompareFrames(frame, captured.data());
    const std::string shown = unscaled ? ", the buffers shown unscaled in the " + std::to_string(width) + "x" +
                                             std::to_string(height) + " client area, with its aspect"
                                       : "";
    std::printf("matched tick %lld of %lld..%lld%s: %.3f %% of %zu pixels within %d level, %zu others, %zu of them on "
                "an edge in a colour a triangle that may cover the pixel gives, or the clear colour; worst difference "
                "%d (%d among the rest); searched in %.1f s; faces shown: %s\n",
                best, from, to, shown.c_str(), 100.0 * result.WithinShare(), result.Pixels, ChannelTolerance,
                result.Outside(), result.OutsideAtEdge, result.WorstDifference, result.WorstUnexplained, seconds,
                faces.c_str());
    if (result.Passes())
        return 0;
    std::printf("  problem: %zu pixels in colours Direct3D's rules do not allow there (inside a face beyond %d level, "
                "or on an edge in no colour a triangle that may cover the pixel gives there), the first at (%d, %d)\n",
                result.Unexplained, ChannelTolerance, result.FirstUnexplainedX, result.FirstUnexplainedY);
    if (!artifacts.empty()) {
        std::string base = artifacts + "/" + name;
        bool written = WritePng(base + "-reference.png", frame.Width, frame.Height, frame.Rgb) &&
                       WritePng(base + "-captured.png", frame.Width, frame.Height, captured) &&
                       WritePng(base + "-difference.png", frame.Width, frame.Height,
                                DifferencePicture(frame, captured.data()));
        std::printf("  %s %s-{reference,captured,difference}.png\n", written ? "pictures:" : "could not write",
                    base.c_str());
    }
    return 1;
}
