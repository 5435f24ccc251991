// Whole runs of Quorlen on the stand-in platform: start, ticks, the user holding the
// arrow keys, closing the window; the failures before the window exists; and the
// caption's Windows-1250 bytes wherever it is passed.

#include "program_fixture.h"
#include "scripted_session.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cube_grid/cube_grid_scene.h"

namespace {

using SessionOutline::Append;

// "ł" is 0xB3 and "ó" is 0xF3; the journal writes bytes >= 0x80 as \xNN.
const char CaptionAsJournaled[] = "\"Quorlen (skalowanie strza\\xB3kami g\\xF3ra i d\\xF3\\xB3)\"";

std::vector<std::string> QuorlenPaint(bool drawing)
{
    std::vector<std::string> calls = {"GetForegroundWindow()", "GetAsyncKeyState(40)", "GetAsyncKeyState(38)"};
    if (!drawing) {
        return calls;
    }
    Append(calls, {"ID3D11DeviceContext::ClearRenderTargetView", "ID3D11DeviceContext::ClearDepthStencilView",
                   "GetClientRect(window)"});
    for (int cube = 0; cube < 125; ++cube) {
        Append(calls, {"ID3D11DeviceContext::Map", "ID3D11DeviceContext::Unmap", "ID3D11DeviceContext::Draw"});
    }
    calls.push_back("IDXGISwapChain::Present");
    return calls;
}

// Read while the program is loaded, before any test: CameraDistance is initialised as
// a constant, so this is the value every run starts with.
const double DistanceAtProcessStart = CameraDistance;

TEST(QuorlenStart, TheGridStartsTwentyFiveUnitsAway)
{
    EXPECT_EQ(DistanceAtProcessStart, 25.0);
}

class QuorlenSession : public ProgramTest {
protected:
    // One step of the user: set the arrow keys, then let the timer tick once.
    void HoldKeysForATick(bool down, bool up)
    {
        User.Then([this, down, up]() {
            Distances.push_back(CameraDistance);
            Standin::SetKeyDown(VK_DOWN, down);
            Standin::SetKeyDown(VK_UP, up);
            Standin::Tick();
        });
    }

    ScriptedUser User;
    std::vector<double> Distances;  // CameraDistance as each key step found it
};

TEST_F(QuorlenSession, TheArrowKeysMoveTheGridWhileTheLoopRunsAndTheRunEndsClean)
{
    HoldKeysForATick(false, false);
    HoldKeysForATick(true, false);
    HoldKeysForATick(true, false);
    // The key messages themselves only go to the default handling: the keys are polled.
    User.Then([]() { Standin::PostToWindow(WM_KEYDOWN, VK_UP, 0x01480001); });
    HoldKeysForATick(false, true);
    HoldKeysForATick(true, true);
    HoldKeysForATick(false, false);

    SessionOutline::ExpectCleanEnd(User.RunWinMain());

    // Each wait sees what the paint before it left: the first after the paint inside
    // UpdateWindow, the last just before the window is closed.
    EXPECT_EQ(Distances, (std::vector<double>{25, 25, 24, 23, 24, 24}));
    EXPECT_EQ(CameraDistance, 24.0);
    EXPECT_EQ(SceneTime, 6.0 / 256.0);

    std::vector<std::string> expected = SessionOutline::Opening(SW_SHOWNORMAL);
    for (int tick = 0; tick < 3; ++tick) {
        Append(expected, SessionOutline::TickAndPaint());
    }
    Append(expected, SessionOutline::Dispatched("WM_KEYDOWN"));
    expected.push_back("DefWindowProcA WM_KEYDOWN");
    for (int tick = 0; tick < 3; ++tick) {
        Append(expected, SessionOutline::TickAndPaint());
    }
    Append(expected, SessionOutline::Closing(13));
    EXPECT_EQ(SessionOutline::Lines(), expected);

    const std::vector<std::vector<std::string>> paints = SessionOutline::Paints();
    EXPECT_EQ(paints.size(), 7u);
    for (size_t i = 0; i < paints.size(); ++i) {
        EXPECT_EQ(paints[i], QuorlenPaint(true)) << "paint " << i;
    }

    const std::vector<const Standin::Call*> windows = Standin::CallsNamed("CreateWindowExA");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->Arguments, std::string("0x0, \"Tamberlo_D3D11\", ") + CaptionAsJournaled +
                                         ", 0xcf0000, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, NULL, NULL, instance, "
                                         "NULL");
}

// With no device the keys still move the grid, and every paint only polls them.
TEST_F(QuorlenSession, WithoutADeviceTheKeysStillActAndNothingIsDrawn)
{
    Standin::FailCall("D3D11CreateDeviceAndSwapChain", 1, DXGI_ERROR_UNSUPPORTED);
    Standin::SetKeyDown(VK_DOWN, true);
    for (int tick = 0; tick < 3; ++tick) {
        HoldKeysForATick(true, false);
    }

    SessionOutline::ExpectCleanEnd(User.RunWinMain());

    EXPECT_EQ(Distances, (std::vector<double>{24, 23, 22}));
    EXPECT_EQ(CameraDistance, 21.0);
    const std::vector<std::vector<std::string>> paints = SessionOutline::Paints();
    EXPECT_EQ(paints, std::vector<std::vector<std::string>>(4, QuorlenPaint(false)));
    // Every box of the failed creation carries the caption's own bytes.
    const std::vector<const Standin::Call*> boxes = Standin::CallsNamed("MessageBoxA");
    ASSERT_FALSE(boxes.empty());
    for (const Standin::Call* box : boxes) {
        EXPECT_NE(box->Arguments.find(std::string(", ") + CaptionAsJournaled + ", 0x10"), std::string::npos)
            << box->Arguments;
    }
}

// The two failures before the window exists: the journal of the whole run, exactly.
struct EntryFailure {
    const char* Row;
    const char* Call;
    std::vector<std::string> Journal;
};
void PrintTo(const EntryFailure& row, std::ostream* out)
{
    *out << row.Row;
}

const std::vector<std::string> Preparation = {"LoadIconA(NULL, MAKEINTRESOURCE(32512))",
                                              "LoadCursorA(NULL, MAKEINTRESOURCE(32512))", "GetStockObject(0)",
                                              "RegisterClassA"};

std::vector<std::string> After(const std::vector<std::string>& start, const std::vector<std::string>& more)
{
    std::vector<std::string> lines = start;
    Append(lines, more);
    return lines;
}

const EntryFailure EntryFailures[] = {
    {"RegisterClassA", "RegisterClassA",
     After(Preparation, {std::string("MessageBoxA(NULL, \"Nie udalo sie zarejestrowac klasy okna!\", ") +
                         CaptionAsJournaled + ", 0x10)"})},
    {"CreateWindowExA", "CreateWindowExA",
     After(Preparation,
           {"CreateWindowExA",
            std::string("MessageBoxA(NULL, \"Nie udalo sie utworzyc okna!\", ") + CaptionAsJournaled + ", 0x10)",
            "UnregisterClassA(\"Tamberlo_D3D11\", instance)"})},
};

class QuorlenEntryFailure : public QuorlenSession, public testing::WithParamInterface<EntryFailure> {};

TEST_P(QuorlenEntryFailure, ShowsItsBoxWithTheCaptionBytesAndEndsWithZero)
{
    Standin::FailCall(GetParam().Call, 1, 0);

    EXPECT_EQ(User.RunWinMain(), 0);

    EXPECT_EQ(SessionOutline::Lines(), GetParam().Journal);
    EXPECT_EQ(Standin::LiveObjects(), 0);
    EXPECT_EQ(Standin::RegisteredProcedure("Tamberlo_D3D11"), (WNDPROC)NULL);
}

INSTANTIATE_TEST_SUITE_P(BeforeTheWindowExists, QuorlenEntryFailure, testing::ValuesIn(EntryFailures),
                         [](const testing::TestParamInfo<EntryFailure>& info) { return std::string(info.param.Row); });

}  // namespace
