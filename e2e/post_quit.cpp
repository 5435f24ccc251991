// A tool of the end-to-end runs: posts WM_QUIT with the given code to the thread of the
// running cube program, as any other process can. The window is found by its class name.
//   post_quit.exe CODE
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: post_quit.exe CODE\n");
        return 2;
    }
    WPARAM code = (WPARAM)std::strtoul(argv[1], NULL, 10);
    HWND window = FindWindowA("Tamberlo_D3D11", NULL);
    if (window == NULL) {
        std::fprintf(stderr, "post_quit: no window of the class Tamberlo_D3D11\n");
        return 1;
    }
    DWORD thread = GetWindowThreadProcessId(window, NULL);
    if (!PostThreadMessageA(thread, WM_QUIT, code, 0)) {
        std::fprintf(stderr, "post_quit: PostThreadMessageA to thread %lu failed, error %lu\n", (unsigned long)thread,
                     (unsigned long)GetLastError());
        return 1;
    }
    std::printf("posted WM_QUIT %lu to thread %lu\n", (unsigned long)code, (unsigned long)thread);
    return 0;
}
