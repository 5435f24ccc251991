// Writes one frame's own data at each station of the pipeline, as the reference renderer
// draws it, for the reading's pictures of the stages (tests/reference_renderer/stage_pictures.py
// draws them):
//
//   stage_data --program Vestrel|Quorlen --ticks N --client WxH [--distance D] --cube C --into DIR
//              [--capture SHOT.ppm --capture-ticks N --capture-distance D]
//
// Into DIR:
//   table.txt       the vertex table: per record x y z r g b a
//   corners.txt     per draw, its cube's 8 corners: draw, model x y z, clip x y z w (the vertex
//                   program's output), x y z after the divide by w, pixel x y after the viewport
//   frame.ppm       the frame
//   depth.f32       its depth target, one little-endian 32-bit float per pixel, row after row
//   cube.ppm        the frame with only draw C
//   cube-triangle.i32  per pixel of it, the triangle (0 to 11) it shows, -1 for none
//   cube-triangles.txt per triangle of draw C: triangle, pixels showing it, then x y z of its
//                   three corners in pixels (before the 8-bit snap) and viewport depth
//   With --capture (a binary PPM of the client area of a screenshot, and the state it shows):
//   capture-reference.ppm and capture-difference.ppm (frame_match's picture of the
//   differences), and capture.txt with the comparison's figures and whether they pass
//   frame_match's thresholds (1 or 0).
// Exits 2 on wrong use or unreadable input.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/command_line.h"
#include "reference_renderer/frame_comparison.h"
#include "reference_renderer/image_files.h"
#include "reference_renderer/reference_scenes.h"

namespace {

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "stage_data: %s\n", problem.c_str());
    return 2;
}

bool WritePpm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    return std::fclose(file) == 0 && written;
}

template <typename T>
bool WriteRaw(const std::string& path, const std::vector<T>& values)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(values.data(), sizeof(T), values.size(), file) == values.size();
    return std::fclose(file) == 0 && written;
}

// The rasteriser's divide by w and viewport, in the reference renderer's float steps.
void ToScreen(const float clip[4], int width, int height, float ndc[3], float pixel[2])
{
    float invW = 1.0f / clip[3];
    for (int c = 0; c < 3; ++c)
        ndc[c] = clip[c] * invW;
    pixel[0] = (ndc[0] + 1.0f) * 0.5f * (float)width;
    pixel[1] = (1.0f - ndc[1]) * 0.5f * (float)height;
}

struct State {
    ReferenceProgram Program;
    long long Ticks;
    int Width, Height;
    double Distance;
};

std::string Render(const State& state, const std::vector<ReferenceDraw>& draws, ReferenceFrame* frame)
{
    return RenderReferenceFrame(CubePipeline(state.Width, state.Height), draws, frame);
}

std::vector<ReferenceDraw> Draws(const State& state)
{
    return SceneDraws(state.Program, state.Ticks, state.Width, state.Height, state.Distance);
}

std::string WriteTable(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return "cannot write " + path;
    for (const auto& record : ReferenceCubeTable)
        std::fprintf(file, "%g %g %g %g %g %g %g\n", record[0], record[1], record[2], record[3], record[4], record[5],
                     record[6]);
    return std::fclose(file) == 0 ? "" : "cannot write " + path;
}

std::string WriteCorners(const std::string& path, const State& state, const std::vector<ReferenceDraw>& draws)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return "cannot write " + path;
    ReferencePipeline pipeline = CubePipeline(state.Width, state.Height);
    for (size_t d = 0; d < draws.size(); ++d) {
        std::vector<ShadedVertex> shaded;
        std::string error = ShadeReferenceVertices(pipeline, draws[d], &shaded);
        if (!error.empty()) {
            std::fclose(file);
            return error;
        }
        // The 36 records hold each of the 8 corners several times: the first of each.
        std::vector<std::vector<float>> seen;
        for (size_t i = 0; i < shaded.size(); ++i) {
            std::vector<float> model(ReferenceCubeTable[i], ReferenceCubeTable[i] + 3);
            bool known = false;
            for (const auto& s : seen)
                known = known || s == model;
            if (known)
                continue;
            seen.push_back(model);
            float ndc[3], pixel[2];
            const float* clip = shaded[i].Position;
            ToScreen(clip, state.Width, state.Height, ndc, pixel);
            std::fprintf(file, "%zu %g %g %g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", d, model[0], model[1],
                         model[2], clip[0], clip[1], clip[2], clip[3], ndc[0], ndc[1], ndc[2], pixel[0], pixel[1]);
        }
    }
    return std::fclose(file) == 0 ? "" : "cannot write " + path;
}

std::string WriteCube(const std::string& into, const State& state, const std::vector<ReferenceDraw>& draws, size_t cube)
{
    ReferenceFrame frame;
    std::string error = Render(state, {draws[cube]}, &frame);
    if (!error.empty())
        return error;
    std::vector<int32_t> triangle = frame.Primitive;  // one draw: the primitive is the triangle
    std::vector<size_t> shown(12, 0);
    for (int32_t t : triangle)
        if (t >= 0)
            ++shown[(size_t)t];
    if (!WritePpm(into + "/cube.ppm", frame.Width, frame.Height, frame.Rgb) ||
        !WriteRaw(into + "/cube-triangle.i32", triangle))
        return "cannot write into " + into;
    std::vector<ShadedVertex> shaded;
    error = ShadeReferenceVertices(CubePipeline(state.Width, state.Height), draws[cube], &shaded);
    if (!error.empty())
        return error;
    std::string path = into + "/cube-triangles.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return "cannot write " + path;
    for (size_t t = 0; t < 12; ++t) {
        std::fprintf(file, "%zu %zu", t, shown[t]);
        for (size_t k = 0; k < 3; ++k) {
            float ndc[3], pixel[2];
            ToScreen(shaded[3 * t + k].Position, state.Width, state.Height, ndc, pixel);
            std::fprintf(file, " %.9g %.9g %.9g", pixel[0], pixel[1], ndc[2]);
        }
        std::fprintf(file, "\n");
    }
    return std::fclose(file) == 0 ? "" : "cannot write " + path;
}

std::string WriteCapture(const std::string& into, const std::string& capturePath, const State& state)
{
    int width, height;
    std::vector<uint8_t> captured;
    std::string error = ReadPpm(capturePath, &width, &height, &captured);
    if (!error.empty())
        return error;
    State sized = state;  // the capture's client area is the picture's own size
    sized.Width = width, sized.Height = height;
    ReferenceFrame frame;
    error = Render(sized, Draws(sized), &frame);
    if (!error.empty())
        return error;
    FrameComparison result = CompareFrames(frame, captured.data());
    if (!WritePpm(into + "/capture-reference.ppm", width, height, frame.Rgb) ||
        !WritePpm(into + "/capture-difference.ppm", width, height, DifferencePicture(frame, captured.data())))
        return "cannot write into " + into;
    std::string path = into + "/capture.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return "cannot write " + path;
    std::fprintf(file,
                 "pixels %zu\nwithin %zu\noutside_at_edge %zu\nworst %d\nunexplained %zu\nworst_unexplained %d\n"
                 "tolerance %d\npasses %d\n",
                 result.Pixels, result.Within, result.OutsideAtEdge, result.WorstDifference, result.Unexplained,
                 result.WorstUnexplained, ChannelTolerance, result.Passes() ? 1 : 0);
    return std::fclose(file) == 0 ? "" : "cannot write " + path;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string programName, into, capturePath;
    State state = {ReferenceProgram::Quorlen, -1, 0, 0, 25};
    State capture = state;
    long long cube = -1;
    // Far beyond any run (2^40 ticks of 15 ms are 500 years); Quorlen's camera distance moves
    // from 14 to 86 (cube_grid/cube_grid_scene.cpp), Vestrel's is 25.
    const long long MostTicks = 1LL << 40;
    const char* const Description =
        "Writes one frame's own data at each station of the pipeline, as the reference renderer draws "
        "it:\n"
        "  stage_data --program Vestrel|Quorlen --ticks N --client WxH [--distance D] --cube C --into DIR\n"
        "             [--capture SHOT.ppm --capture-ticks N --capture-distance D]";
    // The table of options, one a line; each stores its value when given (tests/command_line.h).
    CommandLine options("stage_data", Description);
    options.Choice("--program", &programName, {"Vestrel", "Quorlen"}, "the program").Required();
    options.Number("--ticks", &state.Ticks, 0LL, MostTicks, "the frame's tick count").Required();
    options.ClientSize("--client", &state.Width, &state.Height, "the client area's size").Required();
    options.Number("--distance", &state.Distance, 14.0, 86.0, "Quorlen's camera distance");
    options.Number("--cube", &cube, 0LL, MostTicks, "the draw whose own pictures are written, from 0").Required();
    options.Text("--into", &into, "the folder written into").Required();
    options.Number("--capture-ticks", &capture.Ticks, 0LL, MostTicks, "the screenshot's tick count");
    options.Text("--capture", &capturePath, "the client area of a screenshot, a binary PPM file")
        .Needs("--capture-ticks");
    options.Number("--capture-distance", &capture.Distance, 14.0, 86.0, "its camera distance");
    int status = options.Read(argc, argv);
    if (status >= 0)
        return status;
    state.Program = programName == "Vestrel" ? ReferenceProgram::Vestrel : ReferenceProgram::Quorlen;
    std::vector<ReferenceDraw> draws = Draws(state);
    if (cube < 0 || (size_t)cube >= draws.size())
        return Usage("--cube must name one of the frame's " + std::to_string(draws.size()) + " draws, from 0");

    ReferenceFrame frame;
    std::string error = Render(state, draws, &frame);
    if (error.empty() && (!WritePpm(into + "/frame.ppm", frame.Width, frame.Height, frame.Rgb) ||
                          !WriteRaw(into + "/depth.f32", frame.Depth)))
        error = "cannot write into " + into;
    if (error.empty())
        error = WriteTable(into + "/table.txt");
    if (error.empty())
        error = WriteCorners(into + "/corners.txt", state, draws);
    if (error.empty())
        error = WriteCube(into, state, draws, (size_t)cube);
    if (error.empty() && !capturePath.empty()) {
        capture.Program = state.Program;
        error = WriteCapture(into, capturePath, capture);
    }
    if (!error.empty())
        return Usage(error);
    return 0;
}
