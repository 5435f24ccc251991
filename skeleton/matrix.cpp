#include "skeleton/matrix.h"

#include <cmath>
#include <xmmintrin.h>

// Unaligned loads and stores: a 32-bit Windows caller only guarantees 4-byte stack
// alignment, and on aligned data they cost the same as the aligned forms.

static float RoundedSin(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
static float RoundedCos(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }

Matrix4x4 MatrixIdentity()
{
    return Matrix4x4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix4x4 MatrixRotationX(float angle)
{
    float s = RoundedSin(angle);
    float c = RoundedCos(angle);
    // -s is s times -1, an exact sign change: a sine of +0 gives -0 here.
    return Matrix4x4{{{1, 0, 0, 0}, {0, c, s, 0}, {0, s * -1.0f, c, 0}, {0, 0, 0, 1}}};
}

Matrix4x4 MatrixRotationY(float angle)
{
    float s = RoundedSin(angle);
    float c = RoundedCos(angle);
    return Matrix4x4{{{c, 0, s * -1.0f, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}

Matrix4x4 MatrixTranslation(float x, float y, float z)
{
    return Matrix4x4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

Matrix4x4 MatrixPerspectiveFovLH(float fov, float aspect, float nearZ, float farZ)
{
    float half = fov * 0.5f;
    float s = RoundedSin(half);
    float c = RoundedCos(half);
    float yScale = c / s;
    float xScale = yScale / aspect;
    float range = farZ / (farZ - nearZ);
    float zOffset = (range * -1.0f) * nearZ;
    return Matrix4x4{{{xScale, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, range, 1}, {0, 0, zOffset, 0}}};
}

Matrix4x4 MatrixMultiply(const Matrix4x4& a, const Matrix4x4& b)
{
    __m128 b0 = _mm_loadu_ps(b.m[0]);
    __m128 b1 = _mm_loadu_ps(b.m[1]);
    __m128 b2 = _mm_loadu_ps(b.m[2]);
    __m128 b3 = _mm_loadu_ps(b.m[3]);
    Matrix4x4 p;
    for (int r = 0; r < 4; ++r) {
        // Row r of the product: (a0*b0 + a2*b2) + (a1*b1 + a3*b3), lane by lane. The
        // pairing is part of the result; a left-to-right sum gives other bits.
        __m128 even = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a.m[r][0]), b0), _mm_mul_ps(_mm_set1_ps(a.m[r][2]), b2));
        __m128 odd = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a.m[r][1]), b1), _mm_mul_ps(_mm_set1_ps(a.m[r][3]), b3));
        _mm_storeu_ps(p.m[r], _mm_add_ps(even, odd));
    }
    return p;
}

Matrix4x4 MatrixTranspose(const Matrix4x4& m)
{
    // Lane moves only: signed zeros and NaN payloads pass through untouched.
    __m128 r0 = _mm_loadu_ps(m.m[0]);
    __m128 r1 = _mm_loadu_ps(m.m[1]);
    __m128 r2 = _mm_loadu_ps(m.m[2]);
    __m128 r3 = _mm_loadu_ps(m.m[3]);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    Matrix4x4 t;
    _mm_storeu_ps(t.m[0], r0);
    _mm_storeu_ps(t.m[1], r1);
    _mm_storeu_ps(t.m[2], r2);
    _mm_storeu_ps(t.m[3], r3);
    return t;
}
