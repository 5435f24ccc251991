// A seeded, bounded message fuzzer for WndProc. Each episode is one window's life on a
// fresh stand-in: random messages before WM_CREATE, a device creation that succeeds or
// fails at a random point, a run of random messages, ticks, paints, resizes and keys, the
// window's destruction, and what may still arrive after it. Client areas of 0 x 0, 0 x H,
// W x 0 and huge sizes come up at creation and while running.
//
// Invariants, checked after every message:
//   - nothing faults (the suite runs under the sanitizers);
//   - SceneTime is exactly the number of ticks delivered times the program's TimeStep;
//   - no device call is made while CreateResult is not 0, nor before creation or after
//     destruction;
//   - every message WndProc does not handle reaches DefWindowProcA unchanged, and its
//     result comes back unchanged;
//   - the program's own invariant (Quorlen: CameraDistance a whole number from 14 to 86).
//
// What reaches WndProc after WM_DESTROY is limited to what a platform can still deliver:
// WM_NCDESTROY and messages sent by handle. Ticks and paints cannot come: the timer is
// stopped and a destroyed window is never painted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "program_fixture.h"

namespace MessageFuzz {

// SplitMix64: the same sequence from the same seed on every compiler and library.
class Random {
public:
    explicit Random(uint64_t seed) : State(seed) {}
    uint64_t Next()
    {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to bound - 1.
    uint32_t Below(uint32_t bound) { return (uint32_t)(Next() % bound); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }

private:
    uint64_t State;
};

// What a test suite tells about its program.
struct ProgramTraits {
    // The scene's own invariant, and a description of the state when it is broken.
    bool (*SceneIsSound)();
    std::string (*SceneProblem)();
};

enum class Phase { BeforeCreation, Running, Destroyed };

inline const char* PhaseName(Phase phase)
{
    switch (phase) {
    case Phase::BeforeCreation:
        return "before creation";
    case Phase::Running:
        return "running";
    case Phase::Destroyed:
        return "destroyed";
    }
    return "?";
}

// Messages WndProc leaves to the default handling, as the platform sends them: moving and
// sizing, activation, focus, text, cursor, non-client area, keys, mouse, system commands,
// modal sizing loops, and the first application and registered identifiers.
const UINT KnownUnhandled[] = {
    0x0003, 0x0005, 0x0006, 0x0007, 0x0008, 0x000A, 0x000C, 0x000D, 0x000E, 0x0012, 0x0014, 0x0018, 0x001C, 0x0020,
    0x0021, 0x0024, 0x0046, 0x0047, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0100, 0x0101, 0x0102, 0x0104,
    0x0105, 0x0112, 0x0200, 0x0201, 0x0202, 0x020A, 0x0214, 0x0231, 0x0232, 0x0400, 0x8000, 0xC000,
};

// Client areas: empty, one side empty, ordinary and huge.
const LONG SizeChoices[][2] = {
    {0, 0},          {0, 561},        {784, 0},   {784, 561}, {1, 1},
    {640, 480},      {16384, 16384},  {65535, 1}, {1, 65535}, {0x7FFFFFFF, 0x7FFFFFFF},
    {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF},
};

// Device faults an episode may start with; only the first three switch drawing off.
struct DeviceFault {
    const char* Call;
    int Nth;
    HRESULT Result;
};
const DeviceFault DeviceFaults[] = {
    {"D3D11CreateDeviceAndSwapChain", 1, (HRESULT)0x887A0004},
    {"D3D11CreateDeviceAndSwapChain", 1, S_FALSE},
    {"IDXGISwapChain::GetBuffer", 1, E_FAIL},
    {"ID3D11Device::CreateRenderTargetView", 1, E_OUTOFMEMORY},
    {"ID3D11Device::CreateBuffer", 1, E_OUTOFMEMORY},
    {"ID3D11Device::CreateBuffer", 2, E_OUTOFMEMORY},
    {"ID3D11Device::CreateTexture2D", 1, E_OUTOFMEMORY},
    {"ID3D11Device::CreateDepthStencilView", 1, E_OUTOFMEMORY},
    {"ID3D11Device::CreateInputLayout", 1, E_INVALIDARG},
};

class Fuzzer {
public:
    // paintsPerMille: the share of running events that are paints (a Quorlen paint is 125 draws).
    Fuzzer(uint64_t seed, const ProgramTraits& program, uint32_t paintsPerMille)
        : Rng(seed), Seed(seed), Program(program), PaintShare(paintsPerMille)
    {
    }

    // Runs episodes until the budget of messages is spent; stops at the first broken invariant.
    void Run(int messageBudget)
    {
        Active = this;
        Budget = messageBudget;
        while (Delivered < Budget && !testing::Test::HasFailure()) {
            RunEpisode();
            ++Episode;
        }
        Active = nullptr;
    }

    int MessagesDelivered() const { return Delivered; }
    int Episodes() const { return Episode; }
    long long TicksDelivered() const { return TotalTicks; }
    long long PaintsDelivered() const { return TotalPaints; }

private:
    static Fuzzer* Active;

    // The class procedure: the platform's own messages go to WndProc unchanged, and in the
    // middle of creation (after WM_NCCALCSIZE, before WM_CREATE) a burst of messages sent
    // by handle arrives.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        LRESULT result = WndProc(window, message, wParam, lParam);
        if (message == WM_NCCALCSIZE && Active != nullptr && Active->CurrentPhase == Phase::BeforeCreation) {
            Active->Burst(window, Active->Rng.Below(9));
        }
        return result;
    }

    void RunEpisode()
    {
        ResetProgramState();
        Ticks = 0;
        CurrentPhase = Phase::BeforeCreation;

        const LONG* size = SizeChoices[Rng.Below(sizeof SizeChoices / sizeof SizeChoices[0])];
        Standin::SetClientSize(size[0], size[1]);
        if (Rng.Chance(50)) {
            const DeviceFault& fault = DeviceFaults[Rng.Below(sizeof DeviceFaults / sizeof DeviceFaults[0])];
            Standin::FailCall(fault.Call, fault.Nth, fault.Result);
        }
        if (Rng.Chance(10)) {
            Standin::FailCall("ID3D11DeviceContext::Map", 1 + (int)Rng.Below(300), E_OUTOFMEMORY);
        }
        if (Rng.Chance(10)) {
            Standin::FailCall("IDXGISwapChain::Present", 1 + (int)Rng.Below(30), (HRESULT)0x887A0005);
        }
        // The error boxes' modal loops deliver running messages inside WM_CREATE.
        Standin::SetModalScript([this]() {
            Phase outer = CurrentPhase;
            CurrentPhase = Phase::Running;
            int count = (int)Rng.Below(6);
            for (int i = 0; i < count && !testing::Test::HasFailure(); ++i) {
                RunningStep(Standin::Window(), false);
            }
            CurrentPhase = outer;
        });

        HWND window = OpenProgramWindow(Procedure);
        if (testing::Test::HasFailure()) {
            return;
        }
        if (window == NULL) {
            Fail("the window was not created");
            return;
        }
        CurrentPhase = Phase::Running;
        Standin::ClearJournal();

        int length = 1 + (int)Rng.Below(3000);
        bool open = true;
        for (int i = 0; i < length && open && !testing::Test::HasFailure(); ++i) {
            open = RunningStep(window, true);
        }
        if (testing::Test::HasFailure()) {
            return;
        }
        if (open) {
            DestroyWindow(window);
        }
        CurrentPhase = Phase::Destroyed;
        Standin::ClearJournal();
        if (Standin::LiveObjects() != 0 || Standin::ExtraReleases() != 0 || Standin::TimerRunning(FrameTimerId)) {
            Fail("after destruction: " + std::to_string(Standin::LiveObjects()) + " objects alive, " +
                 std::to_string(Standin::ExtraReleases()) + " extra releases, timer " +
                 (Standin::TimerRunning(FrameTimerId) ? "running" : "stopped"));
        }

        Burst(window, Rng.Below(9));
    }

    // Messages sent by handle in the phases where the window handles none of them itself.
    void Burst(HWND window, uint32_t count)
    {
        for (uint32_t i = 0; i < count && !testing::Test::HasFailure(); ++i) {
            UINT message = CurrentPhase == Phase::Destroyed && Rng.Chance(20) ? WM_NCDESTROY : UnhandledMessage();
            DeliverUnhandled(window, message, RandomWParam(), RandomLParam());
        }
    }

    // One event of a running window; returns false once the window has been destroyed.
    bool RunningStep(HWND window, bool mayEnd)
    {
        uint32_t roll = Rng.Below(1000);
        if (roll < 5) {
            Standin::SetKeyDown(Rng.Chance(50) ? VK_UP : VK_DOWN, Rng.Chance(50));
            return true;
        }
        if (roll < 15) {
            const LONG* size = SizeChoices[Rng.Below(sizeof SizeChoices / sizeof SizeChoices[0])];
            Standin::SetClientSize(size[0], size[1]);
            return true;
        }
        if (roll < 200) {
            // Any timer identifier counts as a tick.
            WPARAM id = Rng.Chance(80) ? FrameTimerId : RandomWParam();
            LPARAM procedure = RandomLParam();
            // While drawing is on, nothing a tick calls is under test here: no journal.
            Standin::SetRecording(CreateResult != 0);
            Deliver(window, WM_TIMER, id, procedure);
            Standin::SetRecording(true);
            ++Ticks;
            ++TotalTicks;
            Expect(WM_TIMER, id, procedure);
            return true;
        }
        if (roll < 200 + PaintShare) {
            // A drawing paint may call the device; recording it all would only cost time.
            Standin::SetRecording(CreateResult != 0);
            Deliver(window, WM_PAINT, 0, 0);
            Standin::SetRecording(true);
            ++TotalPaints;
            Expect(WM_PAINT, 0, 0);
            return true;
        }
        if (mayEnd && roll == 999) {
            // The user closes the window, by the close box (the system command's default
            // handling sends WM_CLOSE) or as a program would: the default handling destroys it.
            bool closeBox = Rng.Chance(50);
            Deliver(window, closeBox ? WM_SYSCOMMAND : WM_CLOSE, closeBox ? SC_CLOSE : 0, 0);
            CurrentPhase = Phase::Destroyed;
            return false;
        }
        UINT message = UnhandledMessage();
        WPARAM wParam = RandomWParam();
        // The system commands the default handling carries out (closing, maximising,
        // minimising, restoring) are the platform's doing, not the default handling alone:
        // SC_VSCROLL stands for them.
        UINT command = (UINT)wParam & 0xFFF0;
        if (message == WM_SYSCOMMAND &&
            (command == SC_CLOSE || command == SC_MAXIMIZE || command == SC_MINIMIZE || command == SC_RESTORE)) {
            wParam = (wParam & ~(WPARAM)0xFFF0) | 0xF070;
        }
        DeliverUnhandled(window, message, wParam, RandomLParam());
        return true;
    }

    void Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        Standin::ClearJournal();
        LastResult = WndProc(window, message, wParam, lParam);
        ++Delivered;
    }

    void DeliverUnhandled(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        Standin::SetDefWindowProcResult((LRESULT)Rng.Next());
        Deliver(window, message, wParam, lParam);
        const std::vector<Standin::Call>& calls = Standin::Journal();
        if (calls.size() != 1 || calls[0].Name != "DefWindowProcA") {
            Fail(message, wParam, lParam, "made " + std::to_string(calls.size()) + " calls, not DefWindowProcA alone");
            return;
        }
        if (!ReadsAs(calls[0].Arguments, window, message, wParam, lParam)) {
            Fail(message, wParam, lParam, "DefWindowProcA received (" + calls[0].Arguments + ")");
        }
        // DefWindowProcA's result is random for most messages, so only passing it on can match.
        if ((long long)LastResult != calls[0].Result) {
            Fail(message, wParam, lParam,
                 "WndProc returned " + std::to_string(LastResult) + ", DefWindowProcA " +
                     std::to_string(calls[0].Result));
        }
        Standin::ClearJournal();
        Expect(message, wParam, lParam);
    }

    // The journal writes DefWindowProcA's arguments as "window, message, wParam, lParam":
    // the message by name or as 0x and its hexadecimal number, the parameters in decimal.
    bool ReadsAs(const std::string& text, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        std::string field[4];
        size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            size_t end = i < 3 ? text.find(", ", start) : text.size();
            if (end == std::string::npos) {
                return false;
            }
            field[i] = text.substr(start, end - start);
            start = end + 2;
        }
        if (field[0] != Standin::NameOf(window)) {
            return false;
        }
        if (field[1].compare(0, 2, "0x") == 0) {
            if (std::strtoull(field[1].c_str() + 2, NULL, 16) != message) {
                return false;
            }
        } else if (field[1] != MessageName(window, message)) {
            return false;
        }
        return field[2] == std::to_string((unsigned long long)wParam) && field[3] == std::to_string((long long)lParam);
    }

    // The journal's name for a message, learnt once from DefWindowProcA itself.
    const std::string& MessageName(HWND window, UINT message)
    {
        auto known = MessageNames.find(message);
        if (known == MessageNames.end()) {
            size_t before = Standin::Journal().size();
            DefWindowProcA(window, message, 0, 0);
            const std::string& text = Standin::Journal()[before].Arguments;
            size_t first = text.find(", ") + 2;
            known = MessageNames.emplace(message, text.substr(first, text.find(", ", first) - first)).first;
        }
        return known->second;
    }

    // The invariants after one message.
    void Expect(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (SceneTime != (double)Ticks * TimeStep) {
            Fail(message, wParam, lParam,
                 "SceneTime is " + Number(SceneTime) + " after " + std::to_string(Ticks) + " ticks");
        }
        bool mayDraw = CurrentPhase == Phase::Running && CreateResult == 0;
        if (!mayDraw) {
            for (const Standin::Call& call : Standin::Journal()) {
                if (call.Name.compare(0, 21, "ID3D11DeviceContext::") == 0 ||
                    call.Name.compare(0, 16, "IDXGISwapChain::") == 0) {
                    Fail(message, wParam, lParam, "device call " + call.Text());
                    break;
                }
            }
        }
        if (CurrentPhase == Phase::BeforeCreation) {
            if (CreateResult != 0 || ClientRect.left != 0 || ClientRect.top != 0 || ClientRect.right != 0 ||
                ClientRect.bottom != 0) {
                Fail(message, wParam, lParam, "the state changed before creation");
            }
        }
        if (!Program.SceneIsSound()) {
            Fail(message, wParam, lParam, Program.SceneProblem());
        }
    }

    UINT UnhandledMessage()
    {
        uint32_t kind = Rng.Below(4);
        UINT message;
        if (kind < 2) {
            message = KnownUnhandled[Rng.Below(sizeof KnownUnhandled / sizeof KnownUnhandled[0])];
        } else if (kind == 2) {
            message = Rng.Below(0x10000);
        } else {
            message = (UINT)Rng.Next();
        }
        // The four messages WndProc handles, and WM_CLOSE, come only where the platform sends them.
        if (message == WM_CREATE || message == WM_DESTROY || message == WM_PAINT || message == WM_TIMER ||
            message == WM_CLOSE) {
            message += 0x10000;
        }
        return message;
    }

    WPARAM RandomWParam() { return Rng.Chance(30) ? (WPARAM)Rng.Below(4) : (WPARAM)Rng.Next(); }

    LPARAM RandomLParam() { return Rng.Chance(30) ? (LPARAM)Rng.Below(4) - 1 : (LPARAM)Rng.Next(); }

    static std::string Number(double value)
    {
        std::ostringstream text;
        text.precision(17);
        text << value;
        return text.str();
    }

    std::string Where() const
    {
        return "seed " + std::to_string(Seed) + ", episode " + std::to_string(Episode) + ", message " +
               std::to_string(Delivered) + " (" + PhaseName(CurrentPhase) + ", CreateResult " +
               std::to_string(CreateResult) + "): ";
    }

    void Fail(UINT message, WPARAM wParam, LPARAM lParam, const std::string& what)
    {
        ADD_FAILURE() << Where() << "message " << message << " (" << wParam << ", " << lParam << "): " << what;
    }

    void Fail(const std::string& what) { ADD_FAILURE() << Where() << what; }

    Random Rng;
    uint64_t Seed;
    ProgramTraits Program;
    uint32_t PaintShare;
    Phase CurrentPhase = Phase::BeforeCreation;
    int Budget = 0;
    int Delivered = 0;
    int Episode = 0;
    long long Ticks = 0;
    long long TotalTicks = 0;
    long long TotalPaints = 0;
    LRESULT LastResult = 0;
    // How the journal names each message it writes by name rather than by number.
    std::map<UINT, std::string> MessageNames;
};

inline Fuzzer* Fuzzer::Active = nullptr;

}  // namespace MessageFuzz
