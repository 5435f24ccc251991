// Stand-in for the Win32 window manager and GDI subset the programs call. Same names,
// same argument order and the same sizes as on 32-bit Windows where layout matters.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

// Declares the Win32 types, constants and functions the programs name, with no code of its own. A
// program fills a WNDCLASSA, registers it and creates a window; messages then arrive as MSG
// records through GetMessageA or PeekMessageA, and DispatchMessageA hands them to the class's
// WNDPROC. LONG and DWORD are built on int, because long is 64 bits on many 64-bit platforms,
// while WPARAM, LPARAM and LRESULT follow the pointer width so that a message can carry a pointer.
typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef int LONG;
typedef unsigned int ULONG;
typedef unsigned int DWORD;
typedef unsigned short WORD;
typedef unsigned short ATOM;
typedef short SHORT;
typedef unsigned char BYTE;
typedef float FLOAT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

#define TRUE 1
#define FALSE 0

// Incomplete types make each handle its own pointer type, so passing an HMENU where an HWND
// belongs does not compile. HCURSOR and HMODULE are plain aliases and mix freely with HICON and
// HINSTANCE.
struct HWND__;
struct HINSTANCE__;
struct HICON__;
struct HBRUSH__;
struct HMENU__;
typedef HWND__* HWND;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef HICON__* HICON;
typedef HICON HCURSOR;
typedef HBRUSH__* HBRUSH;
typedef HMENU__* HMENU;
// Being void*, a GetStockObject result needs a cast before it goes into an HBRUSH field.
typedef void* HGDIOBJ;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct POINT {
    LONG x;
    LONG y;
};

// Win32 treats right and bottom as exclusive: the width is right - left, with no 1 to add.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// What WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED point at.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// What WM_STYLECHANGING and WM_STYLECHANGED point at.
struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// Packs a 16-bit number into a pointer: 32512 becomes the address 0x7F00, which is an identifier
// and must not be read as a string. The step through UINT_PTR widens the number to pointer size
// before the cast.
#define MAKEINTRESOURCEA(i) ((LPSTR)(UINT_PTR)(WORD)(i))
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
// Same number as IDI_APPLICATION; the function it is passed to, LoadCursorA or LoadIconA, tells
// them apart.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define WHITE_BRUSH 0

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_OWNDC 0x0020

// Zero, so a test with & can't detect it.
#define WS_OVERLAPPED 0x00000000L
// Two bits, so compare (style & WS_CAPTION) with WS_CAPTION rather than with zero.
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_VISIBLE 0x10000000L
#define WS_POPUP 0x80000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// Comes to 0x00CF0000; WS_VISIBLE is not among the bits, so such a window starts hidden until it
// is shown.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// The cast turns the unsigned literal into the lowest int, -2147483648, to match the int position
// and size parameters.
#define CW_USEDEFAULT ((int)0x80000000)

// The SWP_NO flags switch parts off: with SWP_NOSIZE set, cx and cy in a WINDOWPOS are to be
// ignored.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_STATECHANGED 0x8000

// These are plain values, not bits to combine. SW_SHOWMAXIMIZED and SW_MAXIMIZE are both 3, so one
// switch can't have a case for each.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_SHOWNOACTIVATE 4
#define SW_MAXIMIZE 3
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L
#define IDOK 1

#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
// The SIZE_ values arrive in the wParam of WM_SIZE.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_GETMINMAXINFO 0x0024
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_USER 0x0400
// Windows uses the low four bits of WM_SYSCOMMAND's wParam itself, so mask before comparing:
// 0xF032 & 0xFFF0 is 0xF030, SC_MAXIMIZE.
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201

#define VK_RETURN 0x0D
#define VK_MENU 0x12
#define KEYEVENTF_KEYUP 0x0002
#define VK_UP 0x26
#define VK_DOWN 0x28

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// The cast to a 32-bit HRESULT makes bit 31 the sign, so the E_ codes are negative, which FAILED
// relies on; in a 64-bit type they would count as success.
#define E_FAIL ((HRESULT)0x80004005)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_NOINTERFACE ((HRESULT)0x80004002)
// S_FALSE is 1 and passes too, so this is wider than a comparison with S_OK.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HGDIOBJ WINAPI GetStockObject(int i);
ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
// Win32 sends WM_NCCREATE and WM_CREATE from inside this call, so the window procedure runs before
// the caller has the handle.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI UpdateWindow(HWND hWnd);
// By the Win32 contract this gives 0 for WM_QUIT and -1 on an error, so the result has more than
// two cases despite its BOOL type.
BOOL WINAPI GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
void WINAPI PostQuitMessage(int nExitCode);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);
BOOL WINAPI GetClientRect(HWND hWnd, RECT* lpRect);
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL WINAPI GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase);
BOOL WINAPI IsWindowVisible(HWND hWnd);
LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
void WINAPI Sleep(DWORD dwMilliseconds);
// The top bit means the key is down, which in a SHORT makes the result negative.
SHORT WINAPI GetAsyncKeyState(int vKey);
HWND WINAPI GetForegroundWindow(void);
BOOL WINAPI SetForegroundWindow(HWND hWnd);
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
int WINAPI GetSystemMetrics(int nIndex);
void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);
