// Quorlen's scene: the distance control driven by the arrow keys, the calls of one
// paint in their order, and the 125 matrices the draws see, bit for bit.

#include "program_fixture.h"
#include "scene_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "common/matrix_reference.h"
#include "cube_grid/cube_grid_scene.h"
#include "frame_reference.h"

namespace {

// The fields are x, y, z, although the grid is drawn with z turning slower than y. A tuple brings
// its own ordering and equality, which std::set and EXPECT_EQ need below.
typedef std::tuple<float, float, float> Centre;

// The window of a started program: device objects made inside WM_CREATE, shown as WinMain
// shows it (and so in front), journal empty.
class CubeGridSceneTest : public ProgramTest {
protected:
    // The window has to be in front before a test paints, because held keys are ignored while
    // another window is there. A failed ASSERT leaves only this helper, not the test that called
    // it.
    void OpenWindow()
    {
        Window = OpenProgramWindow();
        ASSERT_NE(Window, (HWND)NULL);
        ShowWindow(Window, SW_SHOWNORMAL);
        Standin::ClearJournal();
    }

    // One paint on its own, with a journal of only what that paint did.
    void Paint()
    {
        // Clearing before the paint rather than after it leaves the paint's calls in the journal
        // for the test to read, until the next Paint wipes them.
        Standin::ClearJournal();
        PaintScene(Window);
    }

    HWND Window = NULL;
};

// Comparing floats as integers is stricter than ==: 0.0 and -0.0 count as different, and a NaN
// equals a NaN with the same bits. memcpy copies the bits without breaking the aliasing rules. The
// pointer must lead to at least count floats in a row.
std::vector<uint32_t> Bits(const float* values, int count)
{
    std::vector<uint32_t> bits(count);
    std::memcpy(bits.data(), values, sizeof(float) * count);
    return bits;
}

// The same view of a constant buffer's raw bytes: 64 bytes become 16 words, and a remainder of
// fewer than 4 bytes would be dropped.
std::vector<uint32_t> Bits(const std::vector<unsigned char>& bytes)
{
    std::vector<uint32_t> bits(bytes.size() / 4);
    std::memcpy(bits.data(), bytes.data(), bits.size() * 4);
    return bits;
}

// The 16 floats of the constant buffer that one draw saw.
std::vector<float> Floats(const std::vector<unsigned char>& bytes)
{
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}

// Tests index the result by draw position, 0 for the first cube and 124 for the last, so they
// check for 125 entries before indexing.
std::vector<const Standin::Call*> Draws()
{
    return Standin::CallsNamed("ID3D11DeviceContext::Draw");
}

// What the shader sees for the cube at the given centre.
std::vector<uint32_t> ReferenceShaderMatrix(double sceneTime, double distance, LONG width, LONG height,
                                            const Centre& centre)
{
    // The translation stands on the left, so a cube is first moved to its place in the grid and
    // then goes through the frame shared by all cubes. The transpose afterwards puts the
    // translation terms in the last column, where the shader expects them.
    Matrix4x4 cube = Reference::Multiply(Reference::Translation(std::get<0>(centre), std::get<1>(centre),
                                                                std::get<2>(centre)),
                                         ReferenceFrame(sceneTime, distance, width, height));
    Matrix4x4 shader = Reference::Transpose(cube);
    return Bits(&shader.m[0][0], 16);
}

// What the 125 draws of one paint read at the present CameraDistance, in the grid's order.
std::vector<SceneCases::DrawnMatrix> ReferenceDraws(double sceneTime, LONG width, LONG height)
{
    // The distance is read when this is called. A held key changes it during a paint, so the
    // result fits a paint only if it is taken after that paint and before the next one.
    std::vector<SceneCases::DrawnMatrix> draws;
    for (int n = 0; n < 125; ++n) {
        // Splits n into base-5 digits: x is the slowest, then z, and y is the fastest. For n = 7
        // the indices are x 0, z 1, y 2, which puts the centre at (-6, 0, -3).
        const int xIndex = n / 25, zIndex = n / 5 % 5, yIndex = n % 5;
        const float x = (float)(3 * xIndex - 6), y = (float)(3 * yIndex - 6), z = (float)(3 * zIndex - 6);
        const std::vector<uint32_t> bits = ReferenceShaderMatrix(sceneTime, CameraDistance, width, height, {x, y, z});
        // The words are copied back into floats bit by bit, so nothing is rounded on the way.
        SceneCases::DrawnMatrix matrix(16);
        std::memcpy(matrix.data(), bits.data(), sizeof(float) * 16);
        draws.push_back(matrix);
    }
    return draws;
}

// Declared ahead of its definition because the Quorlen table just below stores the function.
std::vector<std::string> DrawingPaintCalls(bool withConstantBuffer);  // with the tests of one paint

// Drawing off, Quorlen's paint still asks whose keys they are and polls them; 256 ticks make
// one unit of time.
const SceneCases::SceneTraits Quorlen = {ReferenceDraws,
                                         DrawingPaintCalls,
                                         {"GetForegroundWindow()", "GetAsyncKeyState(40)", "GetAsyncKeyState(38)"},
                                         256};

// ---- Clock ----

TEST_F(CubeGridSceneTest, EveryTickAdvancesTheClockByAQuarterOfASixtyFourth)
{
    // 256 ticks to a unit make one tick 1/256, which is a quarter of 1/64. That is a power of two,
    // so a double holds it exactly.
    SceneCases::ExpectTheTicksToMakeTheClock(Quorlen);
}

// ---- Distance control ----

struct KeyCase {
    // Also becomes the last part of the test's name, so it must be unique in its table and contain
    // only letters and digits.
    const char* Row;
    bool Down;
    bool Up;
    double Start;
    // Must equal the length of Expected, since the test compares the whole sequence, length
    // included.
    int Paints;
    std::vector<double> Expected;  // CameraDistance after each paint
};
// GoogleTest finds this through the argument's namespace and prints the row's name on failure
// instead of its raw bytes.
void PrintTo(const KeyCase& row, std::ostream* out)
{
    *out << row.Row;
}

// Runs from one end to the other in steps of 1, both ends included, then repeats the last value.
// Steps(24, 14, 3) gives the 11 values 24 to 14 and three more 14s, 14 in all, matching the 14
// paints of its row.
std::vector<double> Steps(double from, double to, int repeatsOfLast)
{
    std::vector<double> steps;
    double step = to > from ? 1.0 : -1.0;
    // Multiplying by the sign makes the gap positive in both directions, and the added 1 counts
    // the starting value. The gap has to be a whole number: a fraction would be cut off, and the
    // run would stop short of the end.
    int count = (int)((to - from) * step) + 1;
    steps.reserve(count + repeatsOfLast);
    for (int k = 0; k < count; ++k) {
        steps.push_back(from + k * step);
    }
    steps.insert(steps.end(), repeatsOfLast, to);
    return steps;
}

// Down is applied first and Up then works on the distance Down left, each checking its own limit.
// With both held, 15 goes to 14 and back to 15, while at 14 Down is blocked and Up gives 15. The
// distances are whole numbers, so comparing doubles exactly is sound.
const KeyCase KeyCases[] = {
    // 24, 23, ... 14 after 11 paints, then held at the near limit.
    {"DownHeldFromTheStart", true, false, 25.0, 14, Steps(24.0, 14.0, 3)},
    // 86 after 61 paints, then held at the far limit.
    {"UpHeldFromTheStart", false, true, 25.0, 64, Steps(26.0, 86.0, 3)},
    {"NoKey", false, false, 25.0, 3, {25.0, 25.0, 25.0}},
    {"BothHeldInTheMiddle", true, true, 25.0, 3, {25.0, 25.0, 25.0}},
    {"BothHeldAtFifteen", true, true, 15.0, 3, {15.0, 15.0, 15.0}},
    // Down does nothing at 14, then Up applies.
    {"BothHeldAtTheNearLimit", true, true, 14.0, 3, {15.0, 15.0, 15.0}},
    // Down gives 85, Up gives 86 again.
    {"BothHeldAtTheFarLimit", true, true, 86.0, 3, {86.0, 86.0, 86.0}},
    {"DownAtTheFarLimit", true, false, 86.0, 2, {85.0, 84.0}},
    {"UpAtTheNearLimit", false, true, 14.0, 2, {15.0, 16.0}},
};

class DistanceControl : public CubeGridSceneTest, public testing::WithParamInterface<KeyCase> {};

// The keys are set once and stay held through all the paints. The starting distance is set after
// the window is open, so nothing done while opening can alter it.
TEST_P(DistanceControl, FollowsTheHeldKeysOneUnitPerPaintWithinTheLimits)
{
    const KeyCase& row = GetParam();
    OpenWindow();
    CameraDistance = row.Start;
    Standin::SetKeyDown(VK_DOWN, row.Down);
    Standin::SetKeyDown(VK_UP, row.Up);

    // Collecting every distance first lets one failure show the whole run, and with it the paint
    // where it went astray.
    std::vector<double> seen;
    for (int paint = 0; paint < row.Paints; ++paint) {
        Paint();
        seen.push_back(CameraDistance);
    }
    EXPECT_EQ(seen, row.Expected);
}

INSTANTIATE_TEST_SUITE_P(HeldKeys, DistanceControl, testing::ValuesIn(KeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.Row); });

TEST_F(CubeGridSceneTest, DownIsPolledBeforeUpAtTheStartOfEveryPaint)
{
    OpenWindow();
    for (int paint = 0; paint < 2; ++paint) {
        Paint();
        const std::vector<Standin::Call>& journal = Standin::Journal();
        // Guards the three indexed reads below, which would run past the end of a shorter journal.
        ASSERT_GE(journal.size(), 3u);
        EXPECT_EQ(journal[0].Text(), "GetForegroundWindow()") << "whose keys they are first";
        EXPECT_EQ(journal[1].Text(), "GetAsyncKeyState(40)") << "then VK_DOWN";
        EXPECT_EQ(journal[2].Text(), "GetAsyncKeyState(38)") << "then VK_UP";
        // Two polls in the whole paint, so neither key is asked about a second time later on.
        EXPECT_EQ(Standin::CallsNamed("GetAsyncKeyState").size(), 2u);
    }
}

// GetAsyncKeyState reports the keyboard whichever window the keys are typed into: keys held
// while another program is in front are not Quorlen's, and move nothing, while drawing is
// off too. Once its window is in front again (the user clicks it) the same held key acts.
struct ForegroundCase {
    const char* Row;
    bool Down;
    bool Up;
    // Copied into CreateResult. A failure code turns drawing off while the keys go on working.
    HRESULT Creation;
    double Start;
    double Back;  // CameraDistance after the first paint with the window in front again
};
void PrintTo(const ForegroundCase& row, std::ostream* out)
{
    *out << row.Row;
}

// Back differs from Start in every row, so a step taken by mistake shows up. Both keys held at 25
// would be useless here, as the two steps cancel out.
const ForegroundCase ForegroundCases[] = {
    {"DownHeld", true, false, S_OK, 25.0, 24.0},
    {"UpHeld", false, true, S_OK, 25.0, 26.0},
    {"BothHeldAtTheNearLimit", true, true, S_OK, 14.0, 15.0},
    {"DownHeldWithDrawingOff", true, false, DXGI_ERROR_UNSUPPORTED, 25.0, 24.0},
};

class KeysOfAnotherWindow : public CubeGridSceneTest, public testing::WithParamInterface<ForegroundCase> {};

TEST_P(KeysOfAnotherWindow, MoveNothingUntilTheWindowIsInFrontAgain)
{
    const ForegroundCase& row = GetParam();
    OpenWindow();
    // Set only after OpenWindow, so the window and its device objects are created normally and
    // just the paints see the failure.
    CreateResult = row.Creation;
    CameraDistance = row.Start;
    Standin::SetKeyDown(VK_DOWN, row.Down);
    Standin::SetKeyDown(VK_UP, row.Up);

    Standin::BringAnotherWindowForward();
    for (int paint = 0; paint < 3; ++paint) {
        Paint();
        EXPECT_EQ(CameraDistance, row.Start) << "paint " << paint << " with another window in front";
    }
    // Paint clears the journal each time, so this counts the last of the three paints only.
    EXPECT_EQ(Standin::CallsNamed("GetForegroundWindow").size(), 1u) << "asked once a paint";

    // The keys were never released. The distance moves by a single step, so the three paints spent
    // behind another window are not made up for.
    SetForegroundWindow(Window);
    Paint();
    EXPECT_EQ(CameraDistance, row.Back) << "the first paint with the window in front again";
}

INSTANTIATE_TEST_SUITE_P(ForegroundWindow, KeysOfAnotherWindow, testing::ValuesIn(ForegroundCases),
                         [](const testing::TestParamInfo<ForegroundCase>& info) {
                             return std::string(info.param.Row);
                         });

// Only the bit for "down at this moment" counts; "pressed since the last query" does not.
struct KeyStateCase {
    const char* Row;
    long long State;  // what GetAsyncKeyState(VK_DOWN) returns
    double Expected;
};
void PrintTo(const KeyStateCase& row, std::ostream* out)
{
    *out << row.Row;
}

// The rows separate bit 15 from the rest: 0x8000 is that bit alone, and 0x7FFF is all the other 15
// bits without it.
const KeyStateCase KeyStateCases[] = {
    {"DownNow", 0x8000, 24.0},
    {"DownNowAndPressedBefore", 0x8001, 24.0},
    {"OnlyPressedSinceLastQuery", 0x0001, 25.0},
    {"EveryOtherBit", 0x7FFF, 25.0},
    {"Up", 0, 25.0},
};

class KeyStateBits : public CubeGridSceneTest, public testing::WithParamInterface<KeyStateCase> {};

// The value goes through short because GetAsyncKeyState returns one: 0x8000 becomes -32768, while
// 0x7FFF stays 32767. It is armed for the first poll, which is the one for VK_DOWN, and no key is
// held for the poll of VK_UP that follows.
TEST_P(KeyStateBits, OnlyTheMostSignificantBitMovesTheGrid)
{
    OpenWindow();
    // The stand-in hands back the armed value in place of the real key state.
    Standin::FailCall("GetAsyncKeyState", 1, (long long)(short)GetParam().State);
    Paint();
    EXPECT_EQ(CameraDistance, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(KeyStates, KeyStateBits, testing::ValuesIn(KeyStateCases),
                         [](const testing::TestParamInfo<KeyStateCase>& info) { return std::string(info.param.Row); });

// No distance is set here, so 24 and 23 rest on the program starting at 25. The journal is
// compared with its arguments, and as a whole, so a single extra call would fail the test.
TEST_F(CubeGridSceneTest, KeysStillActWhenDrawingIsOffAndNothingElseIsCalled)
{
    OpenWindow();
    CreateResult = DXGI_ERROR_UNSUPPORTED;
    Standin::SetKeyDown(VK_DOWN, true);
    for (double expected : {24.0, 23.0}) {
        Paint();
        EXPECT_EQ(CameraDistance, expected);
        EXPECT_EQ(SceneCases::JournalTexts(), Quorlen.DrawingOffCalls);
    }
}

// ---- One paint ----

std::vector<std::string> DrawingPaintCalls(bool withConstantBuffer)
{
    // Names without arguments. With the constant buffer a paint makes 6 + 125 * 3 + 1 = 382 calls,
    // and without it 6 + 125 + 1 = 132. The client area is asked for in both cases.
    std::vector<std::string> calls = {"GetForegroundWindow",
                                      "GetAsyncKeyState",
                                      "GetAsyncKeyState",
                                      "ID3D11DeviceContext::ClearRenderTargetView",
                                      "ID3D11DeviceContext::ClearDepthStencilView",
                                      "GetClientRect"};
    for (int cube = 0; cube < 125; ++cube) {
        if (withConstantBuffer) {
            calls.push_back("ID3D11DeviceContext::Map");
            calls.push_back("ID3D11DeviceContext::Unmap");
        }
        calls.push_back("ID3D11DeviceContext::Draw");
    }
    calls.push_back("IDXGISwapChain::Present");
    return calls;
}

TEST_F(CubeGridSceneTest, APaintClearsOnceUpdatesBeforeEachOfTheDrawsAndPresentsOnce)
{
    OpenWindow();
    Paint();
    EXPECT_EQ(Standin::JournalNames(), DrawingPaintCalls(true));
    // Every draw sees the matrix written just before it, and no two cubes share one.
    std::set<std::vector<unsigned char>> distinct;
    const std::vector<Standin::Call>& journal = Standin::Journal();
    for (size_t i = 0; i < journal.size(); ++i) {
        if (journal[i].Name == "ID3D11DeviceContext::Draw") {
            ASSERT_EQ(journal[i - 1].Name, "ID3D11DeviceContext::Unmap");
            // The bytes recorded at Unmap are what was just written, and those at Draw are what
            // the draw reads. Equality shows that each cube's matrix arrived before its draw and
            // not after it.
            EXPECT_EQ(journal[i].Data, journal[i - 1].Data) << "draw at journal entry " << i;
            EXPECT_EQ(journal[i].Data.size(), 64u);
            distinct.insert(journal[i].Data);
        }
    }
    EXPECT_EQ(distinct.size(), 125u);
}

TEST_F(CubeGridSceneTest, WithoutAConstantBufferNoMatrixIsBuiltAndNothingIsMapped)
{
    Matrix4x4 untouched;
    for (int i = 0; i < 16; ++i) {
        // Fills the matrix with 100 to 115, a different value in each cell, so that any cell
        // written by the paint would stand out. For i = 6 this sets m[1][2] to 106.
        untouched.m[i / 4][i % 4] = (float)(i + 100);
    }
    FrameMatrix = untouched;
    SceneCases::ExpectAPaintWithoutTheConstantBufferToClearDrawAndPresent(Quorlen);
    EXPECT_EQ(Bits(&FrameMatrix.m[0][0], 16), Bits(&untouched.m[0][0], 16)) << "FrameMatrix was rebuilt";
}

TEST_F(CubeGridSceneTest, MakesNoDeviceCallWhileCreationHasFailed)
{
    SceneCases::ExpectNoDeviceCallWhileDrawingIsOff(Quorlen);
}

TEST_F(CubeGridSceneTest, CornerCubesAtTimeZeroAreBitForBitTheClosedForm)
{
    OpenWindow();
    // 800 by 600 gives an aspect of 4/3, which the constants below use.
    Standin::SetClientSize(800, 600);
    Paint();
    std::vector<const Standin::Call*> draws = Draws();
    ASSERT_EQ(draws.size(), 125u);

    const float ys = 1.7925911f;  // cot 22.5, the half of 45 radians
    // Divided as doubles and rounded to float once. For a match bit for bit, the order of the
    // roundings matters as much as the formula.
    const float aspect = (float)(800.0 / 600.0);
    const float xs = ys / aspect;
    // This is far / (far - near) with the planes at 1 and 200.
    const float zf = 200.0f / 199.0f;
    // At time zero nothing is turned, so only scale and translation remain. The cube at z = -6
    // seen from distance 25 has depth 19, which gives w = 19 and z = (19 - 1) * zf. For the last
    // cube the depth is 6 + 25 = 31, hence 30 * zf. The zeros are positive ones, and a -0.0 in the
    // drawn matrix would not match.
    const float first[16] = {xs, 0, 0, -6 * xs, 0, ys, 0, -6 * ys, 0, 0, zf, 18 * zf, 0, 0, 1, 19};
    const float last[16] = {xs, 0, 0, 6 * xs, 0, ys, 0, 6 * ys, 0, 0, zf, 30 * zf, 0, 0, 1, 31};

    EXPECT_EQ(Bits(draws[0]->Data), Bits(first, 16)) << "cube 0 at (-6, -6, -6)";
    EXPECT_EQ(Bits(draws[124]->Data), Bits(last, 16)) << "cube 124 at (6, 6, 6)";
}

TEST_F(CubeGridSceneTest, CubesAreDrawnWithXSlowestThenZWithYFastest)
{
    OpenWindow();
    SceneTime = 0.75;
    CameraDistance = 40.0;
    Paint();
    std::vector<const Standin::Call*> draws = Draws();
    ASSERT_EQ(draws.size(), 125u);

    // Recognise each draw's cube by its matrix among all 125 grid positions.
    std::map<std::vector<uint32_t>, Centre> byMatrix;
    const float coordinates[] = {-6, -3, 0, 3, 6};
    for (float x : coordinates) {
        for (float y : coordinates) {
            for (float z : coordinates) {
                Centre centre(x, y, z);
                // 784 by 561 has to be the client area of the window as opened, since this test
                // sets no size of its own.
                byMatrix[ReferenceShaderMatrix(0.75, 40.0, 784, 561, centre)] = centre;
            }
        }
    }
    // Two cubes with equal matrices would have overwritten each other in the map, so 125 entries
    // prove that a matrix identifies its cube.
    ASSERT_EQ(byMatrix.size(), 125u);

    std::vector<Centre> drawn;
    std::set<Centre> seen;
    for (size_t i = 0; i < draws.size(); ++i) {
        auto found = byMatrix.find(Bits(draws[i]->Data));
        // Stops the test before an end iterator could be dereferenced.
        ASSERT_NE(found, byMatrix.end()) << "draw " << i << " has no grid cube's matrix";
        drawn.push_back(found->second);
        seen.insert(found->second);
    }
    EXPECT_EQ(seen.size(), 125u) << "every cube exactly once";

    // The positions sit where an index turns over: 1 is the first step in y, 4 the end of that
    // run, 5 the first step in z, 24 the end of the first x layer and 25 the first step in x.
    const struct {
        int Position;
        Centre Expected;
    } order[] = {
        {0, Centre(-6, -6, -6)}, {1, Centre(-6, -3, -6)},  {4, Centre(-6, 6, -6)}, {5, Centre(-6, -6, -3)},
        {24, Centre(-6, 6, 6)},  {25, Centre(-3, -6, -6)}, {124, Centre(6, 6, 6)},
    };
    for (const auto& row : order) {
        const Centre& got = drawn[row.Position];
        EXPECT_EQ(got, row.Expected) << "position " << row.Position << " drew (" << std::get<0>(got) << ", "
                                     << std::get<1>(got) << ", " << std::get<2>(got) << ")";
    }
}

// The frame matrix follows the clock, the distance and the client area of this paint only.
struct FrameCase {
    const char* Row;
    double Time;
    double Distance;
    LONG Width;
    LONG Height;
};

const FrameCase FrameCases[] = {
    {"Start", 0.0, 25.0, 784, 561},         {"OneUnitOfTime", 1.0, 25.0, 784, 561}, {"NearLimit", 2.5, 14.0, 640, 480},
    {"FarLimitWide", 7.0, 86.0, 1024, 300}, {"LongRun", 4096.0, 50.0, 784, 561},
};

TEST_F(CubeGridSceneTest, EachPaintBuildsItsMatricesFromItsOwnClockDistanceAndClientArea)
{
    OpenWindow();
    // All rows are painted in the same window one after another, so a time, distance or size left
    // over from the previous row would show as a wrong matrix.
    for (const FrameCase& row : FrameCases) {
        SceneTime = row.Time;
        CameraDistance = row.Distance;
        Standin::SetClientSize(row.Width, row.Height);
        Paint();
        std::vector<const Standin::Call*> draws = Draws();
        ASSERT_EQ(draws.size(), 125u) << row.Row;
        EXPECT_EQ(Bits(draws[0]->Data),
                  ReferenceShaderMatrix(row.Time, row.Distance, row.Width, row.Height, Centre(-6, -6, -6)))
            << row.Row << ": cube 0";
        // Draw 62 is 2 * 25 + 2 * 5 + 2, the middle index on every axis. Its translation is zero,
        // so it shows the shared frame matrix by itself, transposed.
        EXPECT_EQ(Bits(draws[62]->Data),
                  ReferenceShaderMatrix(row.Time, row.Distance, row.Width, row.Height, Centre(0, 0, 0)))
            << row.Row << ": the centre cube";
        EXPECT_EQ(Bits(draws[124]->Data),
                  ReferenceShaderMatrix(row.Time, row.Distance, row.Width, row.Height, Centre(6, 6, 6)))
            << row.Row << ": cube 124";
        // FrameMatrix is compared without a transpose, because only the matrices handed to the
        // shader are transposed.
        Matrix4x4 frame = ReferenceFrame(row.Time, row.Distance, row.Width, row.Height);
        EXPECT_EQ(Bits(&FrameMatrix.m[0][0], 16), Bits(&frame.m[0][0], 16)) << row.Row << ": FrameMatrix";
        // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
        EXPECT_EQ(ClientRect.right, row.Width) << row.Row;
        EXPECT_EQ(ClientRect.bottom, row.Height) << row.Row;
    }
}

TEST_F(CubeGridSceneTest, PaintsAfterAltEnterBuildTheirAspectFromTheModeAndBackFromTheWindow)
{
    SceneCases::ExpectPaintsAfterAltEnterToTakeTheirAspectFromTheClientArea(Quorlen);
}

TEST_F(CubeGridSceneTest, AClientAreaOfHeightZeroIsDrawnWithWhatItGives)
{
    SceneCases::ExpectAFlatClientAreaToBeDrawnWithWhatItGives(Quorlen);
}

// No corner of any cube leaves the depth range at either distance limit, whatever the turn.
TEST_F(CubeGridSceneTest, TheWholeGridStaysBetweenTheNearAndFarPlanesAtBothLimits)
{
    OpenWindow();
    // The farthest cube corner lies 7 units out on each axis, about 12.12 from the centre of the
    // grid. At 14 the nearest depth possible is therefore about 1.88, beyond the near plane at 1,
    // and at 86 the greatest is about 98.12, well short of 200.
    for (double distance : {14.0, 86.0}) {
        for (double time : {0.0, 0.3, 1.1, 2.0, 5.7}) {
            CameraDistance = distance;
            SceneTime = time;
            Paint();
            std::vector<const Standin::Call*> draws = Draws();
            ASSERT_EQ(draws.size(), 125u);
            for (size_t cube = 0; cube < draws.size(); ++cube) {
                std::vector<float> s = Floats(draws[cube]->Data);
                for (int corner = 0; corner < 8; ++corner) {
                    // The three low bits of corner pick the signs of x, y and z. Corner 5, binary
                    // 101, is (1, -1, 1).
                    const float p[4] = {corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f,
                                        1.0f};
                    // Row r of the shader matrix gives clip coordinate r.
                    double clip[4];
                    for (int r = 0; r < 4; ++r) {
                        clip[r] = 0.0;
                        for (int c = 0; c < 4; ++c) {
                            clip[r] += (double)s[r * 4 + c] * p[c];
                        }
                    }
                    // Direct3D keeps depths from 0 to w, and both comparisons here are strict.
                    // ASSERT ends the test at the first corner outside, where EXPECT could report
                    // up to 10000 of them.
                    ASSERT_GT(clip[2], 0.0) << "distance " << distance << ", time " << time << ", cube " << cube;
                    ASSERT_LT(clip[2], clip[3]) << "distance " << distance << ", time " << time << ", cube " << cube;
                }
            }
        }
    }
}

}  // namespace
