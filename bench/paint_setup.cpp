#include "bench/paint_setup.h"

#include "bench/null_device.h"
#include "standin/test_control.h"

// The window exists only so that GetClientRect has one to read; the paints are called
// directly, so its procedure only lets creation succeed.
static LRESULT CALLBACK BenchmarkWindowProcedure(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_NCCREATE ? TRUE : 0;
}

HWND PrepareBenchmarkPaint(LONG clientWidth, LONG clientHeight)
{
    Standin::Reset();
    Standin::SetClientSize(clientWidth, clientHeight);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BenchmarkWindowProcedure;
    windowClass.hInstance = Standin::Instance();
    windowClass.lpszClassName = "BenchmarkWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "BenchmarkWindow", "Benchmark", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, NULL, NULL,
                                  Standin::Instance(), NULL);
    Standin::SetRecording(false);
    UseNullDevice();
    return window;
}
