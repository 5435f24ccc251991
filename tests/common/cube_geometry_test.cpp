// The cube as the vertex buffer receives it: read back from the raw bytes of the table,
// the way the input assembler reads it, and checked against the faces it must form.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "float_bits.h"
#include "skeleton/cube_geometry.h"

namespace {

struct Vec3 {
    float x, y, z;
};

bool operator==(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool operator<(const Vec3& a, const Vec3& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}
Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

std::string Show(const Vec3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

const size_t RecordSize = 28;
const size_t ColorOffset = 12;

// The table as bytes, and the floats at a byte offset in it.
std::vector<unsigned char> TableBytes()
{
    std::vector<unsigned char> bytes(sizeof(CubeVertices));
    std::memcpy(bytes.data(), CubeVertices, bytes.size());
    return bytes;
}

Vec3 PositionOf(const std::vector<unsigned char>& bytes, int vertex)
{
    size_t base = RecordSize * (size_t)vertex;
    return {FloatAt(bytes.data(), base), FloatAt(bytes.data(), base + 4), FloatAt(bytes.data(), base + 8)};
}

struct Color {
    float r, g, b, a;
};

Color ColorOf(const std::vector<unsigned char>& bytes, int vertex)
{
    size_t base = RecordSize * (size_t)vertex + ColorOffset;
    return {FloatAt(bytes.data(), base), FloatAt(bytes.data(), base + 4), FloatAt(bytes.data(), base + 8),
            FloatAt(bytes.data(), base + 12)};
}

// One face as seen from outside: its outward direction, the directions towards its upper
// and its left edge, and the colours at those edges.
struct Face {
    const char* Name;
    Vec3 Outward;
    Vec3 Up;
    Vec3 Left;
    Color Upper;
    Color Lower;
};

const Face Faces[6] = {
    {"front", {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {1.0f, 1.0f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.0f, 1.0f}},
    {"right", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1.0f, 0.5f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 1.0f}},
    {"back", {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.5f, 1.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f}},
    {"left", {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 1.0f}},
    {"top", {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0.8f, 0.8f, 0.8f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}},
    {"bottom", {0, -1, 0}, {0, 0, -1}, {-1, 0, 0}, {0.2f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}},
};

Vec3 Corner(const Face& face, float up, float left)
{
    return {face.Outward.x + up * face.Up.x + left * face.Left.x, face.Outward.y + up * face.Up.y + left * face.Left.y,
            face.Outward.z + up * face.Up.z + left * face.Left.z};
}

TEST(CubeGeometry, TableIs36RecordsOf28Bytes)
{
    // The other tests read every record at 28-byte steps with the colour at byte 12, as
    // the input layout and the binding stride describe it.
    EXPECT_EQ(sizeof(CubeVertices), 1008u);
    EXPECT_EQ(CubeVertexCount, 36u);
    EXPECT_EQ(VertexStride, RecordSize);
}

TEST(CubeGeometry, EveryCoordinateHasMagnitudeOne)
{
    const std::vector<unsigned char> bytes = TableBytes();
    for (int i = 0; i < 36; ++i) {
        Vec3 p = PositionOf(bytes, i);
        for (float coordinate : {p.x, p.y, p.z}) {
            EXPECT_TRUE(coordinate == 1.0f || coordinate == -1.0f) << "vertex " << i << " at " << Show(p);
        }
    }
}

TEST(CubeGeometry, EveryTriangleFacesOutOfTheCube)
{
    const std::vector<unsigned char> bytes = TableBytes();
    for (int t = 0; t < 12; ++t) {
        const Face& face = Faces[t / 2];
        Vec3 a = PositionOf(bytes, 3 * t), b = PositionOf(bytes, 3 * t + 1), c = PositionOf(bytes, 3 * t + 2);
        Vec3 normal = Cross(b - a, c - a);
        // Edges of length 2 give a cross product of length 4 along the face's outward direction.
        Vec3 expected = {4 * face.Outward.x, 4 * face.Outward.y, 4 * face.Outward.z};
        EXPECT_TRUE(normal == expected) << "triangle " << t << " (" << face.Name << "): cross product " << Show(normal);
        EXPECT_GT(Dot(normal, a), 0.0f) << "triangle " << t << " points into the cube";
    }
}

TEST(CubeGeometry, EachFaceIsCoveredOnceByItsTwoTriangles)
{
    const std::vector<unsigned char> bytes = TableBytes();
    for (int f = 0; f < 6; ++f) {
        const Face& face = Faces[f];
        // No triangle leaves its face: all six vertices lie in the face's plane.
        for (int v = 6 * f; v < 6 * f + 6; ++v) {
            EXPECT_EQ(Dot(PositionOf(bytes, v), face.Outward), 1.0f) << face.Name << " vertex " << v;
        }
        std::set<Vec3> first = {PositionOf(bytes, 6 * f), PositionOf(bytes, 6 * f + 1), PositionOf(bytes, 6 * f + 2)};
        std::set<Vec3> second = {PositionOf(bytes, 6 * f + 3), PositionOf(bytes, 6 * f + 4),
                                 PositionOf(bytes, 6 * f + 5)};
        ASSERT_EQ(first.size(), 3u) << face.Name << ": first triangle is degenerate";
        ASSERT_EQ(second.size(), 3u) << face.Name << ": second triangle is degenerate";
        std::set<Vec3> shared, all = first;
        for (const Vec3& p : second) {
            if (first.count(p))
                shared.insert(p);
            all.insert(p);
        }
        // Sharing the upper-right to lower-left diagonal and nothing else, the two halves
        // lie on either side of it and tile the square exactly once.
        std::set<Vec3> diagonal = {Corner(face, 1, -1), Corner(face, -1, 1)};
        EXPECT_EQ(shared, diagonal) << face.Name;
        EXPECT_EQ(all.size(), 4u) << face.Name;
    }
}

TEST(CubeGeometry, FacesRunUpperLeftUpperRightLowerLeftThenUpperRightLowerRightLowerLeft)
{
    const std::vector<unsigned char> bytes = TableBytes();
    for (int f = 0; f < 6; ++f) {
        const Face& face = Faces[f];
        const Vec3 upperLeft = Corner(face, 1, 1), upperRight = Corner(face, 1, -1);
        const Vec3 lowerLeft = Corner(face, -1, 1), lowerRight = Corner(face, -1, -1);
        const Vec3 expected[6] = {upperLeft, upperRight, lowerLeft, upperRight, lowerRight, lowerLeft};
        for (int v = 0; v < 6; ++v) {
            EXPECT_TRUE(PositionOf(bytes, 6 * f + v) == expected[v])
                << face.Name << " vertex " << 6 * f + v << " is " << Show(PositionOf(bytes, 6 * f + v)) << ", expected "
                << Show(expected[v]);
        }
    }
}

TEST(CubeGeometry, EachFaceIsLightAtItsUpperEdgeAndDarkAtItsLowerEdge)
{
    const std::vector<unsigned char> bytes = TableBytes();
    for (int f = 0; f < 6; ++f) {
        const Face& face = Faces[f];
        for (int v = 6 * f; v < 6 * f + 6; ++v) {
            bool upper = Dot(PositionOf(bytes, v), face.Up) == 1.0f;
            Color expected = upper ? face.Upper : face.Lower;
            Color seen = ColorOf(bytes, v);
            EXPECT_TRUE(seen.r == expected.r && seen.g == expected.g && seen.b == expected.b && seen.a == expected.a)
                << face.Name << " vertex " << v << (upper ? " (upper edge)" : " (lower edge)") << ": expected ("
                << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a << "), saw (" << seen.r
                << ", " << seen.g << ", " << seen.b << ", " << seen.a << ")";
        }
    }
}

}  // namespace
