#include "skeleton/matrix.h"

#include <cmath>

static float RoundedSin(float angle)
{
    return static_cast<float>(std::sin(static_cast<double>(angle)));
}
static float RoundedCos(float angle)
{
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}

Matrix4x4 MatrixIdentity()
{
    return Matrix4x4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix4x4 MatrixRotationX(float angle)
{
    float s = RoundedSin(angle);
    float c = RoundedCos(angle);
    // -s is s times -1, an exact sign change: a sine of +0 gives -0 here.
    return MatrixFromRows(_mm_setr_ps(1, 0, 0, 0), _mm_setr_ps(0, c, s, 0), _mm_setr_ps(0, s * -1.0f, c, 0),
                          _mm_setr_ps(0, 0, 0, 1));
}

Matrix4x4 MatrixRotationY(float angle)
{
    float s = RoundedSin(angle);
    float c = RoundedCos(angle);
    return MatrixFromRows(_mm_setr_ps(c, 0, s * -1.0f, 0), _mm_setr_ps(0, 1, 0, 0), _mm_setr_ps(s, 0, c, 0),
                          _mm_setr_ps(0, 0, 0, 1));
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
    return MatrixFromRows(_mm_setr_ps(xScale, 0, 0, 0), _mm_setr_ps(0, yScale, 0, 0), _mm_setr_ps(0, 0, range, 1),
                          _mm_setr_ps(0, 0, zOffset, 0));
}
