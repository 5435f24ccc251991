// The one window procedure: creation, timer ticks, paints and destruction; every other
// message goes to the default handling unchanged.
#include "skeleton/frame_contract.h"

double SceneTime = 0.0;
RECT ClientRect = {0, 0, 0, 0};
HRESULT CreateResult = 0;
const UINT_PTR FrameTimerId = 2001;
const UINT FrameTimerPeriod = 15;

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // The timer starts first, so ticks are already counted while a device error box
        // waits. Device failures never fail the window: drawing just stays off.
        SetTimer(window, FrameTimerId, FrameTimerPeriod, NULL);
        GetClientRect(window, &ClientRect);
        CreateDeviceObjects(window);
        return 0;

    case WM_TIMER:
        // Any timer identifier counts as a tick; time is counted in ticks, not read.
        SceneTime += TimeStep;
        InvalidateRect(window, NULL, FALSE);
        return 0;

    case WM_PAINT:
        // The picture reaches the window through the swap chain, so there is no
        // BeginPaint/EndPaint: validating stops further WM_PAINT until the next tick.
        PaintScene(window);
        ValidateRect(window, NULL);
        return 0;

    case WM_DESTROY:
        KillTimer(window, FrameTimerId);
        ReleaseDeviceObjects();
        PostQuitMessage(0);
        return 0;

    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
