// A plain scalar form of the seven matrix operations, one entry at a time, for the
// tests to hold the four-lane code against. Single-precision arithmetic rounded after
// every operation in the grouping of the formulas; sines and cosines are the double
// functions of the widened angle, rounded once.
#pragma once

#include <cmath>

#include "skeleton/matrix.h"

namespace Reference {

inline float Sin(float angle)
{
    return (float)std::sin((double)angle);
}
inline float Cos(float angle)
{
    return (float)std::cos((double)angle);
}

inline Matrix4x4 Identity()
{
    Matrix4x4 m = {};
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

inline Matrix4x4 RotationX(float angle)
{
    float s = Sin(angle);
    float c = Cos(angle);
    Matrix4x4 m = Identity();
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -1.0f * s;
    m.m[2][2] = c;
    return m;
}

inline Matrix4x4 RotationY(float angle)
{
    float s = Sin(angle);
    float c = Cos(angle);
    Matrix4x4 m = Identity();
    m.m[0][0] = c;
    m.m[0][2] = -1.0f * s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

inline Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m = Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

inline Matrix4x4 PerspectiveFovLH(float fov, float aspect, float nearZ, float farZ)
{
    float half = fov * 0.5f;
    float s = Sin(half);
    float c = Cos(half);
    float yScale = c / s;
    float xScale = yScale / aspect;
    float depth = farZ - nearZ;
    float range = farZ / depth;
    float zOffset = -range * nearZ;
    Matrix4x4 m = {};
    m.m[0][0] = xScale;
    m.m[1][1] = yScale;
    m.m[2][2] = range;
    m.m[2][3] = 1.0f;
    m.m[3][2] = zOffset;
    return m;
}

inline Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 p;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float term0 = a.m[r][0] * b.m[0][c];
            float term1 = a.m[r][1] * b.m[1][c];
            float term2 = a.m[r][2] * b.m[2][c];
            float term3 = a.m[r][3] * b.m[3][c];
            float even = term0 + term2;
            float odd = term1 + term3;
            p.m[r][c] = even + odd;
        }
    }
    return p;
}

inline Matrix4x4 Transpose(const Matrix4x4& m)
{
    Matrix4x4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            t.m[r][c] = m.m[c][r];
        }
    }
    return t;
}

}  // namespace Reference
