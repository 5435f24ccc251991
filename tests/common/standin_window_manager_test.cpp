// The stand-in's window manager does what Windows does where the programs could come to
// rely on it: what a size change leaves to be painted, the messages of a full-screen
// switch, the display mode the switch takes, the update region's rectangles, the
// placements ShowWindow gives, and which window is in front. (What the platform itself is seen to do, on both, is the
// platform contract's part.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skeleton/platform.h"
#include "standin/test_control.h"

namespace {

// Paints validate the window, as a program's must, or the pump would never run dry.
LRESULT CALLBACK PaintingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        ValidateRect(window, NULL);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Handles the end of a move itself, without the default handling.
LRESULT CALLBACK PositionHandlingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGED) {
        return 0;
    }
    return PaintingProcedure(window, message, wParam, lParam);
}

class StandinWindowManagerTest : public ::testing::Test {
protected:
    void TearDown() override { Standin::Reset(); }

    // A shown window of the given class style and client size with a swap chain whose
    // buffers have the given size and flags, painted and valid.
    void Open(UINT style, LONG width, LONG height, UINT bufferWidth, UINT bufferHeight,
              WNDPROC procedure = PaintingProcedure, UINT swapChainFlags = 0)
    {
        OpenHidden(style, procedure, width, height);
        ASSERT_NE(Window, (HWND)NULL);
        DXGI_SWAP_CHAIN_DESC d = {};
        d.BufferDesc.Width = bufferWidth;
        d.BufferDesc.Height = bufferHeight;
        d.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        d.SampleDesc.Count = 1;
        d.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        d.BufferCount = 1;
        d.OutputWindow = Window;
        d.Windowed = TRUE;
        d.Flags = swapChainFlags;
        ASSERT_EQ(D3D11CreateDeviceAndSwapChain(NULL, D3D_DRIVER_TYPE_HARDWARE, NULL, 0, NULL, 0, D3D11_SDK_VERSION, &d,
                                                &SwapChain, &Device, NULL, &Context),
                  S_OK);
        ShowWindow(Window, SW_SHOWNORMAL);
        Standin::PumpDueMessages();
    }

    // A fresh process's window of the given class style and client size, created hidden.
    void OpenHidden(UINT style = 0, WNDPROC procedure = PaintingProcedure, LONG width = 784, LONG height = 561)
    {
        Standin::Reset();
        Standin::SetClientSize(width, height);
        WNDCLASSA windowClass = {};
        windowClass.style = style;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = Standin::Instance();
        windowClass.lpszClassName = "StandinWindowManagerTest";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        Window = CreateWindowExA(0, "StandinWindowManagerTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, NULL, NULL,
                                 Standin::Instance(), NULL);
        ASSERT_NE(Window, (HWND)NULL);
    }

    // Whether the window has anything to paint, and then that the pump delivers a WM_PAINT.
    bool PaintDue()
    {
        RECT bounds;
        bool due = GetUpdateRect(Window, &bounds, FALSE) != FALSE;
        Standin::ClearJournal();
        Standin::PumpDueMessages();
        bool painted = false;
        for (const Standin::Call* call : Standin::CallsNamed("WndProc")) {
            painted = painted || call->Arguments.find("WM_PAINT") != std::string::npos;
        }
        EXPECT_EQ(painted, due);
        return due;
    }

    RECT Client()
    {
        RECT r = {};
        GetClientRect(Window, &r);
        return r;
    }

    HWND Window = NULL;
    IDXGISwapChain* SwapChain = NULL;
    ID3D11Device* Device = NULL;
    ID3D11DeviceContext* Context = NULL;
};

// Only CS_HREDRAW (on a new width) and CS_VREDRAW (on a new height) ask for the whole
// window again; otherwise only an uncovered part is to be painted, when the area grows.
TEST_F(StandinWindowManagerTest, WhatASizeChangeLeavesToPaintFollowsTheClassStyle)
{
    struct Case {
        const char* Row;
        UINT Style;
        LONG Width, Height;  // in a window; full screen is the 1024 x 768 mode
        bool PaintInFullScreen, PaintBackInAWindow;
    };
    const Case cases[] = {
        {"no style", 0, 784, 561, true, false},
        {"CS_OWNDC alone", CS_OWNDC, 784, 561, true, false},
        {"CS_HREDRAW, both changed", CS_HREDRAW, 784, 561, true, true},
        {"CS_VREDRAW, both changed", CS_VREDRAW, 784, 561, true, true},
        {"CS_HREDRAW, only the height changed", CS_HREDRAW, 1024, 700, true, false},
        {"CS_VREDRAW, only the height changed", CS_VREDRAW, 1024, 700, true, true},
        {"CS_VREDRAW, only the width changed", CS_VREDRAW, 1000, 768, true, false},
        {"the programs' style", CS_OWNDC | CS_HREDRAW | CS_VREDRAW, 784, 561, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        Open(c.Style, c.Width, c.Height, (UINT)c.Width, (UINT)c.Height);
        ASSERT_FALSE(PaintDue());
        Standin::PressAltEnter();
        ASSERT_EQ(Client().right, 1024);
        EXPECT_EQ(PaintDue(), c.PaintInFullScreen);
        Standin::PressAltEnter();
        ASSERT_EQ(Client().right, c.Width);
        EXPECT_EQ(PaintDue(), c.PaintBackInAWindow);
        SwapChain->Release();
    }
}

// Without DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH the display mode stays the desktop's and
// the window covers it, whatever the buffers' size.
TEST_F(StandinWindowManagerTest, FullScreenWithoutModeSwitchingCoversTheDesktop)
{
    const std::vector<Standin::DisplayMode> desktops[] = {{{1024, 768}}, {{1920, 1080}, {800, 600}, {1024, 768}}};
    for (const auto& modes : desktops) {
        SCOPED_TRACE(modes.front().Width);
        Open(0, 784, 561, 784, 561);
        Standin::SetDisplayModes(modes);
        Standin::PressAltEnter();
        EXPECT_EQ(Client().right, (LONG)modes.front().Width);
        EXPECT_EQ(Client().bottom, (LONG)modes.front().Height);
        SwapChain->SetFullscreenState(FALSE, NULL);
        EXPECT_EQ(Client().right, 784);
        SwapChain->Release();
    }
}

// With DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH, DXGI chooses the smallest supported
// resolution that is as large as the buffers or larger; where none is, the stand-in
// takes the largest.
TEST_F(StandinWindowManagerTest, FullScreenWithModeSwitchingTakesTheSmallestModeTheBuffersFitIn)
{
    struct Case {
        const char* Row;
        UINT BufferWidth, BufferHeight;
        std::vector<Standin::DisplayMode> Modes;
        LONG Width, Height;
    };
    const std::vector<Standin::DisplayMode> common = {{1920, 1080}, {640, 480}, {1280, 1024}, {800, 600}, {1024, 768}};
    const Case cases[] = {
        {"a mode of the buffers' size", 800, 600, common, 800, 600},
        {"the next larger", 784, 561, common, 800, 600},
        {"one pixel too high for 800 x 600", 800, 601, common, 1024, 768},
        {"wide buffers skip the 4:3 modes", 1600, 900, common, 1920, 1080},
        {"a mode as wide but too low is skipped", 1280, 721, {{1280, 720}, {1920, 1080}}, 1920, 1080},
        {"larger than every mode", 2560, 1440, common, 1920, 1080},
        {"the virtual display's one mode", 64, 32, {{1024, 768}}, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        Open(0, 784, 561, c.BufferWidth, c.BufferHeight, PaintingProcedure, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
        Standin::SetDisplayModes(c.Modes);
        Standin::PressAltEnter();
        EXPECT_EQ(Client().right, c.Width);
        EXPECT_EQ(Client().bottom, c.Height);
        SwapChain->SetFullscreenState(FALSE, NULL);
        EXPECT_EQ(Client().right, 784);
        EXPECT_EQ(Client().bottom, 561);
        SwapChain->Release();
    }
}

// A switch moves and sizes the window as SetWindowPos does: WM_WINDOWPOSCHANGING, then
// WM_WINDOWPOSCHANGED, whose default handling sends WM_MOVE and then WM_SIZE. A window that
// handles WM_WINDOWPOSCHANGED itself gets neither. Before the move the style and the
// extended style change, each with WM_STYLECHANGING and WM_STYLECHANGED: full screen the
// window has no caption or sizing border; back in a window it has its style again.
TEST_F(StandinWindowManagerTest, ASwitchSendsTheMessagesOfAMoveAndResize)
{
    const std::string fullSize = std::to_string((768 << 16) | 1024);
    const std::string windowSize = std::to_string((561 << 16) | 784);
    const std::string windowPlace = std::to_string((31 << 16) | 8);
    struct Case {
        const char* Row;
        WNDPROC Procedure;
        std::vector<std::string> ToFullScreen, BackToAWindow;  // deliveries, without their pointers
    };
    const std::vector<std::string> styles = {"WM_STYLECHANGING", "WM_STYLECHANGED", "WM_STYLECHANGING",
                                             "WM_STYLECHANGED"};
    const Case cases[] = {
        {"default handling",
         PaintingProcedure,
         {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_MOVE, 0, 0", "WM_SIZE, 0, " + fullSize},
         {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_MOVE, 0, " + windowPlace,
          "WM_SIZE, 0, " + windowSize}},
        {"WM_WINDOWPOSCHANGED handled",
         PositionHandlingProcedure,
         {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED"},
         {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED"}},
    };
    auto deliveries = []() {
        std::vector<std::string> seen;
        for (const Standin::Call* call : Standin::CallsNamed("WndProc")) {
            std::string message = call->Arguments.substr(call->Arguments.find(", ") + 2);
            if (message.compare(0, 7, "WM_SIZE") != 0 && message.compare(0, 7, "WM_MOVE") != 0) {
                message = message.substr(0, message.find(','));
            }
            seen.push_back(message);
        }
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        Open(0, 784, 561, 784, 561, c.Procedure);
        const LONG windowed = GetWindowLongA(Window, GWL_STYLE);
        Standin::ClearJournal();
        Standin::PressAltEnter();
        std::vector<std::string> expected = styles;
        expected.insert(expected.end(), c.ToFullScreen.begin(), c.ToFullScreen.end());
        EXPECT_EQ(deliveries(), expected);
        EXPECT_EQ(GetWindowLongA(Window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
        Standin::ClearJournal();
        Standin::PressAltEnter();
        expected = styles;
        expected.insert(expected.end(), c.BackToAWindow.begin(), c.BackToAWindow.end());
        EXPECT_EQ(deliveries(), expected);
        EXPECT_EQ(GetWindowLongA(Window, GWL_STYLE), windowed);
        EXPECT_EQ(Client().right, 784) << "the size changes all the same";
        SwapChain->Release();
    }
}

// The update region keeps what was invalidated less what was validated, rectangle by
// rectangle: a paint that validates a part leaves the rest to the next WM_PAINT.
TEST_F(StandinWindowManagerTest, TheUpdateRegionKeepsWhatIsNotValidated)
{
    Open(0, 784, 561, 784, 561);
    RECT bounds;
    ASSERT_FALSE(GetUpdateRect(Window, &bounds, FALSE));
    const RECT corner = {0, 0, 1, 1};
    InvalidateRect(Window, NULL, FALSE);
    ValidateRect(Window, &corner);
    ASSERT_TRUE(GetUpdateRect(Window, &bounds, FALSE)) << "a 1 x 1 validation leaves the rest";
    EXPECT_EQ(bounds.right, 784);
    EXPECT_EQ(bounds.bottom, 561);
    const RECT left = {0, 0, 392, 561}, right = {392, 0, 784, 561};
    ValidateRect(Window, &left);
    ASSERT_TRUE(GetUpdateRect(Window, &bounds, FALSE));
    EXPECT_EQ(bounds.left, 392);
    ValidateRect(Window, &right);
    EXPECT_FALSE(GetUpdateRect(Window, &bounds, FALSE)) << "the two halves make the whole";

    const RECT strip = {10, 20, 30, 40}, outside = {700, 500, 900, 900};
    InvalidateRect(Window, &strip, FALSE);
    InvalidateRect(Window, &outside, FALSE);
    ASSERT_TRUE(GetUpdateRect(Window, &bounds, FALSE));
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.top, 20);
    EXPECT_EQ(bounds.right, 784) << "clipped to the client area";
    EXPECT_EQ(bounds.bottom, 561);
    SwapChain->Release();
}

// Validating only a corner leaves the rest to paint, so WM_PAINT comes again and again:
// the message loop would paint for ever and timer ticks starve. GetMessageA says so.
bool CornerOnly = false;

LRESULT CALLBACK CornerValidatingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        const RECT corner = {0, 0, 1, 1};
        ValidateRect(window, CornerOnly ? &corner : NULL);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(StandinWindowManagerTest, PaintsThatNeverValidateAllStarveTheLoop)
{
    CornerOnly = false;
    Open(0, 784, 561, 784, 561, CornerValidatingProcedure);
    CornerOnly = true;
    InvalidateRect(Window, NULL, FALSE);
    SetTimer(Window, 1, 15, NULL);
    Standin::Tick();
    MSG msg;
    int paints = 0;
    try {
        while (GetMessageA(&msg, NULL, 0, 0) > 0 && msg.message == WM_PAINT) {
            DispatchMessageA(&msg);
            ++paints;
        }
        ADD_FAILURE() << "the loop took " << msg.message << " after " << paints << " paints";
    } catch (const Standin::PaintsStarveTheLoop&) {
        EXPECT_GT(paints, 0);
        EXPECT_LT(paints, 100) << "told within a hundred paints in a row";
    }
    EXPECT_EQ(Standin::Journal().back().ResultText(), "never returned");
    CornerOnly = false;
    EXPECT_THROW(
        {
            CornerOnly = true;
            Standin::PumpDueMessages();
        },
        Standin::PaintsStarveTheLoop)
        << "a modal loop paints for ever too";
    CornerOnly = false;
    SwapChain->Release();
}

// A hidden window has nothing to paint and learns no size until its first show; a
// maximised or minimised one has the client area of its placement, told by WM_SIZE.
TEST_F(StandinWindowManagerTest, ShowWindowPlacesAndSizesTheWindow)
{
    struct Case {
        int Command;
        WPARAM SizeType;
        LONG Width, Height;
        bool PaintDue;
    };
    const Case cases[] = {
        {SW_SHOWNORMAL, SIZE_RESTORED, 784, 561, true},
        {SW_SHOWMAXIMIZED, SIZE_MAXIMIZED, 1024, 745, true},
        {SW_SHOWMINIMIZED, SIZE_MINIMIZED, 0, 0, false},
        {SW_MINIMIZE, SIZE_MINIMIZED, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        Open(0, 784, 561, 784, 561);
        DestroyWindow(Window);
        Window = CreateWindowExA(0, "StandinWindowManagerTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, NULL, NULL,
                                 Standin::Instance(), NULL);
        RECT bounds;
        EXPECT_FALSE(GetUpdateRect(Window, &bounds, FALSE)) << "hidden";
        Standin::ClearJournal();
        ShowWindow(Window, c.Command);
        std::vector<std::string> sizes;
        for (const Standin::Call* call : Standin::CallsNamed("WndProc")) {
            if (call->Arguments.find("WM_SIZE") != std::string::npos) {
                sizes.push_back(call->Arguments);
            }
        }
        EXPECT_EQ(sizes, std::vector<std::string>{"window, WM_SIZE, " + std::to_string(c.SizeType) + ", " +
                                                  std::to_string((c.Height << 16) | c.Width)});
        EXPECT_EQ(Client().right, c.Width);
        EXPECT_EQ(Client().bottom, c.Height);
        EXPECT_EQ(GetUpdateRect(Window, &bounds, FALSE) != FALSE, c.PaintDue);
        ShowWindow(Window, SW_RESTORE);
        EXPECT_EQ(Client().right, 784) << "restored";
        EXPECT_EQ(Client().bottom, 561);
        EXPECT_TRUE(GetUpdateRect(Window, &bounds, FALSE));
    }
}

// The foreground window is the one last shown, restored or maximised with activation, or
// brought forward: the commands named "no activate" leave it where it is, SW_MINIMIZE
// activates another window, and a hidden or destroyed window is not in front.
TEST_F(StandinWindowManagerTest, TheForegroundWindowIsTheLastOneActivated)
{
    enum InFront { Nothing, TheWindow, AnotherWindow };
    struct Step {
        const char* Row;
        std::function<void(HWND)> Act;
        InFront Expected;
    };
    const Step steps[] = {
        {"created hidden", [](HWND) {}, Nothing},
        {"SW_SHOWNA", [](HWND w) { ShowWindow(w, SW_SHOWNA); }, Nothing},
        {"SW_SHOWNORMAL", [](HWND w) { ShowWindow(w, SW_SHOWNORMAL); }, TheWindow},
        {"another window brought forward", [](HWND) { Standin::BringAnotherWindowForward(); }, AnotherWindow},
        {"SW_SHOWNOACTIVATE", [](HWND w) { ShowWindow(w, SW_SHOWNOACTIVATE); }, AnotherWindow},
        {"SW_SHOWMINNOACTIVE", [](HWND w) { ShowWindow(w, SW_SHOWMINNOACTIVE); }, AnotherWindow},
        {"SW_RESTORE", [](HWND w) { ShowWindow(w, SW_RESTORE); }, TheWindow},
        {"SW_MINIMIZE", [](HWND w) { ShowWindow(w, SW_MINIMIZE); }, Nothing},
        {"SC_RESTORE", [](HWND w) { DefWindowProcA(w, WM_SYSCOMMAND, SC_RESTORE, 0); }, TheWindow},
        {"another again", [](HWND) { Standin::BringAnotherWindowForward(); }, AnotherWindow},
        {"SetForegroundWindow", [](HWND w) { EXPECT_TRUE(SetForegroundWindow(w)); }, TheWindow},
        {"SW_HIDE", [](HWND w) { ShowWindow(w, SW_HIDE); }, Nothing},
        {"SW_SHOWMAXIMIZED", [](HWND w) { ShowWindow(w, SW_SHOWMAXIMIZED); }, TheWindow},
        {"destroyed", [](HWND w) { DestroyWindow(w); }, Nothing},
    };
    OpenHidden();
    ASSERT_NE(Window, (HWND)NULL);
    HWND another = NULL;
    for (const Step& step : steps) {
        step.Act(Window);
        HWND front = GetForegroundWindow();
        if (step.Expected == AnotherWindow) {
            another = front;
        }
        InFront seen = front == NULL ? Nothing : front == Window ? TheWindow : AnotherWindow;
        EXPECT_EQ(seen, step.Expected) << "after " << step.Row << ": " << Standin::NameOf(front);
    }
    EXPECT_NE(another, (HWND)NULL);
    EXPECT_FALSE(SetForegroundWindow(another)) << "another program's window is not the stand-in's to bring forward";
}

}  // namespace
