// A CPU renderer for the one pipeline both programs bind, drawn as Direct3D 11 defines
// it, so that screenshots of the real programs can be held against its frames pixel by
// pixel. What it draws is given as data: the vertex table's bytes (POSITION as three
// floats at byte 0, COLOR as four at byte 12 of each record), the compiled vertex and
// pixel programs, run through the tests' bytecode interpreter, and per draw the 16
// floats of the constant buffer. The pipeline's fixed part is that of the programs:
// a triangle list, no culling, clipping at the near and far planes (depth clip on),
// a W x H viewport with depths 0 to 1, pixel centres at +0.5 with the top-left fill
// rule on 8-bit sub-pixel positions, perspective-correct interpolation, a 32-bit float
// depth target cleared to 1.0 with the test LESS and writes on, no blending, and the
// colour stored as 8-bit UNORM, rounded to nearest.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ReferencePipeline {
    const unsigned char* Vertices;  // the vertex buffer's bytes
    size_t VertexCount;             // vertices per draw, from vertex 0
    size_t VertexStride;
    const void* VertexProgram;
    size_t VertexProgramLength;
    const void* PixelProgram;
    size_t PixelProgramLength;
    int Width;
    int Height;
    float ClearColor[4];
};

// The constant buffer as one draw sees it: registers c0 to c3, the bytes the CPU wrote.
struct ReferenceDraw {
    float Constants[4][4];
};

struct ReferenceFrame {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgb;        // 3 bytes a pixel, row after row from the top
    std::vector<int32_t> Primitive;  // the triangle seen in each pixel, -1 for none
    // Per pixel, bit i set when a triangle on colour line i touches the pixel's square
    // (conservatively: its centre need not be covered), the depth test aside.
    std::vector<uint64_t> Covering;
    std::vector<uint16_t> Fragments;  // fragments each pixel received, depth test aside
    // Per primitive number (draw * triangles a draw + triangle), the RGB its three vertices
    // pass to the pixel program in its first input (the colour the programs' pixel program
    // writes): every colour the triangle shows is a weighted mean of them.
    std::vector<std::array<float, 9>> PrimitiveColours;
    // A colour line is the set of distinct vertex colours of a triangle (the two triangles
    // of a face share theirs): per primitive its number, and per number the colours.
    std::vector<int> PrimitiveLine;
    size_t TrianglesPerDraw = 0;  // primitive numbers of one draw run from d * this
    std::vector<std::vector<std::array<float, 3>>> LineColours;
    std::vector<float> Depth;  // the depth target after the last draw, 1.0 where nothing was drawn
};

// A vertex as the vertex program left it: SV_POSITION in clip space and the colour.
struct ShadedVertex {
    float Position[4];
    float Color[4];
};

const size_t MaxColourLines = 64;  // the bits of Covering

// Draws every draw, in order, into a frame cleared to the clear colour. Returns "" or
// what stopped it (a program the interpreter cannot run, an interpolation mode other
// than perspective-correct linear).
std::string RenderReferenceFrame(const ReferencePipeline& pipeline, const std::vector<ReferenceDraw>& draws,
                                 ReferenceFrame* frame);

// Runs the vertex program over one draw's vertices, as RenderReferenceFrame does before
// clipping. Returns "" or what stopped it.
std::string ShadeReferenceVertices(const ReferencePipeline& pipeline, const ReferenceDraw& draw,
                                   std::vector<ShadedVertex>* vertices);

// Whether pixel (x, y) touches a triangle edge: one of its eight neighbours shows
// another triangle, or none.
bool NearTriangleEdge(const ReferenceFrame& frame, int x, int y);
