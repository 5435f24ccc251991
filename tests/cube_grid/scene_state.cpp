/*
 * Puts the scene's camera back at a fixed distance.
 */
#include "cube_grid/cube_grid_scene.h"
#include "program_fixture.h"

void ResetSceneState()
{
    // A whole number within the fuzzer's 14 to 86.
    CameraDistance = 25.0;
}
