// The cube both programs draw: edge 2 around the origin, 36 vertices as a triangle list,
// each face with its own colours, light at the top edge and dark at the bottom.
#pragma once

struct Vertex {
    float Position[3];  // x, y, z
    float Color[4];     // r, g, b, a
};
static_assert(sizeof(Vertex) == 28, "Vertex must be 28 bytes with no padding");

const unsigned int CubeVertexCount = 36;
extern const Vertex CubeVertices[CubeVertexCount];
extern const unsigned int VertexStride;
