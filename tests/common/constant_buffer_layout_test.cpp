// The 64 bytes of the vertex program's constant buffer as the scenes fill them: the
// transpose of a row-major matrix, so the float at byte 16c + 4r is M[r][c] and the
// program's column-major registers hold M itself.
#include <gtest/gtest.h>

#include <cstring>

#include "float_bits.h"
#include "skeleton/matrix.h"

namespace {

// The bytes UpdateConstantBuffer copies for a scene's matrix m.
void ConstantBufferBytes(const Matrix4x4& m, unsigned char bytes[64])
{
    Matrix4x4 shaderMatrix = MatrixTranspose(m);
    static_assert(sizeof(shaderMatrix) == 64, "one VS_CONSTANT_BUFFER");
    std::memcpy(bytes, &shaderMatrix, 64);
}

TEST(ConstantBufferLayout, TranslationLandsAtBytes12_28_44_60)
{
    unsigned char bytes[64];
    ConstantBufferBytes(MatrixTranslation(2.5f, -7.0f, 25.0f), bytes);
    EXPECT_EQ(FloatAt(bytes, 12), 2.5f);
    EXPECT_EQ(FloatAt(bytes, 28), -7.0f);
    EXPECT_EQ(FloatAt(bytes, 44), 25.0f);
    EXPECT_EQ(FloatAt(bytes, 60), 1.0f);
    // The rest is the identity: ones on the diagonal, zeros elsewhere.
    for (int offset = 0; offset < 64; offset += 4) {
        if (offset == 12 || offset == 28 || offset == 44 || offset == 60)
            continue;
        float expected = (offset % 20 == 0) ? 1.0f : 0.0f;
        EXPECT_EQ(FloatAt(bytes, offset), expected) << "byte " << offset;
    }
}

TEST(ConstantBufferLayout, ConstantRegisterCHoldsColumnCOfTheMatrix)
{
    // Sixteen different entries, so any misplaced float shows.
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = (float)(10 * r + c + 1);
        }
    }
    unsigned char bytes[64];
    ConstantBufferBytes(m, bytes);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(FloatAt(bytes, 16 * c + 4 * r), m.m[r][c]) << "M[" << r << "][" << c << "]";
        }
    }
}

}  // namespace
