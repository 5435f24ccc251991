// A fresh process for every test of a whole program on the stand-in platform: the
// stand-in forgets every class, window, object, fault and journal entry, and the
// programs' own process-wide state goes back to its start values.
#pragma once

#include <gtest/gtest.h>

#include "skeleton/device_objects.h"
#include "skeleton/frame_contract.h"
#include "standin/test_control.h"

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The scene's own process-wide state back to its start values; defined once in each
// program's tests (scene_state.cpp).
void ResetSceneState();

// Zero at process start, like every other variable of the programs. The device handles
// still point at objects that Standin::Reset has just freed, so they must be cleared.
inline void ResetProgramState()
{
    Standin::Reset();
    SceneTime = 0.0;
    ClientRect = RECT{0, 0, 0, 0};
    CreateResult = 0;
    Device = NULL;
    Context = NULL;
    SwapChain = NULL;
    BackBuffer = NULL;
    RenderTargetView = NULL;
    VertexBuffer = NULL;
    InputLayout = NULL;
    VertexShader = NULL;
    PixelShader = NULL;
    RasterizerState = NULL;
    DepthStencilTexture = NULL;
    DepthStencilView = NULL;
    ConstantBuffer = NULL;
    ResetSceneState();
}

// Registers a class with the given window procedure and creates the one window the way
// WinMain does, so WM_CREATE (and with WndProc the device creation) runs inside
// CreateWindowExA. Returns the window, or NULL when the stand-in refused it.
inline HWND OpenProgramWindow(WNDPROC procedure = WndProc)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = Standin::Instance();
    windowClass.lpszClassName = "ProgramFixtureClass";
    if (RegisterClassA(&windowClass) == 0) {
        return NULL;
    }
    return CreateWindowExA(0, "ProgramFixtureClass", WindowCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           800, 600, NULL, NULL, Standin::Instance(), NULL);
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};
