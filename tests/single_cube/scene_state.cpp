#include "program_fixture.h"

// Vestrel's scene keeps nothing between paints.
void ResetSceneState() {}
