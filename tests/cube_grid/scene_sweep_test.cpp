// Quorlen over the first hour: every paint of 240,000 ticks, delivered as the message loop
// delivers them, with the arrows held in turn so that the distance runs its whole range
// again and again; each paint's 125 matrices are the reference's of its tick and distance,
// bit for bit. So every distance from 14 to 86 is drawn at moments spread over the hour, and
// a fault that lives at some moments or some distances only shows here.

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "common/matrix_reference.h"
#include "cube_grid/cube_grid_scene.h"
#include "frame_reference.h"
#include "paint_sweep.h"
#include "program_fixture.h"

namespace {

// Draw n of a paint is cube (i, j, k) with n = 25i + 5j + k, centred at (3i - 6, 3k - 6, 3j - 6).
Matrix4x4 ReferenceShaderMatrix(int draw, const Matrix4x4& frame)
{
    const int i = draw / 25, j = draw / 5 % 5, k = draw % 5;
    return Reference::Transpose(
        Reference::Multiply(Reference::Translation((float)(3 * i - 6), (float)(3 * k - 6), (float)(3 * j - 6)), frame));
}

// What the arrows do in turn, again and again: rest at the start distance, Up to the far
// limit and on, Down to the near limit and on, Up back to the start. 353 paints a round, so
// that each round meets the spin (643 ticks a turn) and the rocking (1,072) at other angles.
struct KeyPhase {
    bool Down, Up;
    int Paints;
};
const KeyPhase KeyRound[] = {
    {false, false, 200},  // at 25
    {false, true, 64},    // 26 ... 86, then three paints at the limit
    {true, false, 75},    // 85 ... 14, then three at the limit
    {false, true, 11},    // 15 ... 25
    {true, true, 3},      // both: Up sees what Down left
};

// The distance after a paint that saw the keys, by the rule of the arrows: Down first, one
// unit while above 14, then Up, one unit while below 86.
double DistanceAfter(double distance, bool down, bool up)
{
    if (down && distance > 14.0) {
        distance -= 1.0;
    }
    if (up && distance < 86.0) {
        distance += 1.0;
    }
    return distance;
}

class QuorlenSweep : public ProgramTest {};

TEST_F(QuorlenSweep, EveryPaintOfTheFirstHourDrawsTheReferenceMatricesOfItsTickAndDistance)
{
    HWND window = OpenProgramWindow();
    ASSERT_NE(window, (HWND)NULL);
    ShowWindow(window, SW_SHOWNORMAL);
    Standin::PumpDueMessages();
    const LONG width = ClientRect.right, height = ClientRect.bottom;

    DrawnMatrices drawn;
    SweepFailures failures;
    std::map<double, std::set<long>> ticksAt;  // the ticks each distance was drawn at
    double distance = 25.0;
    size_t phase = 0;
    int paintsInPhase = 0;
    for (long tick = 1; tick <= SweptTicks; ++tick) {
        const KeyPhase& keys = KeyRound[phase];
        Standin::SetKeyDown(VK_DOWN, keys.Down);
        Standin::SetKeyDown(VK_UP, keys.Up);
        drawn.Clear();
        Standin::Tick();
        Standin::PumpDueMessages();
        distance = DistanceAfter(distance, keys.Down, keys.Up);
        ticksAt[distance].insert(tick);

        std::string difference;
        if (drawn.Count() != 125) {
            difference = std::to_string(drawn.Count()) + " draws, expected 125";
        } else {
            const Matrix4x4 frame = ReferenceFrame(tick / 256.0, distance, width, height);
            for (int draw = 0; draw < 125 && difference.empty(); ++draw) {
                difference = drawn.Difference(draw, ReferenceShaderMatrix(draw, frame));
            }
        }
        if (!difference.empty()) {
            failures.Add("tick " + std::to_string(tick) + " (SceneTime " + Number(tick / 256.0) + "), distance " +
                             Number(distance) + " by the keys, " + Number(CameraDistance) + " in the program",
                         difference);
        }
        if (++paintsInPhase == KeyRound[phase].Paints) {
            paintsInPhase = 0;
            phase = (phase + 1) % (sizeof KeyRound / sizeof KeyRound[0]);
        }
    }
    EXPECT_TRUE(failures.Of(SweptTicks));

    // The round reaches every distance, each at moments spread over what was swept: some
    // in each of its tenths.
    for (int d = 14; d <= 86; ++d) {
        const std::set<long>& ticks = ticksAt[(double)d];
        std::set<long> tenths;
        for (long tick : ticks) {
            tenths.insert((tick - 1) * 10 / SweptTicks);
        }
        EXPECT_EQ(tenths.size(), 10u) << "distance " << d << " drawn at " << ticks.size() << " ticks";
    }
    EXPECT_EQ(ticksAt.size(), 73u) << "only the distances 14 to 86";
}

}  // namespace
