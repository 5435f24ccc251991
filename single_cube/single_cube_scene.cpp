// Vestrel: one cube 4 units in front of the eye, spinning about y and rocking about x.
#include <cmath>

#include "skeleton/frame_contract.h"

const double TimeStep = 1.0 / 64.0;
const char WindowCaption[] = "Vestrel";

static const float EyeDistance = 4.0f;
// 45 radians, not degrees: the half angle of 22.5 radians gives a y scale of 1.7925911.
static const float FieldOfView = 45.0f;
static const float NearPlane = 1.0f;
static const float FarPlane = 100.0f;

void PaintScene(HWND window)
{
    if (CreateResult != 0) {
        return;
    }

    if (ConstantBuffer != NULL) {
        GetClientRect(window, &ClientRect);

        // Angles and the aspect ratio in double precision, each rounded once to single.
        float rocking = (float)(0.5 * std::sin(SceneTime));
        float spin = (float)(SceneTime * 2.5);
        Matrix4x4 world = MatrixMultiply(MatrixRotationY(spin), MatrixRotationX(rocking));
        Matrix4x4 worldView = MatrixMultiply(world, MatrixTranslation(0.0f, 0.0f, EyeDistance));

        // Not guarded: a client height of 0 gives an infinite or NaN aspect, and the
        // frame is drawn with what that makes.
        double width = ClientRect.right - ClientRect.left;
        double height = ClientRect.bottom - ClientRect.top;
        float aspect = (float)(width / height);
        Matrix4x4 projection = MatrixPerspectiveFovLH(FieldOfView, aspect, NearPlane, FarPlane);

        Matrix4x4 combined = MatrixMultiply(worldView, projection);
        UpdateConstantBuffer(MatrixTranspose(combined));
    }

    ClearTargets();
    DrawCube();
    PresentFrame();
}
