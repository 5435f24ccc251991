// The stand-in's window manager does what Windows does where the programs could come to
// rely on it: what a size change leaves to be painted, the messages of a full-screen
// switch, and the display mode the switch takes.
#include <gtest/gtest.h>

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

    // A window of the given class style and client size with a swap chain whose buffers
    // have the given size, painted and valid.
    void Open(UINT style, LONG width, LONG height, UINT bufferWidth, UINT bufferHeight,
              WNDPROC procedure = PaintingProcedure)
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
        DXGI_SWAP_CHAIN_DESC d = {};
        d.BufferDesc.Width = bufferWidth;
        d.BufferDesc.Height = bufferHeight;
        d.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        d.SampleDesc.Count = 1;
        d.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        d.BufferCount = 1;
        d.OutputWindow = Window;
        d.Windowed = TRUE;
        ASSERT_EQ(D3D11CreateDeviceAndSwapChain(NULL, D3D_DRIVER_TYPE_HARDWARE, NULL, 0, NULL, 0, D3D11_SDK_VERSION, &d,
                                                &SwapChain, &Device, NULL, &Context),
                  S_OK);
        Standin::PumpDueMessages();
    }

    // Whether the window has anything to paint: the pump delivers a WM_PAINT then.
    bool PaintDue()
    {
        Standin::ClearJournal();
        Standin::PumpDueMessages();
        for (const Standin::Call* call : Standin::CallsNamed("WndProc")) {
            if (call->Arguments.find("WM_PAINT") != std::string::npos) {
                return true;
            }
        }
        return false;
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

// DXGI chooses the smallest supported resolution that is as large as the buffers or
// larger; where none is, the stand-in takes the largest.
TEST_F(StandinWindowManagerTest, FullScreenTakesTheSmallestModeTheBuffersFitIn)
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
        Open(0, 784, 561, c.BufferWidth, c.BufferHeight);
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
// WM_WINDOWPOSCHANGED, whose default handling sends WM_SIZE and WM_MOVE. A window that
// handles WM_WINDOWPOSCHANGED itself gets neither.
TEST_F(StandinWindowManagerTest, ASwitchSendsTheMessagesOfAMoveAndResize)
{
    const std::string fullSize = std::to_string((768 << 16) | 1024);
    const std::string windowSize = std::to_string((561 << 16) | 784);
    const std::string windowPlace = std::to_string((23 << 16) | 4);
    struct Case {
        const char* Row;
        WNDPROC Procedure;
        std::vector<std::string> ToFullScreen, BackToAWindow;  // deliveries, without their pointers
    };
    const Case cases[] = {
        {"default handling",
         PaintingProcedure,
         {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_SIZE, 0, " + fullSize, "WM_MOVE, 0, 0"},
         {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_SIZE, 0, " + windowSize,
          "WM_MOVE, 0, " + windowPlace}},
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
        Standin::ClearJournal();
        Standin::PressAltEnter();
        EXPECT_EQ(deliveries(), c.ToFullScreen);
        Standin::ClearJournal();
        Standin::PressAltEnter();
        EXPECT_EQ(deliveries(), c.BackToAWindow);
        EXPECT_EQ(Client().right, 784) << "the size changes all the same";
        SwapChain->Release();
    }
}

}  // namespace
