// The user of the contract's scenarios, by platform.
#include "platform_contract/the_user.h"

#ifdef STANDIN_PLATFORM
#include "standin/test_control.h"
#endif

namespace Contract {

#ifdef STANDIN_PLATFORM

const char* PlatformName()
{
    return "the stand-in";
}
bool OnStandin()
{
    return true;
}

// The stand-in's modal loop runs this while the box is open: time passes in the timer's
// steps and what falls due is delivered, until the user's click.
void CloseNextBoxAfter(DWORD milliseconds)
{
    Standin::SetModalScript([milliseconds]() {
        for (DWORD waited = 0; waited < milliseconds; waited += 15) {
            Sleep(15);
            Standin::PumpDueMessages();
        }
    });
}

void BringAnotherWindowForward()
{
    Standin::BringAnotherWindowForward();
}

void CloseAnotherWindow() {}

#else

const char* PlatformName()
{
    return "Windows' user32, gdi32, dxgi and d3d11 (here Wine's)";
}
bool OnStandin()
{
    return false;
}

namespace {
const char BoxClass[] = "#32770";  // the dialog class a message box is made of

DWORD WINAPI ClickOk(LPVOID parameter)
{
    DWORD milliseconds = (DWORD)(UINT_PTR)parameter;
    Sleep(milliseconds);
    // The box may still be opening: look for it for up to two seconds more.
    for (int tries = 0; tries < 200; ++tries) {
        HWND box = FindWindowA(BoxClass, NULL);
        if (box != NULL) {
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(10);
    }
    return 1;
}
}  // namespace

void CloseNextBoxAfter(DWORD milliseconds)
{
    HANDLE thread = CreateThread(NULL, 0, ClickOk, (LPVOID)(UINT_PTR)milliseconds, 0, NULL);
    if (thread != NULL) {
        CloseHandle(thread);
    }
}

namespace {
HWND AnotherWindow = NULL;
}

void BringAnotherWindowForward()
{
    static ATOM registered = 0;
    if (registered == 0) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "ContractAnotherWindow";
        registered = RegisterClassA(&windowClass);
    }
    AnotherWindow = CreateWindowExA(0, "ContractAnotherWindow", "another window", WS_OVERLAPPEDWINDOW, 100, 100, 300,
                                    200, NULL, NULL, NULL, NULL);
    if (AnotherWindow != NULL) {
        ShowWindow(AnotherWindow, SW_SHOWNORMAL);
        SetForegroundWindow(AnotherWindow);
    }
}

void CloseAnotherWindow()
{
    if (AnotherWindow != NULL) {
        DestroyWindow(AnotherWindow);
        AnotherWindow = NULL;
    }
}

#endif

}  // namespace Contract
