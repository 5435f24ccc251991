// Quorlen: a 5 x 5 x 5 grid of cubes that spins and rocks as one body; the Down and Up
// arrows bring it closer or move it away, one unit per paint.
#include <cmath>

#include "cube_grid/cube_grid_scene.h"
#include "skeleton/frame_contract.h"

const double TimeStep = 1.0 / 256.0;
const char WindowCaption[] = "Quorlen (skalowanie strza\xB3kami g\xF3ra i d\xF3\xB3)";

double CameraDistance = 25.0;
Matrix4x4 FrameMatrix;

static const double NearestDistance = 14.0;
static const double FarthestDistance = 86.0;
// 45 radians, not degrees: the half angle of 22.5 radians gives a y scale of 1.7925911.
static const float FieldOfView = 45.0f;
static const float NearPlane = 1.0f;
static const float FarPlane = 200.0f;
static const int GridSize = 5;

static bool KeyIsDown(int key)
{
    // Only the "down now" bit; the "pressed since the last query" bit is ignored.
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// Cube centres are -6, -3, 0, 3 and 6 along each axis: 3 apart, a gap of 1 between faces.
static float CubeCentre(int index)
{
    return (float)(3 * index - 6);
}

void PaintScene(HWND window)
{
    // GetAsyncKeyState reports the keyboard of the whole desktop, keys typed into another
    // program included: the keys are this window's only while it is in front.
    bool inFront = GetForegroundWindow() == window;
    // The keys are polled before the CreateResult test, so they act while drawing is off.
    // Up sees what Down left: with both held the distance stays, except at 14.
    if (inFront && KeyIsDown(VK_DOWN) && CameraDistance > NearestDistance) {
        CameraDistance -= 1.0;
    }
    if (inFront && KeyIsDown(VK_UP) && CameraDistance < FarthestDistance) {
        CameraDistance += 1.0;
    }

    if (CreateResult != 0) {
        return;
    }

    ClearTargets();
    GetClientRect(window, &ClientRect);

    if (ConstantBuffer != NULL) {
        float rocking = (float)(0.5 * std::sin(1.5 * SceneTime));
        float spin = (float)(2.5 * SceneTime);
        Matrix4x4 rotation = MatrixMultiply(MatrixRotationY(spin), MatrixRotationX(rocking));
        Matrix4x4 view = MatrixMultiply(rotation, MatrixTranslation(0.0f, 0.0f, (float)CameraDistance));
        // Not guarded: a client height of 0 gives an infinite or NaN aspect.
        double width = ClientRect.right - ClientRect.left;
        double height = ClientRect.bottom - ClientRect.top;
        float aspect = (float)(width / height);
        FrameMatrix = MatrixMultiply(view, MatrixPerspectiveFovLH(FieldOfView, aspect, NearPlane, FarPlane));
    }

    // x changes slowest, then z; y changes fastest.
    for (int i = 0; i < GridSize; ++i) {
        for (int j = 0; j < GridSize; ++j) {
            for (int k = 0; k < GridSize; ++k) {
                if (ConstantBuffer != NULL) {
                    Matrix4x4 place = MatrixTranslation(CubeCentre(i), CubeCentre(k), CubeCentre(j));
                    UpdateConstantBuffer(MatrixTranspose(MatrixMultiply(place, FrameMatrix)));
                }
                DrawCube();
            }
        }
    }

    PresentFrame();
}
