// Started by the single-instance test as a second program: exits 0 when it found (and asked to
// raise) a window of the class named on its command line, 1 when not, 2 on bad use.
//
// "--leave <class> <pid file>": opens a window of the class, forks a copy of itself that keeps
// the process's sockets and sleeps (its process number written to the file), and ends at once,
// as a program does whose forked leftovers outlive it.
//
// "--claim <class> <file>": claims the class's name as a program does at its start; when it got
// it, holds it until the file exists (a minute at most) and exits 3; when another copy holds
// it, exits 0 at once.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Window.h"

namespace {

intptr_t Proc(sWin_window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return win_def_window_proc(window, message, wParam, lParam);
}

int Leave(const char* className, const char* pidFile) {
    if (!win_setup(WIN_BACKEND_OFFSCREEN)) return 2;
    sWin_class cls = {className, Proc, 0, 0, 0, nullptr, 0, nullptr};
    if (!win_register_class(&cls) ||
        !win_create_window(0, className, "left", WS_POPUP, 0, 0, 100, 100, nullptr))
        return 2;
    const pid_t copy = fork();
    if (copy < 0) return 2;
    if (copy == 0) {
        for (int i = 0; i < 600; ++i) sleep(1);  // bounded: a test that forgets it loses little
        _exit(0);
    }
    FILE* out = std::fopen(pidFile, "w");
    if (!out) return 2;
    std::fprintf(out, "%d\n", int(copy));
    std::fclose(out);
    std::_Exit(0);  // no tidy-up: the copy keeps the sockets as they are
}

}  // namespace

int Claim(const char* className, const char* releaseFile) {
    if (!win_instance_claim(className)) return 0;
    for (int i = 0; i < 6000 && access(releaseFile, F_OK) != 0; ++i) usleep(10000);
    return 3;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--claim") == 0) return Claim(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--leave") == 0) return Leave(argv[2], argv[3]);
    if (argc != 2) return 2;
    return win_activate_instance(argv[1]) ? 0 : 1;
}
