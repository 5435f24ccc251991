// Quorlen's frame matrix as the tests compute it, from the scalar reference operations
// in the grouping the picture is defined with: ((spin x rocking) x distance) x projection.
// The scene tests and the sweep of the first hour hold the program's draws against it.
#pragma once

#include <cmath>

#include "common/matrix_reference.h"
#include "skeleton/platform.h"

inline Matrix4x4 ReferenceFrame(double sceneTime, double distance, LONG width, LONG height)
{
    float rocking = (float)(0.5 * std::sin(1.5 * sceneTime));
    float spin = (float)(2.5 * sceneTime);
    float aspect = (float)((double)width / (double)height);
    Matrix4x4 turned = Reference::Multiply(Reference::RotationY(spin), Reference::RotationX(rocking));
    Matrix4x4 moved = Reference::Multiply(turned, Reference::Translation(0.0f, 0.0f, (float)distance));
    return Reference::Multiply(moved, Reference::PerspectiveFovLH(45.0f, aspect, 1.0f, 200.0f));
}
