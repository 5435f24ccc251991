// The stand-in's start-up code: runs WinMain the way the platform would, with a short
// scripted session in place of a user. STANDIN_TICKS sets how many timer ticks pass
// before the window is closed (default 256; exit code 2 when it is not a tick count);
// STANDIN_JOURNAL=1 prints every call.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "standin/test_control.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

namespace {

// The tick count STANDIN_TICKS sets: decimal digits only, the whole value. One value of the
// environment, not a command line: std::from_chars reads it here, in the native build and
// the cross-built one alike, where an option parser would have nothing to parse.
bool ReadTicks(const char* setting, int* ticks)
{
    const char* end = setting + std::strlen(setting);
    std::from_chars_result read = std::from_chars(setting, end, *ticks);
    return read.ec == std::errc() && read.ptr == end && read.ptr != setting && *ticks >= 0;
}

}  // namespace

int main()
{
    const char* ticksSetting = std::getenv("STANDIN_TICKS");
    const char* journalSetting = std::getenv("STANDIN_JOURNAL");
    int ticks = 256;
    if (ticksSetting != nullptr && !ReadTicks(ticksSetting, &ticks)) {
        std::fprintf(stderr, "STANDIN_TICKS=%s: not a tick count, a whole number from 0 to %d\n", ticksSetting,
                     std::numeric_limits<int>::max());
        return 2;
    }

    Standin::Reset();
    int ticksLeft = ticks;
    Standin::SetIdleScript([&ticksLeft]() {
        if (ticksLeft > 0) {
            --ticksLeft;
            Standin::Tick();
        } else if (Standin::Window() != NULL) {
            Standin::PostToWindow(WM_CLOSE, 0, 0);
        } else {
            return false;
        }
        return true;
    });

    char commandLine[] = "";
    int exitCode = 0;
    const char* stopped = nullptr;
    try {
        exitCode = WinMain(Standin::Instance(), NULL, commandLine, SW_SHOWDEFAULT);
    } catch (const std::logic_error& stop) {
        // A wait that would last for ever, or a release the platform cannot make: the
        // journal up to that call is shown all the same, the call by its name.
        stopped = stop.what();
    }

    if (journalSetting != nullptr && journalSetting[0] == '1') {
        for (const Standin::Call& call : Standin::Journal()) {
            if (call.Result == Standin::NeverReturned) {
                std::printf("%s %s\n", call.Text().c_str(), call.ResultText().c_str());
            } else {
                std::printf("%s -> %s\n", call.Text().c_str(), call.ResultText().c_str());
            }
        }
    }
    if (stopped != nullptr) {
        std::fprintf(stderr, "%s\n", stopped);
        return 1;
    }
    std::printf("%zu calls, %d ticks, %d objects alive, %d extra releases, exit code %d\n", Standin::Journal().size(),
                ticks, Standin::LiveObjects(), Standin::ExtraReleases(), exitCode);
    return exitCode;
}
