// Message boxes. The text always goes to stderr, so a run without a display still says why it
// stopped; the SDL backend also shows it.
//
// SDL shows a box on X11 from a forked copy of the process and waits for that copy. The copy
// must end with the process however the process ends (a quit request while the box waits ends
// it at once): it is told to die with its parent, takes quit requests itself, and lets go of the
// single-instance sockets, which would otherwise keep refusing later starts.
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "Platform/Window/WindowState.h"

namespace {

// The forking thread's own: a child is a copy of the thread that forked, so only the copy made
// for this thread's box takes the box's rules, never a process another thread starts meanwhile.
thread_local bool box_showing = false;
std::atomic<pid_t> box_parent{0};

// Runs in the child of every fork (async-signal-safe calls only); acts only while a box shows.
void box_copy_rules() {
    if (!box_showing) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != box_parent.load()) _exit(1);  // the parent went before the rule was set
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        // What the process was started to ignore (a hang-up under nohup) stays ignored.
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal_number, &plain, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    win_instance_close_inherited();
}

void show(cWinBackend* backend, const char* caption, const char* text, uint32_t flags) {
    static std::once_flag rules;
    std::call_once(rules, [] { pthread_atfork(nullptr, nullptr, box_copy_rules); });
    box_parent.store(getpid());
    box_showing = true;
    backend->MessageBox(caption, text, flags);
    box_showing = false;
}

}  // namespace

std::string win_box_lines(std::string_view text, size_t columns) {
    if (columns == 0) columns = 1;
    std::string out;
    while (!text.empty()) {
        const size_t lineEnd = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, lineEnd);
        while (line.size() > columns) {
            size_t cut = line.rfind(' ', columns);
            if (cut == std::string_view::npos || cut == 0) {
                // A path reads best broken behind one of its separators.
                cut = line.substr(0, columns).rfind('/');
                cut = cut == std::string_view::npos ? columns : cut + 1;
            }
            std::string_view piece = line.substr(0, cut);
            while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
            out.append(piece);
            out += '\n';
            line.remove_prefix(cut);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        }
        out.append(line);
        if (lineEnd < text.size()) out += '\n';
        text.remove_prefix(std::min(lineEnd + 1, text.size()));
    }
    return out;
}

int32_t win_message_box(sWin_window*, const char* text, const char* caption, uint32_t flags) {
    if (!text) text = "";
    if (!caption) caption = "";
    static std::mutex writing;  // keeps boxes from two threads from interleaving
    std::lock_guard hold(writing);
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    sWin_state& s = win_state();
    std::unique_lock look(s.lock);
    cWinBackend* backend = s.backend.get();
    look.unlock();
    if (backend) show(backend, caption, text, flags);
    return IDOK;
}
