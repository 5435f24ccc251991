// Our matrices and glm's hold a transform in the same 16 floats: ours row after row for
// row vectors, glm's column after column for column vectors. So the bytes convert as
// they are, and our MatrixMultiply(a, b) is glm's b * a.
#pragma once

#include <cmath>
#include <cstring>
#include <glm/mat4x4.hpp>

#include "skeleton/matrix.h"

static_assert(sizeof(glm::mat4) == sizeof(Matrix4x4::m), "glm::mat4 is 16 floats");

inline glm::mat4 ToGlm(const Matrix4x4& matrix)
{
    glm::mat4 converted;
    std::memcpy(&converted, matrix.m, sizeof matrix.m);
    return converted;
}

inline Matrix4x4 FromGlm(const glm::mat4& matrix)
{
    Matrix4x4 converted;
    std::memcpy(converted.m, &matrix, sizeof converted.m);
    return converted;
}

// The same matrix to rounding: every entry within 1e-5 of the largest entry's size.
// glm rounds in another order and takes its sines and cosines in single precision.
inline bool NearlyEqual(const float* a, const float* b)
{
    float largest = 0;
    for (int i = 0; i < 16; ++i) {
        largest = std::fmax(largest, std::fabs(a[i]));
    }
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= 1e-5f * largest)) {
            return false;
        }
    }
    return true;
}

inline bool NearlyEqual(const Matrix4x4& ours, const glm::mat4& theirs)
{
    Matrix4x4 converted = FromGlm(theirs);
    return NearlyEqual(&ours.m[0][0], &converted.m[0][0]);
}
