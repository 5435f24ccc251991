// The cases the two scenes share, each one table or check run for both programs: the clock,
// the paints after Alt+Enter, a client area of zero height, a paint without the constant
// buffer, and paints while drawing is off. Each program's scene test tells what its paint
// calls and what its draws read (SceneTraits); the checks here hold for both. Included once
// by each program's test suite.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "skeleton/platform.h"
#include "standin/test_control.h"

namespace SceneCases {

// The 16 floats one draw reads from the constant buffer, in storage order.
typedef std::vector<float> DrawnMatrix;

// What a test suite tells about its program's scene.
struct SceneTraits {
    // What each draw of one paint must read, in order, built with the reference operations
    // for this clock and client area (and the scene's own state as it stands).
    std::vector<DrawnMatrix> (*ReferenceDraws)(double sceneTime, LONG width, LONG height);
    // The names of the calls of one drawing paint, with the constant buffer or without it.
    std::vector<std::string> (*DrawingPaintCalls)(bool withConstantBuffer);
    // The calls of one paint while drawing is off, as "Name(arguments)".
    std::vector<std::string> DrawingOffCalls;
    // Timer ticks that make one unit of scene time.
    int TicksPerUnitOfTime;
};

inline uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Each draw of the journal read its expected matrix, bit for bit; any NaN matches any NaN,
// since arithmetic may pick either operand's.
inline testing::AssertionResult DrawsRead(const std::vector<DrawnMatrix>& expected)
{
    const std::vector<const Standin::Call*> draws = Standin::CallsNamed("ID3D11DeviceContext::Draw");
    if (draws.size() != expected.size()) {
        return testing::AssertionFailure() << draws.size() << " draws, expected " << expected.size();
    }
    for (size_t n = 0; n < draws.size(); ++n) {
        if (draws[n]->Data.size() != 16 * sizeof(float) || expected[n].size() != 16) {
            return testing::AssertionFailure() << "draw " << n << " read " << draws[n]->Data.size() << " bytes";
        }
        for (int i = 0; i < 16; ++i) {
            float seen;
            std::memcpy(&seen, draws[n]->Data.data() + i * sizeof(float), sizeof seen);
            const float wanted = expected[n][i];
            if (BitsOf(seen) != BitsOf(wanted) && !(std::isnan(seen) && std::isnan(wanted))) {
                char text[200];
                std::snprintf(text, sizeof text, "draw %zu, row %d, column %d: %.9g [%08X], expected %.9g [%08X]", n,
                              i / 4, i % 4, seen, (unsigned)BitsOf(seen), wanted, (unsigned)BitsOf(wanted));
                return testing::AssertionFailure() << text;
            }
        }
    }
    return testing::AssertionSuccess();
}

inline std::vector<std::string> JournalTexts()
{
    std::vector<std::string> texts;
    for (const Standin::Call& call : Standin::Journal()) {
        texts.push_back(call.Text());
    }
    return texts;
}

// The program's window as WinMain leaves it: made, shown, and so in front.
inline HWND OpenShownWindow()
{
    HWND window = OpenProgramWindow();
    if (window != NULL) {
        ShowWindow(window, SW_SHOWNORMAL);
    }
    return window;
}

// ---- The clock ----

// Every tick of the program's own timer advances the clock by the program's step, exactly,
// and the program's count of ticks makes one unit of time.
inline void ExpectTheTicksToMakeTheClock(const SceneTraits& program)
{
    ASSERT_NE(OpenShownWindow(), (HWND)NULL);
    for (int tick = 1; tick <= 2 * program.TicksPerUnitOfTime; ++tick) {
        Standin::ClearJournal();
        Standin::Tick();
        Standin::PumpDueMessages();
        ASSERT_EQ(SceneTime, tick * TimeStep) << "after tick " << tick;
    }
    EXPECT_EQ(SceneTime, 2.0) << "after " << 2 * program.TicksPerUnitOfTime << " ticks";
}

// ---- Alt+Enter ----

// The desktop that full screen covers, whatever the modes beside it.
struct DesktopCase {
    const char* Row;
    std::vector<Standin::DisplayMode> Offered;  // empty: the stand-in's default, a 1024 x 768 desktop
    LONG Width, Height;                         // the desktop's
};

// The swap chain may not switch modes: the smaller modes the buffers would fit are not taken.
const DesktopCase DesktopCases[] = {
    {"the stand-in's 1024 x 768 desktop, smaller modes beside it", {}, 1024, 768},
    {"a 1920 x 1080 desktop", {{1920, 1080}, {1024, 768}, {800, 600}, {640, 480}}, 1920, 1080},
    {"a 1280 x 720 desktop", {{1280, 720}, {640, 480}, {1920, 1080}}, 1280, 720},
};

// Alt+Enter puts the shown window in full screen over the desktop, whatever the 784 x 561
// buffers would fit, and back. The next paint reads the client area it finds and builds its
// aspect ratio from it; nothing else tells the program of the switch. The viewport and the
// buffers keep the size the device was made for. (That a paint follows each switch of the
// program's own window is the session tests' part: this window's class asks for none.)
inline void ExpectPaintsAfterAltEnterToTakeTheirAspectFromTheClientArea(const SceneTraits& program)
{
    const LONG windowWidth = 784, windowHeight = 561;
    for (const DesktopCase& row : DesktopCases) {
        SCOPED_TRACE(row.Row);
        ResetProgramState();
        if (!row.Offered.empty()) {
            Standin::SetDisplayModes(row.Offered);
        }
        Standin::SetClientSize(windowWidth, windowHeight);
        HWND window = OpenShownWindow();
        ASSERT_NE(window, (HWND)NULL);
        ASSERT_EQ(CreateResult, 0);
        Standin::PumpDueMessages();
        SceneTime = 1.0;
        const struct {
            LONG Width, Height;
        } steps[] = {{row.Width, row.Height}, {windowWidth, windowHeight}};
        for (const auto& step : steps) {
            SCOPED_TRACE("a client area of " + std::to_string(step.Width) + " x " + std::to_string(step.Height));
            Standin::PressAltEnter();
            InvalidateRect(window, NULL, FALSE);
            Standin::ClearJournal();
            Standin::PumpDueMessages();
            ASSERT_EQ(Standin::CallsNamed("GetClientRect").size(), 1u);
            EXPECT_TRUE(DrawsRead(program.ReferenceDraws(1.0, step.Width, step.Height)));
            EXPECT_EQ(ClientRect.right, step.Width);
            EXPECT_EQ(ClientRect.bottom, step.Height);
            EXPECT_EQ(Standin::BoundPipeline().Viewport.Width, (float)windowWidth);
            EXPECT_EQ(Standin::BoundPipeline().Viewport.Height, (float)windowHeight);
            EXPECT_EQ(Standin::CallsNamed("ID3D11DeviceContext::RSSetViewports").size(), 0u);
        }
        // The two aspect ratios differ enough for the draws to tell them apart.
        EXPECT_NE(program.ReferenceDraws(1.0, row.Width, row.Height)[0],
                  program.ReferenceDraws(1.0, windowWidth, windowHeight)[0]);
    }
}

// ---- A client area of zero height ----

struct FlatClientCase {
    const char* Row;
    LONG Width;
    bool FirstRowIsNaN;  // otherwise zero: an infinite aspect gives an x scale of 0
};

const FlatClientCase FlatClientCases[] = {
    {"zero height", 784, false},
    {"zero width and height", 0, true},
};

// Not guarded: the paint completes, and each draw reads what the infinite or NaN aspect gives.
inline void ExpectAFlatClientAreaToBeDrawnWithWhatItGives(const SceneTraits& program)
{
    ASSERT_NE(OpenShownWindow(), (HWND)NULL);
    ASSERT_EQ(CreateResult, 0);
    for (const FlatClientCase& row : FlatClientCases) {
        SCOPED_TRACE(row.Row);
        SceneTime = 1.0;
        Standin::SetClientSize(row.Width, 0);
        Standin::ClearJournal();
        PaintScene(Standin::Window());

        EXPECT_EQ(Standin::JournalNames(), program.DrawingPaintCalls(true));
        EXPECT_TRUE(DrawsRead(program.ReferenceDraws(1.0, row.Width, 0)));
        const std::vector<const Standin::Call*> draws = Standin::CallsNamed("ID3D11DeviceContext::Draw");
        for (size_t n = 0; n < draws.size(); ++n) {
            ASSERT_EQ(draws[n]->Data.size(), 16 * sizeof(float));
            for (int column = 0; column < 4; ++column) {
                float entry;
                std::memcpy(&entry, draws[n]->Data.data() + column * sizeof(float), sizeof entry);
                if (row.FirstRowIsNaN) {
                    EXPECT_TRUE(std::isnan(entry)) << "draw " << n << ", column " << column << ": " << entry;
                } else {
                    EXPECT_EQ(entry, 0.0f) << "draw " << n << ", column " << column;
                }
            }
        }
    }
}

// ---- No constant buffer ----

// Without the constant buffer no matrix is handed over: the paint clears, draws every cube
// and presents, and the client area is read only where the paint always reads it.
inline void ExpectAPaintWithoutTheConstantBufferToClearDrawAndPresent(const SceneTraits& program)
{
    // The second buffer made is the constant buffer; later failures are not examined.
    Standin::FailCall("ID3D11Device::CreateBuffer", 2, E_OUTOFMEMORY);
    ASSERT_NE(OpenShownWindow(), (HWND)NULL);
    ASSERT_EQ(ConstantBuffer, (ID3D11Buffer*)NULL);
    ASSERT_EQ(CreateResult, 0);
    const RECT before = ClientRect;
    SceneTime = 1.0;
    Standin::SetClientSize(320, 200);
    Standin::ClearJournal();

    PaintScene(Standin::Window());

    EXPECT_EQ(Standin::JournalNames(), program.DrawingPaintCalls(false));
    const bool read = !Standin::CallsNamed("GetClientRect").empty();
    EXPECT_EQ(ClientRect.right, read ? 320 : before.right);
    EXPECT_EQ(ClientRect.bottom, read ? 200 : before.bottom);
}

// ---- Drawing off ----

struct DrawingOffCase {
    const char* Row;
    const char* FailingCall;  // "" when creation succeeds and CreateResult is set afterwards
    HRESULT Result;
};

const DrawingOffCase DrawingOffCases[] = {
    {"device not created", "D3D11CreateDeviceAndSwapChain", DXGI_ERROR_UNSUPPORTED},
    {"no back buffer", "IDXGISwapChain::GetBuffer", E_FAIL},
    {"no render target view", "ID3D11Device::CreateRenderTargetView", E_OUTOFMEMORY},
    // Only the result counts, not which objects exist; a success code other than S_OK too.
    {"every object, result E_FAIL", "", E_FAIL},
    {"every object, result S_FALSE", "", S_FALSE},
};

// While CreateResult is not 0 a paint touches no device object and reads no client area:
// it makes only the calls the program makes before its test of CreateResult.
inline void ExpectNoDeviceCallWhileDrawingIsOff(const SceneTraits& program)
{
    for (const DrawingOffCase& row : DrawingOffCases) {
        SCOPED_TRACE(row.Row);
        ResetProgramState();
        if (row.FailingCall[0] != '\0') {
            Standin::FailCall(row.FailingCall, 1, row.Result);
        }
        ASSERT_NE(OpenShownWindow(), (HWND)NULL);
        if (row.FailingCall[0] == '\0') {
            CreateResult = row.Result;
        }
        ASSERT_EQ(CreateResult, row.Result);
        Standin::SetClientSize(320, 200);
        const RECT before = ClientRect;
        Standin::ClearJournal();

        PaintScene(Standin::Window());

        EXPECT_EQ(JournalTexts(), program.DrawingOffCalls);
        EXPECT_EQ(ClientRect.right, before.right);
        EXPECT_EQ(ClientRect.bottom, before.bottom);
    }
}

}  // namespace SceneCases
