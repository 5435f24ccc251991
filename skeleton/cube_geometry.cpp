#include "skeleton/cube_geometry.h"

#include <cstddef>

static_assert(offsetof(Vertex, Color) == 12, "colour follows the position at byte 12");

const unsigned int VertexStride = sizeof(Vertex);

// Per face: upper-left, upper-right, lower-left, then upper-right, lower-right,
// lower-left as seen from outside, which is clockwise and so front-facing.
const Vertex CubeVertices[CubeVertexCount] = {
    // front (-z): light yellow above, olive below
    {{-1, 1, -1}, {1.0f, 1.0f, 0.5f, 1.0f}},
    {{1, 1, -1}, {1.0f, 1.0f, 0.5f, 1.0f}},
    {{-1, -1, -1}, {0.5f, 0.5f, 0.0f, 1.0f}},
    {{1, 1, -1}, {1.0f, 1.0f, 0.5f, 1.0f}},
    {{1, -1, -1}, {0.5f, 0.5f, 0.0f, 1.0f}},
    {{-1, -1, -1}, {0.5f, 0.5f, 0.0f, 1.0f}},
    // right (+x): orange above, dark red below
    {{1, 1, -1}, {1.0f, 0.5f, 0.0f, 1.0f}},
    {{1, 1, 1}, {1.0f, 0.5f, 0.0f, 1.0f}},
    {{1, -1, -1}, {0.5f, 0.0f, 0.0f, 1.0f}},
    {{1, 1, 1}, {1.0f, 0.5f, 0.0f, 1.0f}},
    {{1, -1, 1}, {0.5f, 0.0f, 0.0f, 1.0f}},
    {{1, -1, -1}, {0.5f, 0.0f, 0.0f, 1.0f}},
    // back (+z): light green above, dark green below
    {{1, 1, 1}, {0.5f, 1.0f, 0.5f, 1.0f}},
    {{-1, 1, 1}, {0.5f, 1.0f, 0.5f, 1.0f}},
    {{1, -1, 1}, {0.0f, 0.5f, 0.0f, 1.0f}},
    {{-1, 1, 1}, {0.5f, 1.0f, 0.5f, 1.0f}},
    {{-1, -1, 1}, {0.0f, 0.5f, 0.0f, 1.0f}},
    {{1, -1, 1}, {0.0f, 0.5f, 0.0f, 1.0f}},
    // left (-x): light blue above, dark blue below
    {{-1, 1, 1}, {0.5f, 0.5f, 1.0f, 1.0f}},
    {{-1, 1, -1}, {0.5f, 0.5f, 1.0f, 1.0f}},
    {{-1, -1, 1}, {0.0f, 0.0f, 0.5f, 1.0f}},
    {{-1, 1, -1}, {0.5f, 0.5f, 1.0f, 1.0f}},
    {{-1, -1, -1}, {0.0f, 0.0f, 0.5f, 1.0f}},
    {{-1, -1, 1}, {0.0f, 0.0f, 0.5f, 1.0f}},
    // top (+y): light grey
    {{-1, 1, 1}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {{1, 1, 1}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {{-1, 1, -1}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {{1, 1, 1}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {{1, 1, -1}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {{-1, 1, -1}, {0.8f, 0.8f, 0.8f, 1.0f}},
    // bottom (-y): dark grey
    {{-1, -1, -1}, {0.2f, 0.2f, 0.2f, 1.0f}},
    {{1, -1, -1}, {0.2f, 0.2f, 0.2f, 1.0f}},
    {{-1, -1, 1}, {0.2f, 0.2f, 0.2f, 1.0f}},
    {{1, -1, -1}, {0.2f, 0.2f, 0.2f, 1.0f}},
    {{1, -1, 1}, {0.2f, 0.2f, 0.2f, 1.0f}},
    {{-1, -1, 1}, {0.2f, 0.2f, 0.2f, 1.0f}},
};
