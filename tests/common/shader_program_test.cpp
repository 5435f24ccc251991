// What the embedded programs compute, run on the CPU: the vertex program applies
// the matrix the scenes write (the transpose of their row-major matrix) as the
// row-vector product (x, y, z, 1) x M, and the pixel program passes the colour on.

#include "shader_interpreter.h"

#include "shader_code.h"
#include "skeleton/cube_geometry.h"
#include "skeleton/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

// Every register poisoned, so a component read without being given, or an output
// left unwritten, shows as NaN.
ShaderRegisters PoisonedRegisters()
{
    ShaderRegisters registers;
    for (auto* bank : {registers.Inputs, registers.Outputs})
        for (int r = 0; r < 8; ++r)
            for (int i = 0; i < 4; ++i)
                bank[r][i] = NaN;
    for (auto& constant : registers.Constants)
        for (float& component : constant)
            component = NaN;
    return registers;
}

// The 64 bytes the scenes hand to UpdateConstantBuffer for the matrix m.
void WriteConstantBuffer(const Matrix4x4& m, ShaderRegisters* registers)
{
    Matrix4x4 transposed = MatrixTranspose(m);
    static_assert(sizeof(transposed) == sizeof(registers->Constants), "64 bytes each");
    std::memcpy(registers->Constants, &transposed, sizeof(transposed));
}

struct VertexResult {
    float Position[4];
    float Color[4];
};

// Runs the vertex program on one vertex, as the input layout delivers it: POSITION
// has only x, y and z, so w stays poisoned.
VertexResult RunVertexProgram(const Matrix4x4& m, const float position[3], const float color[4])
{
    ShaderRegisters registers = PoisonedRegisters();
    WriteConstantBuffer(m, &registers);
    std::memcpy(registers.Inputs[0], position, 3 * sizeof(float));
    std::memcpy(registers.Inputs[1], color, 4 * sizeof(float));
    std::string error = RunShaderProgram(VertexShaderCode, sizeof(VertexShaderCode), &registers);
    EXPECT_EQ(error, "");
    VertexResult result;
    std::memcpy(result.Position, registers.Outputs[0], sizeof(result.Position));
    std::memcpy(result.Color, registers.Outputs[1], sizeof(result.Color));
    return result;
}

Matrix4x4 FromRows(const float rows[4][4])
{
    Matrix4x4 m;
    std::memcpy(m.m, rows, sizeof(m.m));
    return m;
}

}  // namespace

TEST(ShaderProgram, IdentityPassesEveryCubeVertexThrough)
{
    for (unsigned v = 0; v < CubeVertexCount; ++v) {
        const Vertex& vertex = CubeVertices[v];
        VertexResult result = RunVertexProgram(MatrixIdentity(), vertex.Position, vertex.Color);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(result.Position[i], vertex.Position[i]) << "vertex " << v << " component " << i;
        EXPECT_EQ(result.Position[3], 1.0f) << "vertex " << v;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(result.Color[i], vertex.Color[i]) << "vertex " << v << " colour " << i;
        EXPECT_EQ(result.Color[3], 1.0f) << "vertex " << v << ": alpha reaching the target";
    }
}

TEST(ShaderProgram, TranslationInRowThreeMovesTheVertex)
{
    const float tx = 3.0f, ty = -5.0f, tz = 40.0f;
    Matrix4x4 translation = MatrixTranslation(tx, ty, tz);

    // The buffer holds the translation in the last float of each constant register.
    Matrix4x4 transposed = MatrixTranspose(translation);
    unsigned char bytes[64];
    std::memcpy(bytes, &transposed, sizeof(bytes));
    const struct {
        size_t Offset;
        float Value;
    } placed[] = {{12, tx}, {28, ty}, {44, tz}, {60, 1.0f}};
    for (const auto& p : placed) {
        float stored;
        std::memcpy(&stored, bytes + p.Offset, sizeof(stored));
        EXPECT_EQ(stored, p.Value) << "byte " << p.Offset;
    }

    for (unsigned v = 0; v < CubeVertexCount; v += 5) {
        const float* position = CubeVertices[v].Position;
        VertexResult result = RunVertexProgram(translation, position, CubeVertices[v].Color);
        EXPECT_EQ(result.Position[0], position[0] + tx) << "vertex " << v;
        EXPECT_EQ(result.Position[1], position[1] + ty) << "vertex " << v;
        EXPECT_EQ(result.Position[2], position[2] + tz) << "vertex " << v;
        EXPECT_EQ(result.Position[3], 1.0f) << "vertex " << v;
    }
}

// A matrix with sixteen different entries tells M from its transpose and the
// row-vector product from the column-vector one. Small integers keep every sum exact
// in any order of addition.
TEST(ShaderProgram, VertexProgramComputesTheRowVectorProduct)
{
    const float rows[4][4] = {
        {2, -3, 5, 7},
        {-11, 13, 17, -19},
        {23, 29, -31, 37},
        {41, -43, 47, 53},
    };
    const Matrix4x4 m = FromRows(rows);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float positions[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 1, -1}, {3, -2, 4}};
    for (const auto& position : positions) {
        VertexResult result = RunVertexProgram(m, position, color);
        for (int c = 0; c < 4; ++c) {
            float expected = position[0] * rows[0][c] + position[1] * rows[1][c] + position[2] * rows[2][c] +
                             rows[3][c];
            EXPECT_EQ(result.Position[c], expected)
                << "position (" << position[0] << ", " << position[1] << ", " << position[2] << ") component " << c;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(result.Color[i], color[i]);
    }
}

TEST(ShaderProgram, PixelProgramWritesTheInterpolatedColour)
{
    // Perspective-correct (linear) interpolation of the colour it reads.
    EXPECT_EQ(ShaderInputInterpolation(PixelShaderCode, sizeof(PixelShaderCode), 1), 2);

    const float colors[][4] = {{1.0f, 1.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.2f, 0.4f, 0.6f, 0.8f}};
    for (const auto& color : colors) {
        ShaderRegisters registers = PoisonedRegisters();
        std::memcpy(registers.Inputs[1], color, sizeof(color));
        // SV_POSITION stays poisoned: the colour must not depend on it.
        std::string error = RunShaderProgram(PixelShaderCode, sizeof(PixelShaderCode), &registers);
        ASSERT_EQ(error, "");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(registers.Outputs[0][i], color[i]) << "colour (" << color[0] << ", " << color[1] << ", "
                                                         << color[2] << ", " << color[3] << ") component " << i;
    }
}
