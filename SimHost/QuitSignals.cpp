// Quit on SIGINT and SIGTERM through a pipe and a watcher thread.
#include "SimHost/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Kernel.h"
#include "Platform/Window.h"

namespace {

constexpr char kQuitByte = 'q';
constexpr char kEndByte = 'e';
constexpr int kSignals[] = {SIGINT, SIGTERM};

int pipe_fds[2] = {-1, -1};
struct sigaction previous[2];
cKernelThread* watcher = nullptr;

void on_signal(int) {
    int saved = errno;
    char byte = kQuitByte;
    if (pipe_fds[1] >= 0) (void)::write(pipe_fds[1], &byte, 1);
    errno = saved;
}

void watch() {
    for (;;) {
        char byte = 0;
        ssize_t got = ::read(pipe_fds[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == kEndByte) return;
        win_post_quit(0);
    }
}

void close_pipe() {
    for (int& fd : pipe_fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace

bool quit_signals_install() {
    if (watcher) return true;
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    watcher = new cKernelThread;
    if (!watcher->Start("Quit Signals", watch)) {
        delete watcher;
        watcher = nullptr;
        close_pipe();
        return false;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &previous[i]);
    return true;
}

void quit_signals_remove() {
    if (!watcher) return;
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &previous[i], nullptr);
    char byte = kEndByte;
    (void)::write(pipe_fds[1], &byte, 1);
    watcher->Join();
    delete watcher;
    watcher = nullptr;
    close_pipe();
}
