// State of the cube-grid scene that lives across paints.
#pragma once

#include "skeleton/matrix.h"

// Distance of the grid's centre from the eye: a whole number from 14 to 86, 25 at start.
extern double CameraDistance;
// Spin, rocking, distance and projection, built once per paint for all 125 cubes.
extern Matrix4x4 FrameMatrix;
