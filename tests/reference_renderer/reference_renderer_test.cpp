// The reference renderer on small cases whose right picture is known without it: fill
// rule, depth test, perspective-correct colour and near-plane clipping; and the compiled
// programs held to the reference's definition of them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "common/matrix_reference.h"
#include "common/shader_interpreter.h"
#include "reference_renderer/reference_renderer.h"
#include "reference_renderer/reference_scenes.h"
#include "shader_code.h"
#include "skeleton/cube_geometry.h"

namespace {

struct Corner {
    float X, Y, Z, R, G, B, A;
};

// Draws the vertices, one draw per matrix (row-major, for row vectors), on width x height.
ReferenceFrame Render(const std::vector<Corner>& vertices, const std::vector<Matrix4x4>& matrices, int width,
                      int height)
{
    ReferencePipeline pipeline = CubePipeline(width, height);
    pipeline.Vertices = reinterpret_cast<const unsigned char*>(vertices.data());
    pipeline.VertexCount = vertices.size();
    pipeline.VertexStride = sizeof(Corner);
    std::vector<ReferenceDraw> draws;
    for (const Matrix4x4& m : matrices) {
        ReferenceDraw draw;
        Matrix4x4 shader = Reference::Transpose(m);
        std::memcpy(draw.Constants, shader.m, sizeof draw.Constants);
        draws.push_back(draw);
    }
    ReferenceFrame frame;
    std::string error = RenderReferenceFrame(pipeline, draws, &frame);
    EXPECT_EQ(error, "");
    return frame;
}

const int Size = 16;

// A point given in pixels on a Size x Size target, placed there by the identity matrix.
Corner At(float x, float y, float z = 0.5f, float r = 1, float g = 1, float b = 1)
{
    return {x / (Size / 2.0f) - 1, 1 - y / (Size / 2.0f), z, r, g, b, 1};
}

std::vector<Corner> Triangles(std::initializer_list<std::array<float, 6>> corners)
{
    std::vector<Corner> out;
    for (const auto& c : corners) {
        out.push_back(At(c[0], c[1]));
        out.push_back(At(c[2], c[3]));
        out.push_back(At(c[4], c[5]));
    }
    return out;
}

}  // namespace

// A rectangle with its corners on pixel centres, (2.5, 2.5) to (12.5, 10.5), cut into
// triangles in different ways and windings: every pixel whose centre lies inside, or on
// its top or left edge, receives exactly one fragment; no other pixel receives any.
TEST(ReferenceRenderer, TrianglesSharingEdgesCoverEachPixelOnce)
{
    struct Case {
        const char* Name;
        std::vector<Corner> Vertices;
    };
    const Case cases[] = {
        {"falling diagonal",
         Triangles({{2.5f, 2.5f, 12.5f, 2.5f, 2.5f, 10.5f}, {12.5f, 2.5f, 12.5f, 10.5f, 2.5f, 10.5f}})},
        {"rising diagonal, one triangle wound the other way",
         Triangles({{2.5f, 2.5f, 12.5f, 10.5f, 12.5f, 2.5f}, {2.5f, 2.5f, 2.5f, 10.5f, 12.5f, 10.5f}})},
        {"two halves sharing the vertical x = 7.5", Triangles({{2.5f, 2.5f, 7.5f, 2.5f, 2.5f, 10.5f},
                                                               {7.5f, 2.5f, 7.5f, 10.5f, 2.5f, 10.5f},
                                                               {7.5f, 2.5f, 12.5f, 2.5f, 7.5f, 10.5f},
                                                               {12.5f, 2.5f, 12.5f, 10.5f, 7.5f, 10.5f}})},
        {"fan of four around (7.5, 6.5)", Triangles({{7.5f, 6.5f, 2.5f, 2.5f, 12.5f, 2.5f},
                                                     {7.5f, 6.5f, 12.5f, 2.5f, 12.5f, 10.5f},
                                                     {7.5f, 6.5f, 12.5f, 10.5f, 2.5f, 10.5f},
                                                     {7.5f, 6.5f, 2.5f, 10.5f, 2.5f, 2.5f}})},
        {"edges off the pixel grid: a slanted shared edge", Triangles({{2.5f, 2.5f, 12.5f, 2.5f, 5.3f, 10.5f},
                                                                       {12.5f, 2.5f, 12.5f, 10.5f, 5.3f, 10.5f},
                                                                       {2.5f, 2.5f, 5.3f, 10.5f, 2.5f, 10.5f}})},
    };
    for (const Case& c : cases) {
        ReferenceFrame frame = Render(c.Vertices, {Reference::Identity()}, Size, Size);
        int wrong = 0;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                int expected = x >= 2 && x < 12 && y >= 2 && y < 10 ? 1 : 0;
                int seen = frame.Fragments[(size_t)y * Size + x];
                if (seen != expected && wrong++ < 5)
                    ADD_FAILURE() << c.Name << ": pixel (" << x << ", " << y << ") received " << seen
                                  << " fragments, expected " << expected;
            }
    }
}

// Two quads overlapping in the middle, the red one nearer: the same picture whichever is
// drawn first, and the overlap shows the nearer one.
TEST(ReferenceRenderer, OverlappingQuadsGiveTheSamePictureInEitherOrder)
{
    auto quad = [](float x0, float y0, float x1, float y1, float z, float r, float g) {
        return std::vector<Corner>{At(x0, y0, z, r, g, 0), At(x1, y0, z, r, g, 0), At(x0, y1, z, r, g, 0),
                                   At(x1, y0, z, r, g, 0), At(x1, y1, z, r, g, 0), At(x0, y1, z, r, g, 0)};
    };
    std::vector<Corner> nearRed = quad(2, 2, 10, 10, 0.25f, 1, 0);
    std::vector<Corner> farGreen = quad(6, 6, 14, 14, 0.75f, 0, 1);
    std::vector<Corner> nearFirst = nearRed, farFirst = farGreen;
    nearFirst.insert(nearFirst.end(), farGreen.begin(), farGreen.end());
    farFirst.insert(farFirst.end(), nearRed.begin(), nearRed.end());

    ReferenceFrame a = Render(nearFirst, {Reference::Identity()}, Size, Size);
    ReferenceFrame b = Render(farFirst, {Reference::Identity()}, Size, Size);
    EXPECT_TRUE(a.Rgb == b.Rgb) << "the draw order changed the picture";
    const uint8_t* overlap = &a.Rgb[((size_t)8 * Size + 8) * 3];
    EXPECT_EQ(overlap[0], 255);
    EXPECT_EQ(overlap[1], 0);
    const uint8_t* farOnly = &a.Rgb[((size_t)12 * Size + 12) * 3];
    EXPECT_EQ(farOnly[1], 255);
}

// The depth target the frame leaves: the nearer quad's depth where both cover a pixel,
// the farther one's where only it does, and the clear value where neither does.
TEST(ReferenceRenderer, DepthTargetKeepsTheNearestDepthAndTheClearValueElsewhere)
{
    auto quad = [](float x0, float y0, float x1, float y1, float z) {
        return std::vector<Corner>{At(x0, y0, z), At(x1, y0, z), At(x0, y1, z),
                                   At(x1, y0, z), At(x1, y1, z), At(x0, y1, z)};
    };
    std::vector<Corner> vertices = quad(6, 6, 14, 14, 0.75f);
    std::vector<Corner> nearer = quad(2, 2, 10, 10, 0.25f);
    vertices.insert(vertices.end(), nearer.begin(), nearer.end());
    ReferenceFrame frame = Render(vertices, {Reference::Identity()}, Size, Size);
    ASSERT_EQ(frame.Depth.size(), (size_t)Size * Size);
    EXPECT_EQ(frame.Depth[8 * Size + 8], 0.25f) << "where both quads cover the pixel";
    EXPECT_EQ(frame.Depth[12 * Size + 12], 0.75f) << "where only the farther one does";
    EXPECT_EQ(frame.Depth[0], 1.0f) << "where nothing was drawn";
}

// The vertex program's outputs for the first draw of Quorlen's first frame on 792 x 573:
// corner (-1, 1, -1) of cube 0 times the matrix of the 16 floats of the reading (row c of
// the constant buffer dotted with (x, y, z, 1)), and the corner's colour passed through.
TEST(ReferenceRenderer, ShadedVerticesAreTheCornersTimesTheDrawsMatrix)
{
    ReferencePipeline pipeline = CubePipeline(792, 573);
    std::vector<ReferenceDraw> draws = SceneDraws(ReferenceProgram::Quorlen, 0, 792, 573, 25);
    std::vector<ShadedVertex> shaded;
    ASSERT_EQ(ShadeReferenceVertices(pipeline, draws[0], &shaded), "");
    ASSERT_EQ(shaded.size(), 36u);
    const float corner[4] = {-1, 1, -1, 1};
    for (int c = 0; c < 4; ++c) {
        float expected = 0;
        for (int k = 0; k < 4; ++k)
            expected += draws[0].Constants[c][k] * corner[k];
        EXPECT_FLOAT_EQ(shaded[0].Position[c], expected) << "coordinate " << c;
    }
    EXPECT_EQ(shaded[0].Position[3], 18.0f) << "w is the corner's view-space depth, 25 - 6 - 1";
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(shaded[0].Color[c], ReferenceCubeTable[0][3 + c]) << "colour channel " << c;
}

namespace {

struct Vec3 {
    double X, Y, Z;
};
Vec3 Sub(Vec3 a, Vec3 b)
{
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
double Dot(Vec3 a, Vec3 b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

}  // namespace

// A triangle leaning far into the distance, its red running from 0 at the near corners to
// 1 at the far one. The colour at a pixel is that of the point of the triangle the
// pixel's centre ray meets (found here by casting the ray), not the screen-space blend,
// which differs by many levels at these pixels.
TEST(ReferenceRenderer, ColourIsInterpolatedPerspectiveCorrectly)
{
    const int width = 64, height = 64;
    Matrix4x4 projection = Reference::PerspectiveFovLH(1.5707964f, 1.0f, 1.0f, 100.0f);
    const Vec3 corners[3] = {{-3, -1, 2}, {3, -1, 2}, {0, 1, 30}};
    const double red[3] = {0, 0, 1};
    std::vector<Corner> vertices;
    vertices.reserve(3);
    for (int i = 0; i < 3; ++i)
        vertices.push_back({(float)corners[i].X, (float)corners[i].Y, (float)corners[i].Z, (float)red[i], 0, 0, 1});
    ReferenceFrame frame = Render(vertices, {projection}, width, height);

    struct Pixel {
        int X, Y;
    };
    for (Pixel p : {Pixel{32, 31}, Pixel{32, 40}, Pixel{28, 36}, Pixel{35, 33}}) {
        double ndcX = (p.X + 0.5) / (width / 2.0) - 1, ndcY = 1 - (p.Y + 0.5) / (height / 2.0);
        Vec3 ray = {ndcX / projection.m[0][0], ndcY / projection.m[1][1], 1};
        Vec3 normal = Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0]));
        double t = Dot(normal, corners[0]) / Dot(normal, ray);
        Vec3 hit = {ray.X * t, ray.Y * t, ray.Z * t};
        double whole = Dot(normal, normal);
        double b1 = Dot(normal, Cross(Sub(hit, corners[0]), Sub(corners[2], corners[0]))) / whole;
        double b2 = Dot(normal, Cross(Sub(corners[1], corners[0]), Sub(hit, corners[0]))) / whole;
        double expected = 255 * (b1 * red[1] + b2 * red[2]);

        // The screen-space blend: the same weights taken on the projected corners.
        double sx[3], sy[3];
        for (int i = 0; i < 3; ++i) {
            sx[i] = (corners[i].X * projection.m[0][0] / corners[i].Z + 1) * width / 2;
            sy[i] = (1 - corners[i].Y * projection.m[1][1] / corners[i].Z) * height / 2;
        }
        double px = p.X + 0.5, py = p.Y + 0.5;
        double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
        double screenB2 = ((sx[1] - sx[0]) * (py - sy[0]) - (sy[1] - sy[0]) * (px - sx[0])) / area;
        double affine = 255 * screenB2;

        ASSERT_EQ(frame.Primitive[(size_t)p.Y * width + p.X], 0) << "pixel (" << p.X << ", " << p.Y << ") not covered";
        int seen = frame.Rgb[((size_t)p.Y * width + p.X) * 3];
        EXPECT_NEAR(seen, expected, 1.0) << "pixel (" << p.X << ", " << p.Y << ")";
        EXPECT_GT(std::fabs(affine - expected), 8.0)
            << "pixel (" << p.X << ", " << p.Y << ") cannot tell the two apart";
    }
}

// Triangles crossing the near plane (view depth 1): only the part beyond it is drawn,
// which ends at a known height of the picture. A corner behind the eye (w < 0), divided
// without clipping, would land above the middle and the triangle would wrap over the
// picture; a corner between the eye and the near plane would reach the top edge.
TEST(ReferenceRenderer, TriangleCrossingTheNearPlaneIsClippedNotWrapped)
{
    const int size = 60;
    Matrix4x4 projection = Reference::PerspectiveFovLH(1.5707964f, 1.0f, 1.0f, 100.0f);
    struct Case {
        const char* Name;
        std::vector<Corner> Vertices;
        double Top;     // the clipped triangle's top, as a view height from -1 to 1
        double Bottom;  // and its bottom
    };
    const Case cases[] = {
        // A floor at y = -1 from depth 3 to -3: cut at depth 1 on the bottom edge, its
        // far corners at -1/3.
        {"a corner behind the eye",
         {{-1, -1, 3, 1, 1, 1, 1}, {1, -1, 3, 1, 1, 1, 1}, {0, -1, -3, 1, 1, 1, 1}},
         -1.0 / 3,
         -1},
        // Upright, leaning towards the eye up to depth 0.5: cut at depth 1 where y = 0.2.
        {"a corner between the eye and the near plane",
         {{-1, -1, 3, 1, 1, 1, 1}, {1, -1, 3, 1, 1, 1, 1}, {0, 0.5f, 0.5f, 1, 1, 1, 1}},
         0.2,
         -1.0 / 3},
    };
    for (const Case& c : cases) {
        ReferenceFrame frame = Render(c.Vertices, {projection}, size, size);
        int above = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (frame.Fragments[(size_t)y * size + x] > 0 && 1 - (y + 0.5) / (size / 2.0) > c.Top)
                    ++above;
        EXPECT_EQ(above, 0) << c.Name << ": pixels above the cut at the near plane are drawn";
        // The centre column is covered from the top to the bottom, one pixel in from each.
        int covered = 0, rows = 0;
        for (int y = 0; y < size; ++y) {
            double height = 1 - (y + 0.5) / (size / 2.0);
            if (height < c.Top - 0.04 && height > c.Bottom + 0.04) {
                ++rows;
                covered += frame.Fragments[(size_t)y * size + size / 2];
            }
        }
        EXPECT_GT(rows, 5) << c.Name;
        EXPECT_EQ(covered, rows) << c.Name << ": the part beyond the near plane is not drawn whole";
    }
}

// Every triangle is kept as set up, for the comparison's judgement of edges: a triangle
// seen exactly edge-on (no area after snapping) draws nothing but is kept too, with its
// corners snapped to the sub-pixel grid.
TEST(ReferenceRenderer, TrianglesAreKeptWithTheirSnappedCornersEdgeOnOnesToo)
{
    const ReferenceFrame frame = Render(Triangles({{2, 2, 10, 2, 2, 10},               // a right triangle
                                                   {3, 13.2f, 13, 13.2f, 8, 13.2f}}),  // flat along y = 13.2
                                        {Reference::Identity()}, Size, Size);
    ASSERT_EQ(frame.Triangles.size(), 2u);
    EXPECT_EQ(frame.Triangles[0].Area, 64LL * SubPixelSteps * SubPixelSteps) << "twice the area of 8 x 8 / 2";
    EXPECT_EQ(frame.Triangles[1].Area, 0) << "the edge-on one";
    EXPECT_EQ(frame.Triangles[1].Y[0], std::llrint(13.2 * SubPixelSteps)) << "snapped to the nearest step";
    for (int y = 12; y <= 14; ++y)
        for (int x = 0; x < Size; ++x)
            EXPECT_EQ(frame.Fragments[(size_t)y * Size + x], 0)
                << "the edge-on triangle drew (" << x << ", " << y << ")";
}

// The reference's shader stage is the programs' definition; the compiled programs, run
// through the tests' bytecode interpreter, must do the same: the vertex program gives
// every corner of every cube of a Quorlen and a Vestrel frame where the reference puts it
// (within float rounding: the compiled program may sum in another order) and passes the
// colour on exactly, and the pixel program writes its colour input, interpolated
// perspective-correct (linear mode), unchanged.
TEST(ReferenceRenderer, TheCompiledProgramsDoWhatTheReferenceDefines)
{
    const int width = 792, height = 573;
    ReferencePipeline pipeline = CubePipeline(width, height);
    std::vector<ReferenceDraw> draws = SceneDraws(ReferenceProgram::Quorlen, 136, width, height, 25);
    std::vector<ReferenceDraw> vestrel = SceneDraws(ReferenceProgram::Vestrel, 200, width, height, 0);
    draws.insert(draws.end(), vestrel.begin(), vestrel.end());
    int checked = 0;
    for (const ReferenceDraw& draw : draws) {
        std::vector<ShadedVertex> reference;
        ASSERT_EQ(ShadeReferenceVertices(pipeline, draw, &reference), "");
        for (size_t v = 0; v < reference.size(); ++v) {
            ShaderRegisters registers = {};
            std::memcpy(registers.Constants, draw.Constants, sizeof draw.Constants);
            std::memcpy(registers.Inputs[0], ReferenceCubeTable[v], 3 * sizeof(float));
            std::memcpy(registers.Inputs[1], ReferenceCubeTable[v] + 3, 4 * sizeof(float));
            ASSERT_EQ(RunShaderProgram(VertexShaderCode, sizeof VertexShaderCode, &registers), "");
            for (int c = 0; c < 4; ++c) {
                float expected = reference[v].Position[c];
                EXPECT_NEAR(registers.Outputs[0][c], expected, 4e-7f * (std::fabs(expected) + 1)) << "vertex " << v;
                EXPECT_EQ(registers.Outputs[1][c], reference[v].Color[c]) << "vertex " << v;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 126 * 36);
    const int LinearInterpolation = 2;
    EXPECT_EQ(ShaderInputInterpolation(PixelShaderCode, sizeof PixelShaderCode, 1), LinearInterpolation);
    for (const auto& colour : {std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}, std::array<float, 4>{1, 0, 0.2f, 1}}) {
        ShaderRegisters registers = {};
        std::memcpy(registers.Inputs[1], colour.data(), sizeof registers.Inputs[1]);
        ASSERT_EQ(RunShaderProgram(PixelShaderCode, sizeof PixelShaderCode, &registers), "");
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(registers.Outputs[0][c], colour[c]);
    }
}

// A record as x, y, z and r, g, b, a, each float with the digits that tell it apart.
std::string ShowRecord(const float* record)
{
    std::ostringstream text;
    text << std::setprecision(9) << "{" << record[0] << ", " << record[1] << ", " << record[2] << "}, {" << record[3]
         << ", " << record[4] << ", " << record[5] << ", " << record[6] << "}";
    return text.str();
}

TEST(ReferenceScenes, CubeTableIsTheProgramsTable)
{
    ASSERT_EQ(sizeof ReferenceCubeTable, sizeof CubeVertices);
    static_assert(sizeof CubeVertices[0] == sizeof ReferenceCubeTable[0], "one record, seven floats, in both");
    // The reference renderer draws from its own copy, so that an edit of the program's table
    // shows as a difference from the reference frames; an intended edit is made in both.
    for (unsigned v = 0; v < CubeVertexCount; ++v) {
        float program[7];
        std::memcpy(program, &CubeVertices[v], sizeof program);
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bytes is the point, floats and all
        if (std::memcmp(program, ReferenceCubeTable[v], sizeof program) != 0) {
            ADD_FAILURE() << "vertex " << v << " is the first that differs: CubeVertices[" << v
                          << "] (skeleton/cube_geometry.cpp) is " << ShowRecord(program)
                          << ", while the reference renderer's own copy, ReferenceCubeTable[" << v
                          << "] in tests/reference_renderer/reference_scenes.cpp, is "
                          << ShowRecord(ReferenceCubeTable[v]) << "; an intended change goes into both tables";
            break;
        }
    }
}
