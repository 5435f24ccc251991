// A simulated Win32 window manager: one class registry, one window per process, a message
// queue, merged timer ticks, an update region and its paints, the window's placement
// (normal, maximised, minimised), which window is in front, and the default handling of
// closing.
#include <cstring>
#include <deque>
#include <map>
#include <strings.h>

#include "standin/standin_internal.h"
#include "standin/update_region.h"

namespace Standin {

namespace {
// Plays the part of the Win32 window calls for a single window, so that a program's message loop
// can run under a test's control. Each API function opens a journal entry with Enter, returns
// early when that reports a requested fault, and otherwise works on the shared state in the
// unnamed namespace and closes the entry with Leave. Messages reach the program in two ways: Send
// calls the window procedure at once, while posted messages, the quit flag, paints and due timers
// wait until NextMessage picks them for GetMessageA or PumpDueMessages. Time and user input come
// from the test through calls such as Tick and PostToWindow. Reset puts all of this state back to
// its starting values.
struct RegisteredClass {
    WNDCLASSA Record;
    std::string Name;
};

struct WindowState {
    bool Exists = false;
    WNDPROC Procedure = nullptr;
    std::string ClassName;
    UINT ClassStyle = 0;
    std::string Caption;
    DWORD Style = 0, ExStyle = 0;
    DWORD WindowedStyle = 0, WindowedExStyle = 0;  // kept while in full screen
    // Only a visible window has anything to paint: it is all to paint when it is shown.
    UpdateRegion Update;
    bool Visible = false;
    int ShowCommand = -1;
    // The first WM_SIZE and WM_MOVE come with the first show, not with the creation.
    bool Placed = false;
    UINT SizeType = SIZE_RESTORED;  // or SIZE_MAXIMIZED, SIZE_MINIMIZED
    // The client area's place and size in the normal placement, while maximised or minimised.
    LONG NormalLeft = 0, NormalTop = 0, NormalWidth = 0, NormalHeight = 0;
};

struct Timer {
    UINT Period = 0;
    DWORD Waited = 0;  // milliseconds slept since it was last due
    bool Due = false;
};

std::vector<RegisteredClass> Classes;
WindowState TheWindow;
char WindowObject;  // its address is the window handle
char InstanceObject;
char IconObject, CursorObject, BrushObject;
char DeviceContextObject;                    // the window's own device context (CS_OWNDC), as WM_ERASEBKGND gets it
LONG ClientWidth = 784, ClientHeight = 561;  // an 800 x 600 frame's client area
// The client area on the screen: Windows 10's, 8 in and 31 down, of a framed window at (0, 0).
const LONG FramedLeft = 8, FramedTop = 31;
LONG ClientLeft = FramedLeft, ClientTop = FramedTop;
// What a new window's client area is: an 800 x 600 frame's, or what a test set.
LONG NewClientWidth = 784, NewClientHeight = 561;
// A maximised window's frame lies off the screen but for its caption, of this height.
const LONG CaptionHeight = 23;
// Where Windows puts a minimised window that it does not show as a button.
const LONG MinimizedPlace = -32000;
// The position a SetWindowPos of the platform is sending, so that the default handling
// of WM_WINDOWPOSCHANGED can tell it from an lParam a test made up.
const WINDOWPOS* PositionBeingSent = nullptr;
bool KeysDown[256];
// The foreground window: the program's, another program's, or none. A window becomes it
// when it is shown, restored or maximised with activation, or brought forward; it stops
// being it when it is hidden, minimised with SW_MINIMIZE, destroyed, or another window
// comes in front.
enum class Front { None, Program, Another };
Front InFront = Front::None;
char AnotherWindowObject;  // its address is the other program's window handle
LRESULT DefaultResult = 0;
std::map<UINT_PTR, Timer> Timers;
std::deque<MSG> Queue;
bool QuitPosted = false;
int QuitCode = 0;
std::function<bool()> IdleScript;
int PaintsInARow = 0;
const int PaintsInARowLimit = 100;

// A window that validates what it paints gets one WM_PAINT for each invalidation; this many
// in a row, with nothing between, means it never validates all of it. False then.
bool CountPaint(const MSG& taken)
{
    PaintsInARow = taken.message == WM_PAINT ? PaintsInARow + 1 : 0;
    if (PaintsInARow < PaintsInARowLimit) {
        return true;
    }
    PaintsInARow = 0;
    return false;
}
std::function<void()> ModalScript;

HWND WindowHandle()
{
    return (HWND)&WindowObject;
}

bool IsOurWindow(HWND window)
{
    return TheWindow.Exists && window == WindowHandle();
}

const char* MessageName(UINT message)
{
    switch (message) {
    case WM_CREATE:
        return "WM_CREATE";
    case WM_DESTROY:
        return "WM_DESTROY";
    case WM_MOVE:
        return "WM_MOVE";
    case WM_SIZE:
        return "WM_SIZE";
    case WM_PAINT:
        return "WM_PAINT";
    case WM_CLOSE:
        return "WM_CLOSE";
    case WM_QUIT:
        return "WM_QUIT";
    case WM_SHOWWINDOW:
        return "WM_SHOWWINDOW";
    case WM_GETMINMAXINFO:
        return "WM_GETMINMAXINFO";
    case WM_WINDOWPOSCHANGING:
        return "WM_WINDOWPOSCHANGING";
    case WM_WINDOWPOSCHANGED:
        return "WM_WINDOWPOSCHANGED";
    case WM_NCCREATE:
        return "WM_NCCREATE";
    case WM_NCDESTROY:
        return "WM_NCDESTROY";
    case WM_NCCALCSIZE:
        return "WM_NCCALCSIZE";
    case WM_KEYDOWN:
        return "WM_KEYDOWN";
    case WM_KEYUP:
        return "WM_KEYUP";
    case WM_ERASEBKGND:
        return "WM_ERASEBKGND";
    case WM_SYSKEYDOWN:
        return "WM_SYSKEYDOWN";
    case WM_SYSCOMMAND:
        return "WM_SYSCOMMAND";
    case WM_STYLECHANGING:
        return "WM_STYLECHANGING";
    case WM_STYLECHANGED:
        return "WM_STYLECHANGED";
    case WM_TIMER:
        return "WM_TIMER";
    default:
        return nullptr;
    }
}

std::string MessageArg(UINT message)
{
    const char* name = MessageName(message);
    return name != nullptr ? name : Hex(message);
}

// A message sent by the platform straight to the window procedure.
LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Opens the journal entry that Leave closes below. Calls the procedure makes open and close
    // their own entries in between, so each Enter needs exactly one matching Leave or Abandon.
    RecordDelivery(WindowHandle(), message, wParam, lParam);
    // The procedure may destroy the window during this call, which resets TheWindow, so nothing
    // after it may rely on that state.
    LRESULT result = TheWindow.Procedure(WindowHandle(), message, wParam, lParam);
    Leave(result);
    return result;
}

// DXGI watches the thread's message loop for Alt+Enter, as the loop takes the key from
// the queue (a sent WM_SYSKEYDOWN passes it by), whatever the window procedure does then.
void WatchForAltEnter(const MSG& taken)
{
    if (taken.message == WM_SYSKEYDOWN && taken.wParam == VK_RETURN && (taken.lParam & (1 << 29)) != 0) {
        PressAltEnter();
    }
}

bool PaintDue()
{
    return TheWindow.Exists && TheWindow.Visible && !TheWindow.Update.Empty();
}

RECT WholeClient()
{
    return RECT{0, 0, ClientWidth, ClientHeight};
}

void Destroy()
{
    // A visible window is hidden first, as by SetWindowPos(SWP_HIDEWINDOW).
    if (TheWindow.Visible) {
        WINDOWPOS position =
            {WindowHandle(), NULL, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE};
        Send(WM_WINDOWPOSCHANGING, 0, (LPARAM)&position);
        TheWindow.Visible = false;
        TheWindow.Update.Clear();
        Send(WM_WINDOWPOSCHANGED, 0, (LPARAM)&position);
    }
    // The handle stays valid for the two messages, then the window is gone with its timers.
    Send(WM_DESTROY, 0, 0);
    Send(WM_NCDESTROY, 0, 0);
    TheWindow = WindowState();
    if (InFront == Front::Program) {
        InFront = Front::None;
    }
    Timers.clear();
}

RegisteredClass* FindClass(LPCSTR name)
{
    for (RegisteredClass& c : Classes) {
        // Class names compare without regard to case, as on Windows: "Game" finds a class
        // registered as "GAME".
        if (strcasecmp(c.Name.c_str(), name) == 0) {
            return &c;
        }
    }
    return nullptr;
}

// Two 16-bit halves, as MAKELPARAM packs WM_SIZE's size and WM_MOVE's place, so that
// larger values are cut, not overflowed.
LPARAM TwoHalves(LONG low, LONG high)
{
    // For 784 x 561 this gives 0x02310310: 561 is 0x231 in the high half and 784 is 0x310 in the
    // low half. The mask keeps a negative low value from spilling into the high half.
    return (LPARAM)(DWORD)((((DWORD)high & 0xffff) << 16) | ((DWORD)low & 0xffff));
}

LPARAM ClientSizeParameter()
{
    return TwoHalves(ClientWidth, ClientHeight);
}

// The next message GetMessageA would take, in the platform's order of priority.
bool NextMessage(MSG* msg)
{
    *msg = MSG();
    if (!Queue.empty()) {
        *msg = Queue.front();
        Queue.pop_front();
        return true;
    }
    if (QuitPosted) {
        QuitPosted = false;
        msg->message = WM_QUIT;
        msg->wParam = (WPARAM)QuitCode;
        return true;
    }
    if (PaintDue()) {
        msg->hwnd = WindowHandle();
        msg->message = WM_PAINT;
        return true;
    }
    for (auto& timer : Timers) {
        if (timer.second.Due) {
            timer.second.Due = false;
            msg->hwnd = WindowHandle();
            msg->message = WM_TIMER;
            msg->wParam = timer.first;
            return true;
        }
    }
    return false;
}
}  // namespace

// Opens an entry without closing it: the caller must follow with Leave, as Send does once the
// procedure has returned.
void RecordDelivery(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    long long unused;
    // The answer of Enter is ignored, so a fault requested for "WndProc" does not keep the message
    // from the procedure.
    Enter("WndProc",
          Join({Handle(window), MessageArg(message), Arg((unsigned long long)wParam), Arg((long long)lParam)}),
          &unused);
}

HINSTANCE Instance()
{
    return (HINSTANCE)&InstanceObject;
}
HWND Window()
{
    return TheWindow.Exists ? WindowHandle() : NULL;
}
bool WindowVisible()
{
    return TheWindow.Visible;
}
int LastShowCommand()
{
    return TheWindow.ShowCommand;
}

WNDPROC RegisteredProcedure(const char* className)
{
    RegisteredClass* c = FindClass(className);
    return c != nullptr ? c->Record.lpfnWndProc : NULL;
}

void SetClientSize(LONG width, LONG height)
{
    ClientWidth = width;
    ClientHeight = height;
    NewClientWidth = width;
    NewClientHeight = height;
}

LONG ClientWidthNow()
{
    return ClientWidth;
}
LONG ClientHeightNow()
{
    return ClientHeight;
}
LONG ClientLeftNow()
{
    return ClientLeft;
}
LONG ClientTopNow()
{
    return ClientTop;
}

namespace {
// A SetWindowPos of the platform's: WM_WINDOWPOSCHANGING, WM_NCCALCSIZE when the size or the
// frame changes, then WM_WINDOWPOSCHANGED, whose default handling sends WM_MOVE and WM_SIZE.
// What is to be painted again follows the class style.
void Reposition(LONG left, LONG top, LONG width, LONG height, UINT flags, UINT sizeType)
{
    // The stand-in keeps no frame geometry: the position carries the client rectangle.
    WINDOWPOS position =
        {WindowHandle(), NULL, (int)left, (int)top, (int)width, (int)height, flags | SWP_NOZORDER | SWP_NOACTIVATE};
    bool sized = width != ClientWidth || height != ClientHeight || sizeType != TheWindow.SizeType;
    if (!sized) {
        position.flags |= SWP_NOSIZE;
    }
    if (left == ClientLeft && top == ClientTop) {
        position.flags |= SWP_NOMOVE;
    }
    const WINDOWPOS* outer = PositionBeingSent;
    PositionBeingSent = &position;
    Send(WM_WINDOWPOSCHANGING, 0, (LPARAM)&position);
    if (sized || (flags & SWP_FRAMECHANGED) != 0) {
        char calcSize[64] = {};
        Send(WM_NCCALCSIZE, TRUE, (LPARAM)calcSize);
    }
    // Only CS_HREDRAW (a new width) and CS_VREDRAW (a new height) have the whole client
    // area painted again. Otherwise what it showed is kept, and only the strips a larger
    // area uncovers are to be painted.
    if (TheWindow.Visible) {
        bool redrawn = ((TheWindow.ClassStyle & CS_HREDRAW) != 0 && width != ClientWidth) ||
                       ((TheWindow.ClassStyle & CS_VREDRAW) != 0 && height != ClientHeight);
        if (redrawn) {
            TheWindow.Update.Add(RECT{0, 0, width, height});
        } else {
            TheWindow.Update.Add(RECT{ClientWidth, 0, width, height});
            TheWindow.Update.Add(RECT{0, ClientHeight, width, height});
        }
    }
    TheWindow.Update.Clip(width, height);
    ClientLeft = left;
    ClientTop = top;
    ClientWidth = width;
    ClientHeight = height;
    TheWindow.SizeType = sizeType;
    Send(WM_WINDOWPOSCHANGED, 0, (LPARAM)&position);
    PositionBeingSent = outer;
}

void RememberNormalPlacement()
{
    if (TheWindow.SizeType == SIZE_RESTORED) {
        TheWindow.NormalLeft = ClientLeft;
        TheWindow.NormalTop = ClientTop;
        TheWindow.NormalWidth = ClientWidth;
        TheWindow.NormalHeight = ClientHeight;
    }
}

// What ShowWindow (and the default handling of the system menu's commands) does to the
// placement. A maximised window covers the desktop below its caption; a minimised one
// has no client area; restoring brings back the normal place and size.
void Place(UINT sizeType)
{
    bool wasVisible = TheWindow.Visible;
    if (sizeType == TheWindow.SizeType) {
        return;
    }
    RememberNormalPlacement();
    TheWindow.Visible = true;
    if (!wasVisible) {
        TheWindow.Update.Add(WholeClient());
    }
    TheWindow.Placed = true;
    UINT flags = SWP_FRAMECHANGED | SWP_STATECHANGED | (wasVisible ? 0u : (UINT)SWP_SHOWWINDOW);
    if (sizeType == SIZE_MAXIMIZED) {
        char minMaxInfo[40] = {};
        Send(WM_GETMINMAXINFO, 0, (LPARAM)minMaxInfo);
        DisplayMode desktop = DesktopMode();
        Reposition(0, CaptionHeight, (LONG)desktop.Width, (LONG)desktop.Height - CaptionHeight, flags, sizeType);
    } else if (sizeType == SIZE_MINIMIZED) {
        Reposition(MinimizedPlace, MinimizedPlace, 0, 0, flags, sizeType);
    } else {
        Reposition(TheWindow.NormalLeft, TheWindow.NormalTop, TheWindow.NormalWidth, TheWindow.NormalHeight, flags,
                   sizeType);
    }
}

// A show of a window in the placement it has, as SetWindowPos(SWP_SHOWWINDOW) does it: the
// background is erased with the class brush while it is shown. At the first show the
// window learns its size and place: ShowWindow itself sends WM_SIZE and then WM_MOVE.
void Show()
{
    Send(WM_SHOWWINDOW, TRUE, 0);
    WINDOWPOS position = {WindowHandle(),
                          NULL,
                          (int)ClientLeft,
                          (int)ClientTop,
                          (int)ClientWidth,
                          (int)ClientHeight,
                          SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE};
    const WINDOWPOS* outer = PositionBeingSent;
    PositionBeingSent = &position;
    Send(WM_WINDOWPOSCHANGING, 0, (LPARAM)&position);
    TheWindow.Visible = true;
    TheWindow.Update.Add(WholeClient());
    Send(WM_ERASEBKGND, (WPARAM)&DeviceContextObject, 0);
    Send(WM_WINDOWPOSCHANGED, 0, (LPARAM)&position);
    PositionBeingSent = outer;
    if (!TheWindow.Placed) {
        TheWindow.Placed = true;
        Send(WM_SIZE, SIZE_RESTORED, ClientSizeParameter());
        Send(WM_MOVE, 0, TwoHalves(ClientLeft, ClientTop));
    }
}

void Activate()
{
    InFront = Front::Program;
}

// Another window, if there is one, is activated in its place: not the program's.
void Deactivate()
{
    if (InFront == Front::Program) {
        InFront = Front::None;
    }
}

void Hide()
{
    Deactivate();
    Send(WM_SHOWWINDOW, FALSE, 0);
    WINDOWPOS position = {WindowHandle(), NULL, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE};
    const WINDOWPOS* outer = PositionBeingSent;
    PositionBeingSent = &position;
    Send(WM_WINDOWPOSCHANGING, 0, (LPARAM)&position);
    TheWindow.Visible = false;
    TheWindow.Update.Clear();
    Send(WM_WINDOWPOSCHANGED, 0, (LPARAM)&position);
    PositionBeingSent = outer;
}
}  // namespace

namespace {
void ChangeStyle(int index, DWORD* style, DWORD newStyle)
{
    STYLESTRUCT change = {*style, newStyle};
    Send(WM_STYLECHANGING, (WPARAM)index, (LPARAM)&change);
    *style = change.styleNew;
    Send(WM_STYLECHANGED, (WPARAM)index, (LPARAM)&change);
}
}  // namespace

void SetFullScreenStyle(HWND window, bool fullscreen)
{
    if (!IsOurWindow(window)) {
        return;
    }
    if (fullscreen) {
        TheWindow.WindowedStyle = TheWindow.Style;
        TheWindow.WindowedExStyle = TheWindow.ExStyle;
        ChangeStyle(GWL_STYLE, &TheWindow.Style,
                    (TheWindow.Style | WS_POPUP | WS_SYSMENU) & ~(DWORD)(WS_CAPTION | WS_THICKFRAME));
        ChangeStyle(GWL_EXSTYLE, &TheWindow.ExStyle,
                    (TheWindow.ExStyle | WS_EX_TOPMOST) & ~(DWORD)(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE));
    } else {
        ChangeStyle(GWL_STYLE, &TheWindow.Style, TheWindow.WindowedStyle);
        ChangeStyle(GWL_EXSTYLE, &TheWindow.ExStyle, TheWindow.WindowedExStyle);
    }
}

void MoveClientArea(HWND window, LONG left, LONG top, LONG width, LONG height)
{
    if (IsOurWindow(window)) {
        Reposition(left, top, width, height, 0, SIZE_RESTORED);
    }
}

void SetKeyDown(int virtualKey, bool down)
{
    KeysDown[virtualKey & 0xff] = down;
}
void BringAnotherWindowForward()
{
    InFront = Front::Another;
}
void SetDefWindowProcResult(LRESULT result)
{
    DefaultResult = result;
}
bool TimerRunning(UINT_PTR id)
{
    return Timers.count(id) != 0;
}

void Tick()
{
    for (auto& timer : Timers) {
        timer.second.Due = true;
        timer.second.Waited = 0;
    }
}

void PostToWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = MSG();
    // The handle is filled in even when no window exists. DispatchMessageA checks it on delivery
    // and drops the message if the window is gone.
    msg.hwnd = WindowHandle();
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    Queue.push_back(msg);
}

void PostToThread(UINT message, WPARAM wParam, LPARAM lParam)
{
    // hwnd stays NULL, so DispatchMessageA passes such a message to no procedure and returns 0.
    MSG msg = MSG();
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    Queue.push_back(msg);
}

void SetIdleScript(std::function<bool()> script)
{
    IdleScript = std::move(script);
}
void SetModalScript(std::function<void()> script)
{
    ModalScript = std::move(script);
}
LoopWouldHang::LoopWouldHang()
    : std::logic_error(
          "GetMessageA would wait for ever: nothing is due and the idle script has nothing more "
          "(close the window or post WM_QUIT before the script ends; FailCall(\"GetMessageA\", n, -1) gives -1)")
{
}

PaintsStarveTheLoop::PaintsStarveTheLoop()
    : std::logic_error("GetMessageA handed out WM_PAINT 100 times in a row: the window procedure does not validate "
                       "all of its update region, so on Windows the loop paints for ever and WM_TIMER starves")
{
}

void PumpDueMessages()
{
    MSG msg;
    while (TheWindow.Exists && NextMessage(&msg)) {
        if (!CountPaint(msg)) {
            throw PaintsStarveTheLoop();
        }
        WatchForAltEnter(msg);
        if (msg.message == WM_QUIT) {
            // A modal loop leaves the quit message for the main loop.
            QuitPosted = true;
            QuitCode = (int)msg.wParam;
            return;
        }
        Send(msg.message, msg.wParam, msg.lParam);
    }
}

void Reset()
{
    ResetObjects();
    Classes.clear();
    TheWindow = WindowState();
    ClientWidth = NewClientWidth = 784;
    ClientHeight = NewClientHeight = 561;
    ClientLeft = FramedLeft;
    ClientTop = FramedTop;
    PositionBeingSent = nullptr;
    std::memset(KeysDown, 0, sizeof KeysDown);
    InFront = Front::None;
    DefaultResult = 0;
    Timers.clear();
    Queue.clear();
    QuitPosted = false;
    QuitCode = 0;
    IdleScript = nullptr;
    PaintsInARow = 0;
    ModalScript = nullptr;
    NameHandle(Instance(), "instance");
    NameHandle(WindowHandle(), "window");
    NameHandle(&AnotherWindowObject, "another program's window");
    NameHandle(&IconObject, "IDI_APPLICATION icon");
    NameHandle(&CursorObject, "IDC_ARROW cursor");
    NameHandle(&BrushObject, "WHITE_BRUSH");
    NameHandle(&DeviceContextObject, "device context");
}

}  // namespace Standin

using namespace Standin;

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    long long fault;
    // A fault gives NULL here whatever result was requested.
    if (Enter("LoadIconA", Join({Handle(hInstance), Arg(lpIconName)}), &fault)) {
        Leave(0);
        return NULL;
    }
    // IDI_APPLICATION is a number in the form of a pointer, so the name is compared by value and
    // not as text. Any other icon, or an instance other than NULL, gives NULL.
    HICON icon = (hInstance == NULL && lpIconName == IDI_APPLICATION) ? (HICON)&IconObject : NULL;
    // The journal gets 1 or 0 in place of the handle.
    Leave((long long)(icon != NULL));
    return icon;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    long long fault;
    if (Enter("LoadCursorA", Join({Handle(hInstance), Arg(lpCursorName)}), &fault)) {
        Leave(0);
        return NULL;
    }
    HCURSOR cursor = (hInstance == NULL && lpCursorName == IDC_ARROW) ? (HCURSOR)&CursorObject : NULL;
    Leave((long long)(cursor != NULL));
    return cursor;
}

HGDIOBJ WINAPI GetStockObject(int i)
{
    long long fault;
    if (Enter("GetStockObject", Arg(i), &fault)) {
        Leave(0);
        return NULL;
    }
    HGDIOBJ brush = i == WHITE_BRUSH ? (HGDIOBJ)&BrushObject : NULL;
    Leave(brush != NULL);
    return brush;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass)
{
    const WNDCLASSA* c = lpWndClass;
    long long fault;
    std::string record = "{style=" + Hex(c->style) + ", lpfnWndProc=" + (c->lpfnWndProc ? "procedure" : "NULL") +
                         ", cbClsExtra=" + Arg(c->cbClsExtra) + ", cbWndExtra=" + Arg(c->cbWndExtra) +
                         ", hInstance=" + Handle(c->hInstance) + ", hIcon=" + Handle(c->hIcon) +
                         ", hCursor=" + Handle(c->hCursor) + ", hbrBackground=" + Handle(c->hbrBackground) +
                         ", lpszMenuName=" + Arg(c->lpszMenuName) + ", lpszClassName=" + Arg(c->lpszClassName) + "}";
    if (Enter("RegisterClassA", record, &fault)) {
        Leave(fault);
        return (ATOM)fault;
    }
    if (c->lpfnWndProc == NULL || c->lpszClassName == NULL || FindClass(c->lpszClassName) != nullptr) {
        Leave(0);
        return 0;
    }
    Classes.push_back(RegisteredClass{*c, c->lpszClassName});
    Classes.back().Record.lpszClassName = Classes.back().Name.c_str();
    ATOM atom = (ATOM)(0xC000 + Classes.size());
    Leave(atom);
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance)
{
    long long fault;
    if (Enter("UnregisterClassA", Join({Arg(lpClassName), Handle(hInstance)}), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    for (size_t i = 0; i < Classes.size(); ++i) {
        // The class of a living window cannot be removed; the program has to destroy the window
        // first.
        bool inUse = TheWindow.Exists && strcasecmp(TheWindow.ClassName.c_str(), lpClassName) == 0;
        // Name and instance must both match, so a class registered under another instance handle
        // stays.
        if (strcasecmp(Classes[i].Name.c_str(), lpClassName) == 0 && Classes[i].Record.hInstance == hInstance &&
            !inUse) {
            Classes.erase(Classes.begin() + (long)i);
            Leave(TRUE);
            return TRUE;
        }
    }
    Leave(FALSE);
    return FALSE;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    long long fault;
    std::string arguments = Join({Hex(dwExStyle), Arg(lpClassName), Arg(lpWindowName), Hex(dwStyle),
                                  X == CW_USEDEFAULT ? "CW_USEDEFAULT" : Arg(X),
                                  Y == CW_USEDEFAULT ? "CW_USEDEFAULT" : Arg(Y), Arg(nWidth), Arg(nHeight),
                                  Handle(hWndParent), Handle(hMenu), Handle(hInstance), Handle(lpParam)});
    if (Enter("CreateWindowExA", arguments, &fault)) {
        Leave(0);
        return NULL;
    }
    RegisteredClass* c = FindClass(lpClassName);
    if (c == nullptr || TheWindow.Exists) {
        Leave(0);
        return NULL;
    }
    TheWindow.Exists = true;
    ClientWidth = NewClientWidth;
    ClientHeight = NewClientHeight;
    ClientLeft = FramedLeft;
    ClientTop = FramedTop;
    TheWindow.Procedure = c->Record.lpfnWndProc;
    TheWindow.ClassName = c->Name;
    TheWindow.ClassStyle = c->Record.style;
    TheWindow.Caption = lpWindowName != NULL ? lpWindowName : "";
    // A top-level window always clips its siblings.
    TheWindow.Style = (dwStyle | WS_CLIPSIBLINGS) & ~(DWORD)WS_VISIBLE;
    TheWindow.ExStyle = dwExStyle | WS_EX_WINDOWEDGE;  // an overlapped window's raised edge

    // The messages of creation, in the platform's order; WM_CREATE returning -1 or
    // WM_NCCREATE returning 0 fails the creation and destroys the window again.
    char minMaxInfo[40] = {};
    char createStruct[48] = {};
    char calcSize[64] = {};
    Send(WM_GETMINMAXINFO, 0, (LPARAM)minMaxInfo);
    if (Send(WM_NCCREATE, 0, (LPARAM)createStruct) == 0) {
        Destroy();
        Leave(0);
        return NULL;
    }
    Send(WM_NCCALCSIZE, FALSE, (LPARAM)calcSize);
    if (Send(WM_CREATE, 0, (LPARAM)createStruct) == -1) {
        Destroy();
        Leave(0);
        return NULL;
    }
    if (!TheWindow.Exists) {
        Leave(0);
        return NULL;
    }
    // A hidden window learns its size and place at its first show; WS_VISIBLE shows it here.
    if ((dwStyle & WS_VISIBLE) != 0) {
        Show();
        Activate();
    }
    Leave(1);
    return WindowHandle();
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    long long fault;
    if (Enter("DestroyWindow", Handle(hWnd), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    if (!IsOurWindow(hWnd)) {
        Leave(FALSE);
        return FALSE;
    }
    Destroy();
    Leave(TRUE);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    long long fault;
    if (Enter("IsWindow", Handle(hWnd), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    BOOL exists = IsOurWindow(hWnd);
    Leave(exists);
    return exists;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    long long fault;
    if (Enter("ShowWindow", Join({Handle(hWnd), Arg(nCmdShow)}), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    if (!IsOurWindow(hWnd)) {
        Leave(FALSE);
        return FALSE;
    }
    BOOL wasVisible = TheWindow.Visible;
    TheWindow.ShowCommand = nCmdShow;
    // Every command that shows a window activates it, but for the ones named "no activate"
    // and SW_MINIMIZE, which activates the next window instead.
    switch (nCmdShow) {
    case SW_HIDE:
        if (wasVisible) {
            Hide();
        }
        break;
    case SW_SHOWMAXIMIZED:
        Place(SIZE_MAXIMIZED);
        Activate();
        break;
    case SW_SHOWMINIMIZED:
        Place(SIZE_MINIMIZED);
        Activate();
        break;
    case SW_MINIMIZE:
        Place(SIZE_MINIMIZED);
        Deactivate();
        break;
    case SW_SHOWMINNOACTIVE:
        Place(SIZE_MINIMIZED);
        break;
    case SW_SHOW:
    case SW_SHOWNA:
        // Shown in the placement it has.
        if (!wasVisible) {
            Show();
        }
        if (nCmdShow == SW_SHOW) {
            Activate();
        }
        break;
    default:
        // SW_SHOWNORMAL, SW_SHOWNOACTIVATE, SW_RESTORE, SW_SHOWDEFAULT and the unknown:
        // the normal placement.
        if (TheWindow.SizeType != SIZE_RESTORED) {
            Place(SIZE_RESTORED);
        } else if (!wasVisible) {
            Show();
        }
        if (nCmdShow != SW_SHOWNOACTIVATE) {
            Activate();
        }
        break;
    }
    Leave(wasVisible);
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    long long fault;
    if (Enter("UpdateWindow", Handle(hWnd), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    if (!IsOurWindow(hWnd)) {
        Leave(FALSE);
        return FALSE;
    }
    if (PaintDue()) {
        Send(WM_PAINT, 0, 0);
    }
    Leave(TRUE);
    return TRUE;
}

BOOL WINAPI GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    long long fault;
    if (Enter("GetMessageA", Join({"message", Handle(hWnd), Arg(wMsgFilterMin), Arg(wMsgFilterMax)}), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    while (!NextMessage(lpMsg)) {
        if (!IdleScript || !IdleScript()) {
            // On Windows the thread would wait here for ever: a test must not pass that way.
            Abandon();
            throw LoopWouldHang();
        }
    }
    if (!CountPaint(*lpMsg)) {
        Abandon();
        throw PaintsStarveTheLoop();
    }
    WatchForAltEnter(*lpMsg);
    BOOL result = lpMsg->message == WM_QUIT ? 0 : 1;
    Leave(result);
    return result;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    long long fault;
    if (Enter("TranslateMessage", MessageArg(lpMsg->message), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    Leave(FALSE);
    return FALSE;  // the arrow keys make no character messages
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    long long fault;
    if (Enter("DispatchMessageA", MessageArg(lpMsg->message), &fault)) {
        Leave(fault);
        return (LRESULT)fault;
    }
    // A thread message with no window, or one whose window has since been destroyed, reaches no
    // procedure and counts as 0.
    LRESULT result = IsOurWindow(lpMsg->hwnd) ? Send(lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
    Leave(result);
    return result;
}

void WINAPI PostQuitMessage(int nExitCode)
{
    long long fault;
    // The answer of Enter is ignored, so the quit is posted even if a fault was requested. With
    // two calls before the fetch, the later exit code wins.
    Enter("PostQuitMessage", Arg(nExitCode), &fault);
    Leave(0);
    QuitPosted = true;
    QuitCode = nExitCode;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    long long fault;
    if (Enter("DefWindowProcA",
              Join({Handle(hWnd), MessageArg(Msg), Arg((unsigned long long)wParam), Arg((long long)lParam)}), &fault)) {
        Leave(fault);
        return (LRESULT)fault;
    }
    LRESULT result = DefaultResult;
    if (Msg == WM_NCCREATE) {
        result = TRUE;
    } else if (Msg == WM_CLOSE && IsOurWindow(hWnd)) {
        Destroy();
        result = 0;
    } else if (Msg == WM_SYSCOMMAND && IsOurWindow(hWnd)) {
        // The close box, Alt+F4 and the system menu's items come this way.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            Send(WM_CLOSE, 0, 0);
            break;
        case SC_MAXIMIZE:
            Place(SIZE_MAXIMIZED);
            Activate();
            break;
        case SC_MINIMIZE:
            Place(SIZE_MINIMIZED);
            Deactivate();
            break;
        case SC_RESTORE:
            Place(SIZE_RESTORED);
            Activate();
            break;
        }
        result = 0;
    } else if (Msg == WM_WINDOWPOSCHANGED && IsOurWindow(hWnd)) {
        // The window learns its new size and place from here, not from the change itself.
        const WINDOWPOS* position = (const WINDOWPOS*)lParam;
        if (position != nullptr && position == PositionBeingSent) {
            if ((position->flags & SWP_NOMOVE) == 0) {
                Send(WM_MOVE, 0, TwoHalves(ClientLeft, ClientTop));
            }
            if ((position->flags & SWP_NOSIZE) == 0) {
                Send(WM_SIZE, TheWindow.SizeType, ClientSizeParameter());
            }
        }
        result = 0;
    } else if (Msg == WM_ERASEBKGND && IsOurWindow(hWnd)) {
        // Erased with the class brush: nonzero when there is one.
        RegisteredClass* c = FindClass(TheWindow.ClassName.c_str());
        result = c != nullptr && c->Record.hbrBackground != NULL ? 1 : 0;
    } else if (Msg == WM_GETMINMAXINFO || Msg == WM_NCCALCSIZE || Msg == WM_NCDESTROY || Msg == WM_SIZE ||
               Msg == WM_MOVE || Msg == WM_SHOWWINDOW || Msg == WM_WINDOWPOSCHANGING || Msg == WM_STYLECHANGING ||
               Msg == WM_STYLECHANGED) {
        result = 0;
    }
    Leave(result);
    return result;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    long long fault;
    if (Enter("MessageBoxA", Join({Handle(hWnd), Arg(lpText), Arg(lpCaption), Hex(uType)}), &fault)) {
        Leave(fault);
        return (int)fault;
    }
    // Runs between Enter and Leave, as the box is still open then. A script can call
    // PumpDueMessages here to let ticks and paints reach the window meanwhile.
    if (ModalScript) {
        ModalScript();
    }
    Leave(IDOK);
    return IDOK;
}

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    long long fault;
    if (Enter("SetTimer",
              Join({Handle(hWnd), Arg((unsigned long long)nIDEvent), Arg(uElapse), lpTimerFunc ? "procedure" : "NULL"}),
              &fault)) {
        Leave(fault);
        return (UINT_PTR)fault;
    }
    if (!IsOurWindow(hWnd)) {
        Leave(0);
        return 0;
    }
    Timers[nIDEvent] = Timer{uElapse, 0, false};
    Leave((long long)nIDEvent);
    return nIDEvent;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    long long fault;
    if (Enter("KillTimer", Join({Handle(hWnd), Arg((unsigned long long)uIDEvent)}), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    // Erasing the entry also drops a tick not yet delivered. Killing the same timer twice gives
    // FALSE the second time.
    BOOL killed = IsOurWindow(hWnd) && Timers.erase(uIDEvent) != 0;
    Leave(killed);
    return killed;
}

BOOL WINAPI GetClientRect(HWND hWnd, RECT* lpRect)
{
    long long fault;
    // Called in every paint: formatted only while the journal is on.
    if (Enter("GetClientRect", Recording() ? Handle(hWnd) : std::string(), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    if (!IsOurWindow(hWnd)) {
        Leave(FALSE);
        return FALSE;
    }
    // Client coordinates start at 0, so right and bottom equal the width and height. On the
    // failing paths above the rectangle is left untouched.
    lpRect->left = 0;
    lpRect->top = 0;
    lpRect->right = ClientWidth;
    lpRect->bottom = ClientHeight;
    Leave(TRUE);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    long long fault;
    if (Enter("InvalidateRect", Join({Handle(hWnd), lpRect ? "rect" : "NULL", Arg(bErase)}), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    if (!IsOurWindow(hWnd)) {
        Leave(FALSE);
        return FALSE;
    }
    // A hidden window has no update region: only a shown one is to be painted.
    if (TheWindow.Visible) {
        TheWindow.Update.Add(lpRect != NULL ? *lpRect : WholeClient());
        TheWindow.Update.Clip(ClientWidth, ClientHeight);
    }
    Leave(TRUE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect)
{
    long long fault;
    if (Enter("ValidateRect", Join({Handle(hWnd), lpRect ? "rect" : "NULL"}), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    if (!IsOurWindow(hWnd)) {
        Leave(FALSE);
        return FALSE;
    }
    if (lpRect == NULL) {
        TheWindow.Update.Clear();
    } else {
        TheWindow.Update.Remove(*lpRect);
    }
    Leave(TRUE);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase)
{
    long long fault;
    if (Enter("GetUpdateRect", Join({Handle(hWnd), lpRect ? "out" : "NULL", Arg(bErase)}), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    BOOL pending = PaintDue();
    if (lpRect != NULL) {
        *lpRect = pending ? TheWindow.Update.Bounds() : RECT{0, 0, 0, 0};
    }
    Leave(pending);
    return pending;
}

BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    long long fault;
    if (Enter("IsWindowVisible", Handle(hWnd), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    BOOL visible = IsOurWindow(hWnd) && TheWindow.Visible;
    Leave(visible);
    return visible;
}

BOOL WINAPI PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    long long fault;
    if (Enter("PeekMessageA", Join({"message", Handle(hWnd), Arg(wMsgFilterMin), Arg(wMsgFilterMax), Hex(wRemoveMsg)}),
              &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    // Only taking messages is modelled: a look without removing takes the message too, so
    // it is refused.
    if (wRemoveMsg != PM_REMOVE) {
        Leave(FALSE);
        return FALSE;
    }
    BOOL found = NextMessage(lpMsg);
    if (found) {
        WatchForAltEnter(*lpMsg);
    }
    Leave(found);
    return found;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    long long fault;
    if (Enter("PostMessageA",
              Join({Handle(hWnd), MessageArg(Msg), Arg((unsigned long long)wParam), Arg((long long)lParam)}), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    if (hWnd != NULL && !IsOurWindow(hWnd)) {
        Leave(FALSE);
        return FALSE;
    }
    MSG msg = MSG();
    msg.hwnd = hWnd;
    msg.message = Msg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    Queue.push_back(msg);
    Leave(TRUE);
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    long long fault;
    if (Enter("SendMessageA",
              Join({Handle(hWnd), MessageArg(Msg), Arg((unsigned long long)wParam), Arg((long long)lParam)}), &fault)) {
        Leave(fault);
        return (LRESULT)fault;
    }
    LRESULT result = IsOurWindow(hWnd) ? Send(Msg, wParam, lParam) : 0;
    Leave(result);
    return result;
}

void WINAPI Sleep(DWORD dwMilliseconds)
{
    long long fault;
    Enter("Sleep", Arg(dwMilliseconds), &fault);
    // Time passes only here: a timer whose period has gone by becomes due (ticks merge).
    for (auto& timer : Timers) {
        timer.second.Waited += dwMilliseconds;
        if (timer.second.Waited >= timer.second.Period) {
            timer.second.Due = true;
            timer.second.Waited = 0;
        }
    }
    Leave(0);
}

int WINAPI GetSystemMetrics(int nIndex)
{
    long long fault;
    if (Enter("GetSystemMetrics", Arg(nIndex), &fault)) {
        Leave(fault);
        return (int)fault;
    }
    DisplayMode desktop = DesktopMode();
    int value = nIndex == SM_CXSCREEN ? (int)desktop.Width : nIndex == SM_CYSCREEN ? (int)desktop.Height : 0;
    Leave(value);
    return value;
}

// A key as the keyboard gives it: the key state changes, and the window gets the key's
// message in its queue, a system key's while Alt is held (bit 29 of lParam).
void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo)
{
    long long fault;
    Enter("keybd_event", Join({Arg((int)bVk), Arg((int)bScan), Hex(dwFlags), Arg((unsigned long long)dwExtraInfo)}),
          &fault);
    bool up = (dwFlags & KEYEVENTF_KEYUP) != 0;
    bool alt = KeysDown[VK_MENU] && bVk != VK_MENU;
    KeysDown[bVk] = !up;
    if (TheWindow.Exists) {
        bool system = alt || bVk == VK_MENU;
        MSG msg = MSG();
        msg.hwnd = WindowHandle();
        msg.message = up ? (system ? (UINT)WM_SYSKEYUP : (UINT)WM_KEYUP)
                         : (system ? (UINT)WM_SYSKEYDOWN : (UINT)WM_KEYDOWN);
        msg.wParam = bVk;
        msg.lParam = (LPARAM)(1u | ((DWORD)bScan << 16) | (alt ? 1u << 29 : 0u) | (up ? 3u << 30 : 0u));
        Queue.push_back(msg);
    }
    Leave(0);
}

SHORT WINAPI GetAsyncKeyState(int vKey)
{
    long long fault;
    if (Enter("GetAsyncKeyState", Recording() ? Arg(vKey) : std::string(), &fault)) {
        Leave(fault);
        return (SHORT)fault;
    }
    // The top bit marks a key that is down. As a SHORT this is -32768, so a test for a negative
    // value works as well as a test of the bit.
    SHORT state = KeysDown[vKey & 0xff] ? (SHORT)0x8000 : 0;
    Leave(state);
    return state;
}

HWND WINAPI GetForegroundWindow(void)
{
    long long fault;
    if (Enter("GetForegroundWindow", std::string(), &fault)) {
        Leave(fault);
        return (HWND)(INT_PTR)fault;
    }
    HWND front = InFront == Front::Program   ? WindowHandle()
                 : InFront == Front::Another ? (HWND)&AnotherWindowObject
                                             : NULL;
    Leave(front != NULL);
    return front;
}

// The program's own window comes in front: a process may do so while it is the foreground
// process, and the stand-in's program always may.
BOOL WINAPI SetForegroundWindow(HWND hWnd)
{
    long long fault;
    if (Enter("SetForegroundWindow", Handle(hWnd), &fault)) {
        Leave(fault);
        return (BOOL)fault;
    }
    BOOL brought = IsOurWindow(hWnd);
    if (brought) {
        Activate();
    }
    Leave(brought);
    return brought;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex)
{
    long long fault;
    if (Enter("GetWindowLongA", Join({Handle(hWnd), Arg(nIndex)}), &fault)) {
        Leave(fault);
        return (LONG)fault;
    }
    LONG value = 0;
    if (IsOurWindow(hWnd) && nIndex == GWL_STYLE) {
        value = (LONG)(TheWindow.Style | (TheWindow.Visible ? WS_VISIBLE : 0));
    } else if (IsOurWindow(hWnd) && nIndex == GWL_EXSTYLE) {
        value = (LONG)TheWindow.ExStyle;
    }
    Leave(value);
    return value;
}
