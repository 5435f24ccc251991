// 4 x 4 single-precision matrices for row vectors (v' = v x M), stored row after row.
// Every result is defined to the bit: each product and sum is rounded to single
// precision in the grouping written in matrix.cpp, and sines and cosines are the
// double-precision library functions rounded once.
#pragma once

struct alignas(16) Matrix4x4 {
    float m[4][4];
};

Matrix4x4 MatrixIdentity();
Matrix4x4 MatrixRotationX(float angle);
Matrix4x4 MatrixRotationY(float angle);
Matrix4x4 MatrixTranslation(float x, float y, float z);
// Left-handed perspective projection; fov is the vertical angle in radians.
Matrix4x4 MatrixPerspectiveFovLH(float fov, float aspect, float nearZ, float farZ);
// a x b: the transform a acts on a vector first, then b.
Matrix4x4 MatrixMultiply(const Matrix4x4& a, const Matrix4x4& b);
Matrix4x4 MatrixTranspose(const Matrix4x4& m);
