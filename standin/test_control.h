// The test side of the stand-in platform: what the programs cannot see. The journal of
// every platform call, faults on request, reference counts, and the knobs of the
// simulated window manager (client size, keys, timer ticks, what the user does next).
#pragma once

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "skeleton/platform.h"

namespace Standin {

// The result of a call that on the platform would not have come back to the program: a
// GetMessageA that would wait for ever, the last release of a swap chain in full screen.
// No call returns it.
const long long NeverReturned = LLONG_MIN;

// One platform call as the program made it, or one message the platform delivered to the
// window procedure (Name "WndProc").
struct Call {
    std::string Name;                 // "CreateWindowExA", "ID3D11DeviceContext::Draw", "WndProc", ...
    std::string Arguments;            // formatted: numbers, "strings" with \xNN for bytes >= 0x80, object names
    long long Result = 0;             // what the call returned (HRESULT, BOOL, atom, ...); 0 for void calls
    std::string Object;               // the object a creating call handed out, e.g. "ID3D11Buffer#6"
    std::vector<unsigned char> Data;  // initial data of a creation; for Draw, the vertex-stage constant buffer 0
    std::string Text() const { return Name + "(" + Arguments + ")"; }
    // The result as a report shows it: NeverReturned by its name, not as a number no call returns.
    std::string ResultText() const { return Result == NeverReturned ? "never returned" : std::to_string(Result); }
};

// A fresh process: no classes, no window, no objects, no faults, an empty journal.
void Reset();

const std::vector<Call>& Journal();
// Call names in order.
std::vector<std::string> JournalNames();
std::vector<const Call*> CallsNamed(const std::string& name);
void ClearJournal();

// The nth use (counting from 1) of the named call fails and returns result instead:
// an HRESULT for Direct3D calls, 0 for RegisterClassA, NULL for CreateWindowExA, the given
// value (such as -1) for GetMessageA.
void FailCall(const std::string& name, int nth, long long result);

// Reference counting of every Direct3D / DXGI object.
int LiveObjects();  // objects on which a reference is still held
std::vector<std::string> LiveObjectNames();
int ExtraReleases();                     // Release calls on objects with no reference left
std::string NameOf(const void* object);  // "ID3D11Buffer#6", "NULL", ...

// Window manager.
HINSTANCE Instance();  // the instance handle the start-up code passes to WinMain
HWND Window();         // the program's window, or NULL when none exists
bool WindowVisible();
int LastShowCommand();
WNDPROC RegisteredProcedure(const char* className);  // NULL when the class is not registered
void SetClientSize(LONG width, LONG height);         // at the next GetClientRect, and for windows made later
void SetKeyDown(int virtualKey, bool down);
// Another program's window comes in front, as when the user clicks it: the program's
// window is no longer the foreground window until it is shown, activated or brought
// forward again (SetForegroundWindow). The keyboard's state stays what it is.
void BringAnotherWindowForward();
void SetDefWindowProcResult(LRESULT result);  // what DefWindowProcA returns for plain messages
bool TimerRunning(UINT_PTR id);
void Tick();  // every running timer becomes due (ticks merge, as on Windows)
void PostToWindow(UINT message, WPARAM wParam, LPARAM lParam);  // as the user or the system would
// A message for no window, posted to the program's thread as another process does with
// PostThreadMessageA: a WM_QUIT this way ends the loop with the window still open.
void PostToThread(UINT message, WPARAM wParam, LPARAM lParam);
// Called by GetMessageA whenever nothing is due; returns false when nothing more will come.
void SetIdleScript(std::function<bool()> script);
// What GetMessageA throws when nothing is due and the idle script has nothing more (or
// there is none): on Windows the thread would wait there for ever. GoogleTest reports it
// as a failure of the running test; only FailCall makes GetMessageA return -1. The call
// is journaled with the result NeverReturned.
struct LoopWouldHang : std::logic_error {
    LoopWouldHang();
};
// What GetMessageA throws when it would hand out WM_PAINT a hundredth time in a row: the
// window procedure does not validate all of its update region, and on Windows the loop
// would paint for ever while WM_TIMER starves. Journaled with the result NeverReturned.
struct PaintsStarveTheLoop : std::logic_error {
    PaintsStarveTheLoop();
};
// Called inside MessageBoxA while the box is "open": the modal loop of the platform.
void SetModalScript(std::function<void()> script);
// Delivers every due timer tick and a pending paint to the window procedure, as a modal loop does.
void PumpDueMessages();

// Direct3D state, for the device that was created last.
struct Pipeline {
    ID3D11Buffer* VertexBuffer = NULL;
    UINT VertexStride = 0;
    UINT VertexOffset = 0;
    ID3D11InputLayout* InputLayout = NULL;
    D3D11_PRIMITIVE_TOPOLOGY Topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ID3D11VertexShader* VertexShader = NULL;
    ID3D11Buffer* VertexConstantBuffer = NULL;
    D3D11_VIEWPORT Viewport = {};
    UINT ViewportCount = 0;
    ID3D11RasterizerState* RasterizerState = NULL;
    ID3D11PixelShader* PixelShader = NULL;
    ID3D11RenderTargetView* RenderTarget = NULL;
    ID3D11DepthStencilView* DepthStencil = NULL;
};
const Pipeline& BoundPipeline();
std::vector<unsigned char> BufferContents(ID3D11Buffer* buffer);
// The resource a view was made on.
ID3D11Resource* ViewResource(ID3D11RenderTargetView* view);
ID3D11Resource* ViewResource(ID3D11DepthStencilView* view);
// Alt+Enter as DXGI handles it: the swap chain made last goes full screen, or back to a
// window; nothing when there is none. A switch, this way or through SetFullscreenState,
// moves and resizes the swap chain's window at once, with the messages of a SetWindowPos:
// full screen its client area covers the output from the screen's origin; back in a window
// it has the place and size it had before. The buffers keep their size. A WM_SYSKEYDOWN
// VK_RETURN with the Alt bit (29) of lParam set, taken from the queue by the message loop
// (as keybd_event puts it there), does the same.
void PressAltEnter();
// The display modes the output supports, at least one, in any order but the first: the
// desktop's current mode. At Reset a 1024 x 768 desktop, the size of the virtual display the
// programs run on, whose output offers 800 x 600 and 640 x 480 as well. Full screen keeps the desktop's mode and the window covers it, unless
// the swap chain has DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH: then the mode changes to the
// smallest (by area) at least as wide and as high as the back buffer, or the largest one
// when none is, and back to the desktop's with the window.
struct DisplayMode {
    UINT Width;
    UINT Height;
};
void SetDisplayModes(const std::vector<DisplayMode>& modes);
bool SwapChainFullscreen();  // the swap chain made last is full screen
// What the last release of a swap chain in full screen throws: the platform cannot release
// it there (it may raise an exception that cannot be continued). GoogleTest reports it as
// a failure of the running test; the release is journaled with the result NeverReturned
// and the swap chain is kept.
struct ReleasedInFullScreen : std::logic_error {
    ReleasedInFullScreen();
};
// Whether the device reports MapNoOverwriteOnDynamicConstantBuffer (D3D11_FEATURE_D3D11_OPTIONS);
// off at Reset, as on the stand-in's device. Only then may a constant buffer be mapped with
// D3D11_MAP_WRITE_NO_OVERWRITE.
void SetMapNoOverwriteOnConstantBuffers(bool reported);
// Make every call on the objects free of cost and of records (for benchmarks).
void SetRecording(bool on);
// Called for every draw with the vertex stage's constant buffer as the draw reads it (at the
// present that ends its frame, when the journal's Draw gets its data), recording or not:
// sweeps over many frames watch the matrices with the journal off. Reset forgets it.
void SetDrawWatcher(std::function<void(const std::vector<unsigned char>& constants)> watcher);

}  // namespace Standin
