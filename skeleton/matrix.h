// 4 x 4 single-precision matrices for row vectors (v' = v x M), stored row after row.
// Every result is defined to the bit: each product and sum is rounded to single
// precision in the grouping written below, and sines and cosines are the
// double-precision library functions rounded once (matrix.cpp).
#pragma once

#include <emmintrin.h>

struct alignas(16) Matrix4x4 {
    float m[4][4];
};

Matrix4x4 MatrixIdentity();
Matrix4x4 MatrixRotationX(float angle);
Matrix4x4 MatrixRotationY(float angle);
// Left-handed perspective projection; fov is the vertical angle in radians.
Matrix4x4 MatrixPerspectiveFovLH(float fov, float aspect, float nearZ, float farZ);

// The three operations a paint of Quorlen makes for each of its 125 cubes are defined
// here, inline: as calls, passing and returning 64-byte values cost as much as the
// arithmetic. Unaligned loads and stores throughout: a 32-bit Windows caller only
// guarantees 4-byte stack alignment, and on aligned data they cost the same.

// A matrix from four row vectors, each written whole: the products read rows back
// whole, and a row written lane by lane would make that read wait for four stores.
inline Matrix4x4 MatrixFromRows(__m128 row0, __m128 row1, __m128 row2, __m128 row3)
{
    Matrix4x4 matrix;
    _mm_storeu_ps(matrix.m[0], row0);
    _mm_storeu_ps(matrix.m[1], row1);
    _mm_storeu_ps(matrix.m[2], row2);
    _mm_storeu_ps(matrix.m[3], row3);
    return matrix;
}

inline Matrix4x4 MatrixTranslation(float x, float y, float z)
{
    // Row 3 as one vector: written lane by lane, the whole-row load of the product that
    // follows would wait for four separate stores, once for every cube of a paint.
    Matrix4x4 t = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}};
    _mm_storeu_ps(t.m[3], _mm_setr_ps(x, y, z, 1.0f));
    return t;
}

// Lane i of row, in all four lanes; the lanes are only moved, never converted. shufps
// rather than pshufd: with pshufd GCC makes most of a product's sixteen broadcasts well
// ahead of their multiplies, and on i686's eight vector registers spills them to the
// stack (29 stack accesses per product, 1.3 times the time); with shufps it finishes
// each row before the next and keeps b's rows in registers or as memory operands.
template <int Lane>
inline __m128 BroadcastLane(__m128 row)
{
    return _mm_shuffle_ps(row, row, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// One row of a product: row x b, as (row0*b0 + row2*b2) + (row1*b1 + row3*b3) lane by
// lane. The pairing is part of the result; a left-to-right sum gives other bits.
inline __m128 ProductRow(__m128 row, __m128 b0, __m128 b1, __m128 b2, __m128 b3)
{
    __m128 even = _mm_add_ps(_mm_mul_ps(BroadcastLane<0>(row), b0), _mm_mul_ps(BroadcastLane<2>(row), b2));
    __m128 odd = _mm_add_ps(_mm_mul_ps(BroadcastLane<1>(row), b1), _mm_mul_ps(BroadcastLane<3>(row), b3));
    return _mm_add_ps(even, odd);
}

// a x b: the transform a acts on a vector first, then b. A call per row rather than a
// loop: at -O2 GCC keeps the loop, and a chain of products then takes 1.7 times as long.
inline Matrix4x4 MatrixMultiply(const Matrix4x4& a, const Matrix4x4& b)
{
    __m128 b0 = _mm_loadu_ps(b.m[0]);
    __m128 b1 = _mm_loadu_ps(b.m[1]);
    __m128 b2 = _mm_loadu_ps(b.m[2]);
    __m128 b3 = _mm_loadu_ps(b.m[3]);
    return MatrixFromRows(ProductRow(_mm_loadu_ps(a.m[0]), b0, b1, b2, b3),
                          ProductRow(_mm_loadu_ps(a.m[1]), b0, b1, b2, b3),
                          ProductRow(_mm_loadu_ps(a.m[2]), b0, b1, b2, b3),
                          ProductRow(_mm_loadu_ps(a.m[3]), b0, b1, b2, b3));
}

inline Matrix4x4 MatrixTranspose(const Matrix4x4& m)
{
    // Lane moves only: signed zeros and NaN payloads pass through untouched.
    __m128 r0 = _mm_loadu_ps(m.m[0]);
    __m128 r1 = _mm_loadu_ps(m.m[1]);
    __m128 r2 = _mm_loadu_ps(m.m[2]);
    __m128 r3 = _mm_loadu_ps(m.m[3]);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return MatrixFromRows(r0, r1, r2, r3);
}
