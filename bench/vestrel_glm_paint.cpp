// Vestrel's paint (single_cube_scene.cpp), its transforms built with glm.
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "bench/glm_conversion.h"
#include "bench/glm_paint.h"
#include "skeleton/frame_contract.h"

void GlmPaintScene(HWND window)
{
    if (CreateResult != 0) {
        return;
    }

    if (ConstantBuffer != NULL) {
        GetClientRect(window, &ClientRect);
        float rocking = (float)(0.5 * std::sin(SceneTime));
        float spin = (float)(SceneTime * 2.5);
        // Column vectors: the transform applied first stands rightmost.
        glm::mat4 world = glm::eulerAngleX(rocking) * glm::eulerAngleY(spin);
        glm::mat4 worldView = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 4.0f)) * world;
        double width = ClientRect.right - ClientRect.left;
        double height = ClientRect.bottom - ClientRect.top;
        float aspect = (float)(width / height);
        glm::mat4 combined = glm::perspectiveLH_ZO(45.0f, aspect, 1.0f, 100.0f) * worldView;
        UpdateConstantBuffer(FromGlm(glm::transpose(combined)));
    }

    ClearTargets();
    DrawCube();
    PresentFrame();
}
