// The platform contract: what the programs' tests take the platform to do, written once
// against the Win32, DXGI and Direct3D 11 API. Built natively it runs on the stand-in;
// cross-built for i686 it runs on the real DLLs (under Wine in the test command). Every
// pin names where the expectation comes from: a Microsoft page, or a sequence of Wine's
// conformance tests (recorded on Windows). Messages are judged as ordered subsequences,
// so that activation, IME and non-client messages the programs never see may come in
// between. Prints one line per pin and a summary; exits 1 when a pin fails.
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform_contract/message_sequence.h"
#include "platform_contract/the_user.h"
#include "shader_code.h"

using namespace Contract;

namespace {

// ---- what the window procedure saw ----

std::vector<Seen> Log;
int DefaultDepth = 0;
std::function<void(HWND)> OnCreate;

// Paints validate the whole window; everything else goes to the default handling.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log.push_back(Seen{message, wParam, lParam, DefaultDepth > 0});
    if (message == WM_PAINT) {
        ValidateRect(window, NULL);
        return 0;
    }
    if (message == WM_CREATE && OnCreate) {
        OnCreate(window);
    }
    ++DefaultDepth;
    LRESULT result = DefWindowProcA(window, message, wParam, lParam);
    --DefaultDepth;
    return result;
}

// ---- the report ----

int Passed = 0, Failed = 0, StandinOnly = 0;

void Pin(const char* scenario, const char* what, const char* source, bool ok, const std::string& detail = "")
{
    ++(ok ? Passed : Failed);
    std::printf("%s  %-22s %s  [%s]\n", ok ? "PASS" : "FAIL", scenario, what, source);
    if (!ok && !detail.empty()) {
        std::printf("      %s\n", detail.c_str());
    }
}

void Note(const char* scenario, const std::string& what)
{
    std::printf("info  %-22s %s\n", scenario, what.c_str());
}

// A case whose expectation the documentation and Wine do not share: it runs on the
// stand-in only, and says so here rather than silently.
bool RunsOnStandinOnly(const char* scenario, const char* why)
{
    if (OnStandin()) {
        return true;
    }
    ++StandinOnly;
    std::printf("skip  %-22s stand-in only: %s\n", scenario, why);
    return false;
}

std::string RectText(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---- windows ----

const UINT ProgramsStyle = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;

// The programs' kind of window: overlapped, 800 x 600, hidden until shown.
HWND Open(UINT classStyle)
{
    static UINT registered[2] = {0, 0};
    const char* name = classStyle == ProgramsStyle ? "ContractProgramsStyle" : "ContractPlainStyle";
    int slot = classStyle == ProgramsStyle ? 0 : 1;
    if (registered[slot] == 0) {
        WNDCLASSA windowClass = {};
        windowClass.style = classStyle;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = NULL;
        windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        windowClass.lpszClassName = name;
        registered[slot] = RegisterClassA(&windowClass);
    }
    return CreateWindowExA(0, name, "platform contract", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600,
                           NULL, NULL, NULL, NULL);
}

// Delivers what is queued. On Windows the window manager may still be sending events, so
// it waits a little for more; the stand-in has nothing that comes later.
void Drain(std::vector<UINT>* taken = nullptr)
{
    const int rounds = OnStandin() ? 1 : 5;
    for (int round = 0; round < rounds; ++round) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (taken != nullptr) {
                taken->push_back(msg.message);
            }
            if (msg.message != WM_QUIT) {
                DispatchMessageA(&msg);
            }
        }
        if (!OnStandin()) {
            Sleep(20);
        }
    }
}

HWND OpenShown(UINT classStyle)
{
    HWND window = Open(classStyle);
    if (window != NULL) {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        Drain();
    }
    return window;
}

void Close(HWND window)
{
    if (window != NULL && IsWindow(window)) {
        DestroyWindow(window);
    }
    Drain();
}

RECT ClientOf(HWND window)
{
    RECT r = {0, 0, 0, 0};
    GetClientRect(window, &r);
    return r;
}

RECT Screen()
{
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// ---- the programs' device objects ----

struct Device3D {
    IDXGISwapChain* SwapChain = NULL;
    ID3D11Device* Device = NULL;
    ID3D11DeviceContext* Context = NULL;
    HRESULT Made = E_FAIL;

    // As the programs make them: the client size, one buffer, discard, Flags 0.
    explicit Device3D(HWND window, UINT flags = 0)
    {
        RECT client = ClientOf(window);
        DXGI_SWAP_CHAIN_DESC d = {};
        d.BufferDesc.Width = (UINT)client.right;
        d.BufferDesc.Height = (UINT)client.bottom;
        d.BufferDesc.RefreshRate.Numerator = 60;
        d.BufferDesc.RefreshRate.Denominator = 1;
        d.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        d.SampleDesc.Count = 1;
        d.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        d.BufferCount = 1;
        d.OutputWindow = window;
        d.Windowed = TRUE;
        d.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        d.Flags = flags;
        D3D_FEATURE_LEVEL level;
        Made = D3D11CreateDeviceAndSwapChain(NULL, D3D_DRIVER_TYPE_HARDWARE, NULL, D3D11_CREATE_DEVICE_SINGLETHREADED,
                                             NULL, 0, D3D11_SDK_VERSION, &d, &SwapChain, &Device, &level, &Context);
    }

    void Release()
    {
        if (SwapChain != NULL) {
            SwapChain->SetFullscreenState(FALSE, NULL);
            SwapChain->Release();
        }
        if (Context != NULL) {
            Context->Release();
        }
        if (Device != NULL) {
            Device->Release();
        }
        SwapChain = NULL;
        Context = NULL;
        Device = NULL;
    }
};

// ---- the scenarios ----

void HiddenWindowCreation()
{
    const char* s = "create hidden";
    Log.clear();
    HWND window = Open(ProgramsStyle);
    Pin(s, "CreateWindowExA makes the window", "CreateWindowExA page", window != NULL);
    if (window == NULL) {
        return;
    }
    std::string order = MatchInOrder(Log, {{WM_GETMINMAXINFO, Plain, 0, 0},
                                           {WM_NCCREATE, Plain, 0, 0},
                                           {WM_NCCALCSIZE, CheckWParam, FALSE, 0},
                                           {WM_CREATE, Plain, 0, 0}});
    Pin(s, "WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE(FALSE), WM_CREATE in order", "msg.c WmCreateOverlappedSeq",
        order.empty(), order);
    Pin(s, "no WM_SIZE, WM_MOVE or WM_SHOWWINDOW until shown", "msg.c WmCreateOverlappedSeq",
        CountOf(Log, WM_SIZE) == 0 && CountOf(Log, WM_MOVE) == 0 && CountOf(Log, WM_SHOWWINDOW) == 0, Describe(Log));
    RECT update;
    Pin(s, "not visible, nothing to paint", "IsWindowVisible and GetUpdateRect pages",
        !IsWindowVisible(window) && !GetUpdateRect(window, &update, FALSE));

    const char* t = "first show";
    Log.clear();
    ShowWindow(window, SW_SHOWNORMAL);
    RECT client = ClientOf(window);
    order = MatchInOrder(Log, {{WM_SHOWWINDOW, CheckWParam, TRUE, 0},
                               {WM_WINDOWPOSCHANGING, Plain, 0, 0},
                               {WM_WINDOWPOSCHANGED, Plain, 0, 0}});
    Pin(t, "WM_SHOWWINDOW(TRUE), WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED in order", "msg.c WmShowOverlappedSeq",
        order.empty(), order);
    const LPARAM size = (LPARAM)(((DWORD)client.bottom << 16) | (DWORD)client.right);
    std::string placed = MatchInOrder(Log, {{WM_WINDOWPOSCHANGED, Plain, 0, 0},
                                            {WM_SIZE, CheckLParam | NotFromDefault, 0, size},
                                            {WM_MOVE, NotFromDefault, 0, 0}});
    Pin(t, "then ShowWindow's own WM_SIZE of the client size, then WM_MOVE, once each",
        "msg.c WmShowOverlappedSeq (16/32: WM_SIZE, WM_MOVE after WM_WINDOWPOSCHANGED)",
        placed.empty() && CountOf(Log, WM_SIZE) == 1 && CountOf(Log, WM_MOVE) == 1, placed + " " + Describe(Log));
    Note(t, "seen: " + Describe(Log));
    Pin(t, "shown and visible", "ShowWindow page", IsWindowVisible(window) != FALSE);
    RECT whole = {0, 0, client.right, client.bottom};
    BOOL pending = GetUpdateRect(window, &update, FALSE);
    Pin(t, "all of the client area is to be painted", "ShowWindow and GetUpdateRect pages",
        pending && SameRect(update, whole), RectText(update) + " of " + RectText(whole));
    Log.clear();
    UpdateWindow(window);
    Pin(t, "UpdateWindow sends the WM_PAINT itself, which validates", "UpdateWindow page",
        CountOf(Log, WM_PAINT) == 1 && !GetUpdateRect(window, &update, FALSE), Describe(Log));
    Close(window);
}

// A hidden window shown maximised or minimised: the default handling of
// WM_WINDOWPOSCHANGED tells the new placement, WM_MOVE first, then WM_SIZE with its kind.
void Placements()
{
    struct Case {
        const char* Scenario;
        int Command;
        WPARAM SizeType;
        const char* Source;
    };
    const Case cases[] = {
        {"show maximised", SW_SHOWMAXIMIZED, SIZE_MAXIMIZED, "msg.c WmShowMaxOverlappedSeq"},
        {"show minimised", SW_SHOWMINIMIZED, SIZE_MINIMIZED, "msg.c WmShowMinOverlappedSeq"},
    };
    for (const Case& c : cases) {
        const char* s = c.Scenario;
        HWND window = Open(ProgramsStyle);
        if (window == NULL) {
            Pin(s, "window", "CreateWindowExA page", false);
            continue;
        }
        const RECT normal = ClientOf(window);
        Log.clear();
        ShowWindow(window, c.Command);
        RECT client = ClientOf(window);
        const LPARAM size = (LPARAM)(((DWORD)client.bottom << 16) | (DWORD)client.right);
        std::string order = MatchInOrder(Log, {{WM_WINDOWPOSCHANGING, Plain, 0, 0},
                                               {WM_WINDOWPOSCHANGED, Plain, 0, 0},
                                               {WM_MOVE, FromDefault, 0, 0},
                                               {WM_SIZE, FromDefault | CheckWParam | CheckLParam, c.SizeType, size}});
        Pin(s, "WM_WINDOWPOSCHANGED's default sends WM_MOVE, then WM_SIZE of its kind and the client size", c.Source,
            order.empty(), order);
        if (c.SizeType == SIZE_MAXIMIZED) {
            Pin(s, "the client area grows", "ShowWindow page (SW_SHOWMAXIMIZED)",
                client.right > normal.right && client.bottom > normal.bottom, RectText(client));
        } else {
            RECT update;
            Pin(s, "no client area, so nothing to paint", "msg.c WmShowMinOverlappedSeq (WM_SIZE lParam 0)",
                client.right == 0 && client.bottom == 0 && !GetUpdateRect(window, &update, FALSE), RectText(client));
        }
        Note(s, RectText(normal) + " became " + RectText(client));
        Close(window);
    }
}

void MessageOrder()
{
    const char* s = "message order";
    HWND window = OpenShown(ProgramsStyle);
    if (window == NULL) {
        Pin(s, "window", "CreateWindowExA page", false);
        return;
    }
    // Posted messages, the quit flag, a paint and a timer tick, all due at once.
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    PostMessageA(window, WM_USER + 2, 0, 0);
    InvalidateRect(window, NULL, FALSE);
    SetTimer(window, 7, 10, NULL);
    Sleep(60);
    std::vector<UINT> taken;
    BOOL quitResult = -1;
    WPARAM quitCode = 0;
    while (taken.size() < 5) {
        MSG msg;
        BOOL result = GetMessageA(&msg, NULL, 0, 0);
        taken.push_back(msg.message);
        if (msg.message == WM_QUIT) {
            quitResult = result;
            quitCode = msg.wParam;
        } else {
            DispatchMessageA(&msg);
        }
    }
    KillTimer(window, 7);
    Drain(&taken);
    std::vector<Seen> order;
    order.reserve(taken.size());
    for (UINT message : taken) {
        order.push_back(Seen{message, 0, 0, false});
    }
    std::string posted = MatchInOrder(order,
                                      {{WM_USER + 1, Plain, 0, 0}, {WM_USER + 2, Plain, 0, 0}, {WM_QUIT, Plain, 0, 0}});
    Pin(s, "posted messages in order, WM_QUIT after them", "PostQuitMessage page; msg.c test_quit_message",
        posted.empty(), posted);
    Pin(s, "GetMessageA returns 0 for WM_QUIT, with the code", "GetMessage and PostQuitMessage pages",
        quitResult == 0 && quitCode == 3);
    std::string synthesized = MatchInOrder(order, {{WM_PAINT, Plain, 0, 0}, {WM_TIMER, Plain, 0, 0}});
    Pin(s, "WM_PAINT before WM_TIMER, both after the posted ones", "GetMessage page (order of retrieval)",
        synthesized.empty() && MatchInOrder(order, {{WM_USER + 2, Plain, 0, 0}, {WM_PAINT, Plain, 0, 0}}).empty(),
        synthesized + " " + Describe(order));
    Note(s, "taken: " + Describe(order));

    const char* d = "DestroyWindow";
    Log.clear();
    BOOL destroyed = DestroyWindow(window);
    std::string destruction = MatchInOrder(Log, {{WM_WINDOWPOSCHANGING, Plain, 0, 0},
                                                 {WM_WINDOWPOSCHANGED, Plain, 0, 0},
                                                 {WM_DESTROY, Plain, 0, 0},
                                                 {WM_NCDESTROY, Plain, 0, 0}});
    Pin(d, "a visible window is hidden, then WM_DESTROY and WM_NCDESTROY", "msg.c WmDestroyOverlappedSeq",
        destroyed && destruction.empty() && !IsWindow(window), destruction);
    Close(window);
}

void SystemCommandClose()
{
    const char* s = "SC_CLOSE";
    HWND window = OpenShown(ProgramsStyle);
    if (window == NULL) {
        Pin(s, "window", "CreateWindowExA page", false);
        return;
    }
    Log.clear();
    SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::string order = MatchInOrder(Log, {{WM_SYSCOMMAND, CheckWParam, SC_CLOSE, 0},
                                           {WM_CLOSE, FromDefault, 0, 0},
                                           {WM_DESTROY, Plain, 0, 0},
                                           {WM_NCDESTROY, Plain, 0, 0}});
    Pin(s, "DefWindowProcA sends WM_CLOSE, whose default destroys the window", "WM_SYSCOMMAND and WM_CLOSE pages",
        order.empty() && !IsWindow(window), order);
    order = MatchInOrder(Log, {{WM_CLOSE, Plain, 0, 0},
                               {WM_WINDOWPOSCHANGING, Plain, 0, 0},
                               {WM_WINDOWPOSCHANGED, Plain, 0, 0},
                               {WM_DESTROY, Plain, 0, 0}});
    Pin(s, "a visible window is hidden before WM_DESTROY", "msg.c WmDestroyOverlappedSeq", order.empty(), order);
    Close(window);  // should it still be there
}

// Quorlen takes the keys as its own only while its window is the foreground window.
void Foreground()
{
    const char* s = "foreground";
    HWND window = OpenShown(ProgramsStyle);
    if (window == NULL) {
        Pin(s, "window", "CreateWindowExA page", false);
        return;
    }
    Pin(s, "a shown window is the foreground window", "ShowWindow page (SW_SHOWNORMAL activates)",
        GetForegroundWindow() == window);
    BringAnotherWindowForward();
    Drain();
    HWND front = GetForegroundWindow();
    Pin(s, "after another top-level window comes in front it is not", "GetForegroundWindow page",
        front != window && front != NULL);
    SetForegroundWindow(window);
    Drain();
    Pin(s, "SetForegroundWindow brings it back in front", "SetForegroundWindow page", GetForegroundWindow() == window);
    CloseAnotherWindow();
    Close(window);
}

void MessageBoxInsideCreation()
{
    const char* s = "box in WM_CREATE";
    int ticks = -1, paints = -1;
    OnCreate = [&ticks, &paints](HWND window) {
        SetTimer(window, 1, 15, NULL);
        size_t before = Log.size();
        CloseNextBoxAfter(400);
        MessageBoxA(NULL, "The platform contract's box", "platform contract", MB_OK);
        KillTimer(window, 1);
        std::vector<Seen> during(Log.begin() + (long)before, Log.end());
        ticks = CountOf(during, WM_TIMER);
        paints = CountOf(during, WM_PAINT) + CountOf(during, WM_ERASEBKGND);
    };
    Log.clear();
    HWND window = Open(ProgramsStyle);
    OnCreate = nullptr;
    Pin(s, "the box's modal loop delivers the window's timer ticks", "MessageBox page (a modal loop of the thread)",
        ticks >= 1, std::to_string(ticks) + " ticks");
    Pin(s, "and no paint: the hidden window has no update region", "GetUpdateRect page; Wine measured", paints == 0,
        std::to_string(paints) + " paints");
    Note(s, std::to_string(ticks) + " ticks in about 400 ms");
    Close(window);
}

// Whether the window and the device were made; when not, the scenario has nothing to
// test: that is pinned as a failure and what was made is given back.
bool MadeAsTheProgramsMakeThem(const char* scenario, HWND window, Device3D& device)
{
    if (window != NULL && device.Made == S_OK) {
        return true;
    }
    Pin(scenario, "window and device as the programs make them", "D3D11CreateDeviceAndSwapChain page", false);
    device.Release();
    Close(window);
    return false;
}

void FullScreenSwitch(UINT classStyle)
{
    const bool redraws = classStyle == ProgramsStyle;
    const char* s = redraws ? "full screen, redraw" : "full screen, no redraw";
    HWND window = OpenShown(classStyle);
    Device3D device(window);
    if (!MadeAsTheProgramsMakeThem(s, window, device)) {
        return;
    }
    const RECT windowed = ClientOf(window);
    const LONG windowedStyle = GetWindowLongA(window, GWL_STYLE);
    Drain();
    Log.clear();
    HRESULT result = device.SwapChain->SetFullscreenState(TRUE, NULL);
    const LONG fullStyle = GetWindowLongA(window, GWL_STYLE);
    RECT client = ClientOf(window), update = {0, 0, 0, 0};
    BOOL pending = GetUpdateRect(window, &update, FALSE);
    Pin(s, "SetFullscreenState(TRUE, NULL) succeeds", "IDXGISwapChain::SetFullscreenState page", result == S_OK);
    Pin(s, "without ALLOW_MODE_SWITCH the window covers the desktop",
        "DXGI_SWAP_CHAIN_FLAG page; dxgi.c expected full-screen state", SameRect(client, Screen()),
        RectText(client) + " on a screen " + RectText(Screen()));
    const LPARAM size = (LPARAM)(((DWORD)client.bottom << 16) | (DWORD)client.right);
    std::string order = MatchInOrder(Log, {{WM_WINDOWPOSCHANGING, Plain, 0, 0},
                                           {WM_WINDOWPOSCHANGED, Plain, 0, 0},
                                           {WM_MOVE, FromDefault, 0, 0},
                                           {WM_SIZE, FromDefault | CheckLParam, 0, size}});
    Pin(s, "WM_WINDOWPOSCHANGED's default sends WM_MOVE, then WM_SIZE", "msg.c WmSWP_ResizeNoZOrder", order.empty(),
        order);
    Note(s, "seen: " + Describe(Log));
    char styles[96];
    std::snprintf(styles, sizeof styles, "style 0x%08lx in a window, 0x%08lx in full screen",
                  (unsigned long)(DWORD)windowedStyle, (unsigned long)(DWORD)fullStyle);
    Note(s, styles);
    Pin(s, "a larger client area leaves something to paint", "Window Class Styles page", pending != FALSE,
        RectText(update));
    if (redraws) {
        Pin(s, "CS_HREDRAW | CS_VREDRAW: all of it", "Window Class Styles page", SameRect(update, client),
            RectText(update));
    }
    Drain();
    result = device.SwapChain->SetFullscreenState(FALSE, NULL);
    client = ClientOf(window);
    pending = GetUpdateRect(window, &update, FALSE);
    Pin(s, "back in a window, the old client size", "IDXGISwapChain::SetFullscreenState page",
        result == S_OK && client.right == windowed.right && client.bottom == windowed.bottom, RectText(client));
    Pin(s, "and the old style", "IDXGISwapChain::SetFullscreenState page",
        GetWindowLongA(window, GWL_STYLE) == windowedStyle);
    if (redraws) {
        Pin(s, "CS_HREDRAW | CS_VREDRAW: all of it to paint again", "Window Class Styles page",
            pending && SameRect(update, client), RectText(update));
    } else {
        Pin(s, "no redraw style, smaller: nothing to paint", "Window Class Styles page", !pending, RectText(update));
    }
    device.Release();
    Close(window);
}

void AltEnter()
{
    const char* s = "Alt+Enter";
    HWND window = OpenShown(ProgramsStyle);
    Device3D device(window);
    if (!MadeAsTheProgramsMakeThem(s, window, device)) {
        return;
    }
    const RECT windowed = ClientOf(window);
    // The keys as the keyboard gives them to the active window; the switch may take a
    // moment on Windows: up to three seconds for the client area to change (on Wine it had
    // changed after the first round of 100 ms, also on two busy cores); it ends at the change.
    auto press = [window, s]() {
        const RECT before = ClientOf(window);
        keybd_event(VK_MENU, 0, 0, 0);
        keybd_event(VK_RETURN, 0, 0, 0);
        keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
        keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
        int rounds = 0;
        while (rounds < 30 && SameRect(ClientOf(window), before)) {
            Drain();
            ++rounds;
        }
        Note(s, "the client area changed after " + std::to_string(rounds) + " round(s) of delivery");
    };
    press();
    RECT full = ClientOf(window);
    Pin(s, "DXGI switches the window to full screen", "IDXGIFactory::MakeWindowAssociation page",
        SameRect(full, Screen()), RectText(full));
    press();
    RECT back = ClientOf(window);
    Pin(s, "and back to the window", "IDXGIFactory::MakeWindowAssociation page",
        back.right == windowed.right && back.bottom == windowed.bottom, RectText(back));
    device.Release();
    Close(window);
}

void Refusals()
{
    const char* s = "refusals";
    const HRESULT invalidCall = (HRESULT)0x887A0001;  // DXGI_ERROR_INVALID_CALL
    HWND window = OpenShown(ProgramsStyle);
    Device3D device(window);
    if (!MadeAsTheProgramsMakeThem(s, window, device)) {
        return;
    }
    IDXGIOutput* output = NULL;
    HRESULT got = device.SwapChain->GetContainingOutput(&output);
    Pin(s, "the swap chain's output", "IDXGISwapChain::GetContainingOutput page", got == S_OK && output != NULL);
    if (output != NULL) {
        device.SwapChain->SetFullscreenState(TRUE, NULL);
        HRESULT refused = device.SwapChain->SetFullscreenState(FALSE, output);
        Pin(s, "SetFullscreenState(FALSE, output) is DXGI_ERROR_INVALID_CALL",
            "IDXGISwapChain::SetFullscreenState page (pTarget NULL when FALSE)", refused == invalidCall,
            "returned " + std::to_string((long)refused));
        output->Release();
    }
    if (RunsOnStandinOnly("refusals", "Wine's dxgi returns S_OK from Present with a flag outside DXGI_PRESENT's "
                                      "list (0x80000000), which the runtime refuses; the stand-in refuses it")) {
        HRESULT badFlag = device.SwapChain->Present(0, 0x80000000u);
        Pin(s, "Present with a flag DXGI does not know is DXGI_ERROR_INVALID_CALL", "DXGI_PRESENT page",
            badFlag == invalidCall, "returned " + std::to_string((long)badFlag));
    }
    HRESULT badInterval = device.SwapChain->Present(5, 0);
    Pin(s, "Present waiting for five vertical blanks is DXGI_ERROR_INVALID_CALL",
        "IDXGISwapChain::Present page (SyncInterval 0 to 4)", badInterval == invalidCall,
        "returned " + std::to_string((long)badInterval));
    device.Release();
    Close(window);
}

void ReferenceCounts()
{
    const char* s = "references";
    HWND window = OpenShown(ProgramsStyle);
    Device3D device(window);
    if (!MadeAsTheProgramsMakeThem(s, window, device)) {
        return;
    }
    // The programs' objects that matter for the counts, bound as they bind them.
    ID3D11Texture2D* backBuffer = NULL;
    device.SwapChain->GetBuffer(0, IID_ID3D11Texture2D, (void**)&backBuffer);
    ID3D11RenderTargetView* target = NULL;
    if (backBuffer != NULL) {
        device.Device->CreateRenderTargetView(backBuffer, NULL, &target);
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3D11_BUFFER_DESC d =
        {sizeof identity, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    D3D11_SUBRESOURCE_DATA data = {identity, 0, 0};
    ID3D11Buffer* constants = NULL;
    device.Device->CreateBuffer(&d, &data, &constants);
    Pin(s, "the back buffer, its view and a constant buffer", "ID3D11Device pages",
        backBuffer != NULL && target != NULL && constants != NULL);
    if (backBuffer == NULL || target == NULL || constants == NULL) {
        device.Release();
        Close(window);
        return;
    }
    device.Context->VSSetConstantBuffers(0, 1, &constants);
    device.Context->OMSetRenderTargets(1, &target, NULL);

    // The programs' release order: bound objects first, the device last.
    ULONG constantsLeft = constants->Release();
    ULONG targetLeft = target->Release();
    ULONG backBufferLeft = backBuffer->Release();
    device.SwapChain->SetFullscreenState(FALSE, NULL);
    ULONG swapChainLeft = device.SwapChain->Release();
    Pin(s, "binding is no reference of the program's: Release gives 0", "d3d11.c (reference counts of bound objects)",
        constantsLeft == 0 && targetLeft == 0,
        "constant buffer " + std::to_string(constantsLeft) + ", view " + std::to_string(targetLeft));
    Pin(s, "the back buffer and the swap chain go with 0", "IUnknown::Release page; dxgi.c",
        backBufferLeft == 0 && swapChainLeft == 0,
        "back buffer " + std::to_string(backBufferLeft) + ", swap chain " + std::to_string(swapChainLeft));
    ULONG deviceFirst = device.Device->Release();
    ULONG contextLeft = device.Context->Release();
    Pin(s, "the immediate context holds its device", "d3d11.c (device count with its immediate context)",
        deviceFirst >= 1 && contextLeft == 0,
        "device " + std::to_string(deviceFirst) + " then context " + std::to_string(contextLeft));
    device.SwapChain = NULL;
    device.Context = NULL;
    device.Device = NULL;
    Close(window);
}

// All thirteen of the programs' objects, made and bound as they make and bind them, then
// released in their order: each Release gives 0, the device's last.
void ReleaseOrder()
{
    const char* s = "release order";
    HWND window = OpenShown(ProgramsStyle);
    Device3D device(window);
    if (!MadeAsTheProgramsMakeThem(s, window, device)) {
        return;
    }
    ID3D11Device* d = device.Device;
    ID3D11Texture2D* backBuffer = NULL;
    ID3D11RenderTargetView* target = NULL;
    ID3D11Buffer* vertices = NULL;
    ID3D11InputLayout* layout = NULL;
    ID3D11VertexShader* vertexShader = NULL;
    ID3D11PixelShader* pixelShader = NULL;
    ID3D11RasterizerState* rasterizer = NULL;
    ID3D11Texture2D* depth = NULL;
    ID3D11DepthStencilView* depthView = NULL;
    ID3D11Buffer* constants = NULL;
    const RECT client = ClientOf(window);
    device.SwapChain->GetBuffer(0, IID_ID3D11Texture2D, (void**)&backBuffer);
    if (backBuffer != NULL) {
        d->CreateRenderTargetView(backBuffer, NULL, &target);
    }
    const float vertexData[3][7] = {};  // three vertices of position and colour
    D3D11_BUFFER_DESC vertexDesc = {sizeof vertexData, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA vertexInit = {vertexData, 0, 0};
    d->CreateBuffer(&vertexDesc, &vertexInit, &vertices);
    const D3D11_INPUT_ELEMENT_DESC elements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    d->CreateInputLayout(elements, 2, VertexShaderCode, sizeof(VertexShaderCode), &layout);
    d->CreateVertexShader(VertexShaderCode, sizeof(VertexShaderCode), NULL, &vertexShader);
    d->CreatePixelShader(PixelShaderCode, sizeof(PixelShaderCode), NULL, &pixelShader);
    D3D11_RASTERIZER_DESC rasterizerDesc =
        {D3D11_FILL_SOLID, D3D11_CULL_NONE, FALSE, 0, 0.0f, 0.0f, TRUE, FALSE, FALSE, FALSE};
    d->CreateRasterizerState(&rasterizerDesc, &rasterizer);
    D3D11_TEXTURE2D_DESC depthDesc = {};
    depthDesc.Width = (UINT)client.right;
    depthDesc.Height = (UINT)client.bottom;
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = DXGI_FORMAT_D32_FLOAT;
    depthDesc.SampleDesc.Count = 1;
    depthDesc.Usage = D3D11_USAGE_DEFAULT;
    depthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    d->CreateTexture2D(&depthDesc, NULL, &depth);
    if (depth != NULL) {
        d->CreateDepthStencilView(depth, NULL, &depthView);
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3D11_BUFFER_DESC constantDesc =
        {sizeof identity, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    D3D11_SUBRESOURCE_DATA constantInit = {identity, 0, 0};
    d->CreateBuffer(&constantDesc, &constantInit, &constants);
    IUnknown* const made[] = {backBuffer,  target,     vertices, layout,    vertexShader,
                              pixelShader, rasterizer, depth,    depthView, constants};
    bool all = true;
    for (IUnknown* object : made) {
        all = all && object != NULL;
    }
    Pin(s, "the programs' objects are made", "ID3D11Device pages", all);
    if (!all) {
        device.Release();
        Close(window);
        return;
    }
    const UINT stride = sizeof vertexData[0], offset = 0;
    ID3D11DeviceContext* c = device.Context;
    c->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    c->IASetInputLayout(layout);
    c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    c->VSSetShader(vertexShader, NULL, 0);
    c->VSSetConstantBuffers(0, 1, &constants);
    c->RSSetState(rasterizer);
    c->PSSetShader(pixelShader, NULL, 0);
    c->OMSetRenderTargets(1, &target, depthView);

    // ReleaseDeviceObjects' order.
    device.SwapChain->SetFullscreenState(FALSE, NULL);
    IUnknown* const order[] = {rasterizer,       depth,          depthView,    constants, vertices,
                               layout,           vertexShader,   pixelShader,  target,    backBuffer,
                               device.SwapChain, device.Context, device.Device};
    const char* const names[] =
        {"rasterizer state", "depth texture", "depth view",   "constant buffer", "vertex buffer",
         "input layout",     "vertex shader", "pixel shader", "render target",   "back buffer",
         "swap chain",       "context",       "device"};
    std::string results;
    bool zeros = true;
    for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i) {
        ULONG left = order[i]->Release();
        zeros = zeros && left == 0;
        results += std::string(i == 0 ? "" : ", ") + names[i] + " " + std::to_string(left);
    }
    Pin(s, "each Release in the programs' order gives 0, the device's last",
        "IUnknown::Release page; d3d11.c (bound objects, views and the immediate context)", zeros, results);
    device.SwapChain = NULL;
    device.Context = NULL;
    device.Device = NULL;
    Close(window);
}

void ReleaseInFullScreen()
{
    const char* s = "release in full screen";
    if (!RunsOnStandinOnly(s, "Wine returns 0 from the last Release of a full-screen swap chain, which "
                              "IDXGISwapChain's page says must be taken back to a window first; the stand-in "
                              "refuses it")) {
        return;
    }
    HWND window = OpenShown(ProgramsStyle);
    Device3D device(window);
    bool refused = false;
    if (device.Made == S_OK) {
        device.SwapChain->SetFullscreenState(TRUE, NULL);
        try {
            device.SwapChain->Release();
        } catch (const std::exception& e) {
            refused = true;
            Note(s, e.what());
        }
    }
    Pin(s, "the last Release in full screen is refused", "IDXGISwapChain page (remarks)", refused);
    device.Release();
    Close(window);
}

}  // namespace

int main()
{
    std::printf("platform contract on %s\n", PlatformName());
    HiddenWindowCreation();
    Placements();
    MessageOrder();
    SystemCommandClose();
    Foreground();
    MessageBoxInsideCreation();
    FullScreenSwitch(ProgramsStyle);
    FullScreenSwitch(0);
    AltEnter();
    Refusals();
    ReferenceCounts();
    ReleaseOrder();
    ReleaseInFullScreen();
    std::printf("platform contract on %s: %d passed, %d failed, %d stand-in only\n", PlatformName(), Passed, Failed,
                StandinOnly);
    return Failed == 0 ? 0 : 1;
}
