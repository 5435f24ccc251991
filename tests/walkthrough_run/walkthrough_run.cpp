// Short scripted runs of Quorlen on the stand-in platform that print what the guided
// reading shows of a run, so docs/check_excerpts.py can hold its blocks against them.
//
//     walkthrough_run objects                    the objects alive once the window is open
//     walkthrough_run first-draw WIDTH HEIGHT [down]
//                                                the constant buffer of the run's first Draw,
//                                                as a Markdown table (client area WIDTH x HEIGHT;
//                                                "down": the Down arrow held from the start)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/command_line.h"
#include "skeleton/frame_contract.h"
#include "standin/test_control.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

namespace {

// WinMain with a user who does `firstIdle` when the loop first waits, then closes the window.
int RunSession(void (*firstIdle)())
{
    bool idleSeen = false;
    Standin::SetIdleScript([&idleSeen, firstIdle]() {
        if (!idleSeen) {
            idleSeen = true;
            if (firstIdle != nullptr) {
                firstIdle();
            }
        }
        if (Standin::Window() == NULL) {
            return false;
        }
        Standin::PostToWindow(WM_CLOSE, 0, 0);
        return true;
    });
    char commandLine[] = "";
    try {
        return WinMain(Standin::Instance(), NULL, commandLine, SW_SHOWDEFAULT);
    } catch (const std::logic_error& stop) {
        // A wait that would last for ever, or a release the platform cannot make.
        std::fprintf(stderr, "walkthrough_run: %s\n", stop.what());
        return -1;
    }
}

// The run must have ended as every good run does; anything else makes its figures worthless.
bool EndedCleanly(int exitCode)
{
    if (exitCode == 0 && Standin::LiveObjects() == 0 && Standin::ExtraReleases() == 0) {
        return true;
    }
    std::fprintf(stderr,
                 "walkthrough_run: the session did not end cleanly: "
                 "exit code %d, %d objects alive, %d extra releases\n",
                 exitCode, Standin::LiveObjects(), Standin::ExtraReleases());
    return false;
}

int PrintObjects()
{
    static std::vector<std::string> alive;
    Standin::Reset();
    int exitCode = RunSession([]() { alive = Standin::LiveObjectNames(); });
    if (!EndedCleanly(exitCode)) {
        return 1;
    }
    for (const std::string& name : alive) {
        std::printf("%s\n", name.c_str());
    }
    std::printf("%zu objects alive once the window is open, %d after the run\n", alive.size(), Standin::LiveObjects());
    return 0;
}

int PrintFirstDraw(LONG width, LONG height, bool downHeld)
{
    Standin::Reset();
    Standin::SetClientSize(width, height);
    Standin::SetKeyDown(VK_DOWN, downHeld);
    int exitCode = RunSession(nullptr);
    if (!EndedCleanly(exitCode)) {
        return 1;
    }
    std::vector<const Standin::Call*> draws = Standin::CallsNamed("ID3D11DeviceContext::Draw");
    if (draws.empty() || draws[0]->Data.size() != 64) {
        std::fprintf(stderr, "walkthrough_run: the run made no Draw with a 64-byte constant buffer\n");
        return 1;
    }
    const std::vector<unsigned char>& bytes = draws[0]->Data;
    std::printf("| Bytes | Floats | Bit patterns |\n|---|---|---|\n");
    for (int row = 0; row < 4; ++row) {
        std::string floats, bits;
        for (int column = 0; column < 4; ++column) {
            uint32_t pattern;
            float value;
            std::memcpy(&pattern, &bytes[16 * row + 4 * column], 4);
            std::memcpy(&value, &pattern, 4);
            char text[32];
            std::snprintf(text, sizeof text, "%s%.9g", column ? ", " : "", (double)value);
            floats += text;
            std::snprintf(text, sizeof text, "%s%08X", column ? ", " : "", (unsigned)pattern);
            bits += text;
        }
        std::printf("| %d to %d | %s | %s |\n", 16 * row, 16 * row + 15, floats.c_str(), bits.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool objects = false;
    long width = 0, height = 0;
    std::string keys;
    const char* const Description =
        "Short scripted runs of Quorlen on the stand-in platform that print what the guided reading "
        "shows of a run.";
    // The table of options, one a line; each stores its value when given (tests/command_line.h).
    CommandLine options("walkthrough_run", Description);
    bool firstDraw = false;
    options.Subcommand("objects", &objects, "the objects alive once the window is open");
    options.Subcommand("first-draw", &firstDraw, "the constant buffer of the run's first Draw, as a Markdown table");
    // Direct3D 11's largest texture is 16384 pixels on a side.
    options.Number("WIDTH", &width, 1L, 16384L, "the client area's width").Required();
    options.Number("HEIGHT", &height, 1L, 16384L, "and height").Required();
    options.Choice("down", &keys, {"down"}, "\"down\": the Down arrow held from the start");
    int status = options.Read(argc, argv);
    if (status >= 0)
        return status;
    if (objects)
        return PrintObjects();
    return PrintFirstDraw((LONG)width, (LONG)height, keys == "down");
}
