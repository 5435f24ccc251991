// Vestrel over the first hour: every paint of 240,000 ticks, delivered as the message loop
// delivers them, draws the reference's matrix of its tick bit for bit. A fault that lives
// at some moments only (a rocking about another axis for a while, a frame left undrawn
// now and then) shows here, where the listed frames sample a few.

#include <cmath>
#include <string>

#include "common/matrix_reference.h"
#include "paint_sweep.h"
#include "program_fixture.h"

namespace {

// The shader's matrix after `ticks` ticks, from the scalar reference operations: spin,
// rocking, the eye 4 units away, the 45-radian projection.
Matrix4x4 ReferenceShaderMatrix(long ticks, LONG width, LONG height)
{
    double sceneTime = ticks / 64.0;
    float rocking = (float)(0.5 * std::sin(sceneTime));
    float spin = (float)(sceneTime * 2.5);
    float aspect = (float)((double)width / (double)height);
    Matrix4x4 world = Reference::Multiply(Reference::RotationY(spin), Reference::RotationX(rocking));
    Matrix4x4 worldView = Reference::Multiply(world, Reference::Translation(0.0f, 0.0f, 4.0f));
    return Reference::Transpose(
        Reference::Multiply(worldView, Reference::PerspectiveFovLH(45.0f, aspect, 1.0f, 100.0f)));
}

class VestrelSweep : public ProgramTest {};

TEST_F(VestrelSweep, EveryPaintOfTheFirstHourDrawsTheReferenceMatrixOfItsTick)
{
    HWND window = OpenProgramWindow();
    ASSERT_NE(window, (HWND)NULL);
    ShowWindow(window, SW_SHOWNORMAL);
    Standin::PumpDueMessages();
    const LONG width = ClientRect.right, height = ClientRect.bottom;

    DrawnMatrices drawn;
    SweepFailures failures;
    for (long tick = 1; tick <= SweptTicks; ++tick) {
        drawn.Clear();
        Standin::Tick();
        Standin::PumpDueMessages();
        std::string difference = drawn.Count() == 1 ? drawn.Difference(0, ReferenceShaderMatrix(tick, width, height))
                                                    : std::to_string(drawn.Count()) + " draws, expected 1";
        if (!difference.empty()) {
            failures.Add("tick " + std::to_string(tick) + " (SceneTime " + Number(tick / 64.0) + ")", difference);
        }
    }
    EXPECT_TRUE(failures.Of(SweptTicks));
}

}  // namespace
