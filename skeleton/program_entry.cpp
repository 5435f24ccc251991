// Program entry: registers the window class, opens the window and runs the message loop.
#include "skeleton/frame_contract.h"

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

const char WindowClassName[] = "Tamberlo_D3D11";
static const char RegisterClassError[] = "Nie udalo sie zarejestrowac klasy okna!";
static const char CreateWindowError[] = "Nie udalo sie utworzyc okna!";

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    (void)hPrevInstance;
    (void)lpCmdLine;

    WNDCLASSA windowClass;
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = hInstance;
    windowClass.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = WindowClassName;

    if (RegisterClassA(&windowClass) == 0) {
        MessageBoxA(NULL, RegisterClassError, WindowCaption, MB_ICONERROR);
        return 0;
    }

    // 800 x 600 is the outer size; the client area, and so the swap chain, is smaller.
    // WM_CREATE arrives inside this call and creates the device objects.
    HWND window = CreateWindowExA(0, WindowClassName, WindowCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  800, 600, NULL, NULL, hInstance, NULL);
    if (window == NULL) {
        MessageBoxA(NULL, CreateWindowError, WindowCaption, MB_ICONERROR);
        UnregisterClassA(WindowClassName, hInstance);
        return 0;
    }

    // UpdateWindow sends the first WM_PAINT straight to WndProc, before the loop starts.
    ShowWindow(window, nCmdShow);
    UpdateWindow(window);

    // GetMessageA returns 0 on WM_QUIT and -1 on an error; both end the loop rather
    // than spinning on a failing call.
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    // The window is still open when the loop ended on an error or on a WM_QUIT posted to
    // the thread from outside: destroying it runs WM_DESTROY, which stops the timer and
    // releases the device objects, and frees the class for unregistering.
    if (IsWindow(window)) {
        DestroyWindow(window);
    }
    UnregisterClassA(WindowClassName, hInstance);
    // Whatever code a foreign WM_QUIT carried, every way out ends with 0.
    return 0;
}
