// Quorlen's paint (cube_grid_scene.cpp), its transforms built with glm.
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "bench/glm_conversion.h"
#include "bench/glm_paint.h"
#include "cube_grid/cube_grid_scene.h"
#include "skeleton/frame_contract.h"

static bool KeyIsDown(int key)
{
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

void GlmPaintScene(HWND window)
{
    bool inFront = GetForegroundWindow() == window;
    if (inFront && KeyIsDown(VK_DOWN) && CameraDistance > 14.0) {
        CameraDistance -= 1.0;
    }
    if (inFront && KeyIsDown(VK_UP) && CameraDistance < 86.0) {
        CameraDistance += 1.0;
    }

    if (CreateResult != 0) {
        return;
    }

    ClearTargets();
    GetClientRect(window, &ClientRect);

    glm::mat4 frame(1.0f);
    if (ConstantBuffer != NULL) {
        float rocking = (float)(0.5 * std::sin(1.5 * SceneTime));
        float spin = (float)(2.5 * SceneTime);
        // Column vectors: the transform applied first stands rightmost.
        glm::mat4 rotation = glm::eulerAngleX(rocking) * glm::eulerAngleY(spin);
        glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, (float)CameraDistance)) * rotation;
        double width = ClientRect.right - ClientRect.left;
        double height = ClientRect.bottom - ClientRect.top;
        float aspect = (float)(width / height);
        frame = glm::perspectiveLH_ZO(45.0f, aspect, 1.0f, 200.0f) * view;
    }

    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            for (int k = 0; k < 5; ++k) {
                if (ConstantBuffer != NULL) {
                    glm::vec3 centre((float)(3 * i - 6), (float)(3 * k - 6), (float)(3 * j - 6));
                    glm::mat4 cube = frame * glm::translate(glm::mat4(1.0f), centre);
                    UpdateConstantBuffer(FromGlm(glm::transpose(cube)));
                }
                DrawCube();
            }
        }
    }

    PresentFrame();
}
