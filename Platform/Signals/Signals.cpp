// Faults and quit requests from outside over POSIX signals, and the async-signal-safe file
// calls a fault filter may make.
#include "Platform/Signals.h"

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Kernel.h"

namespace {

// ---- Fault filter ----------------------------------------------------------------------------

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFaultSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];
struct sigaction previous_fault_actions[kFaultSignalCount];
bool fault_installed = false;
tSignalFaultFilter fault_filter = nullptr;

constexpr size_t kAltStackBytes = 64 * 1024;
alignas(16) char alt_stack[kAltStackBytes];

sSignalRegisters registers_of(const void* context) {
    sSignalRegisters r{};
    if (!context) return r;
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    const greg_t* g = uc->uc_mcontext.gregs;
    r.present = true;
    r.ax = uint64_t(g[REG_RAX]);
    r.bx = uint64_t(g[REG_RBX]);
    r.cx = uint64_t(g[REG_RCX]);
    r.dx = uint64_t(g[REG_RDX]);
    r.si = uint64_t(g[REG_RSI]);
    r.di = uint64_t(g[REG_RDI]);
    r.bp = uint64_t(g[REG_RBP]);
    r.sp = uint64_t(g[REG_RSP]);
    r.ip = uint64_t(g[REG_RIP]);
    r.flags = uint64_t(g[REG_EFL]);
    uint64_t segments = uint64_t(g[REG_CSGSFS]);  // cs, gs, fs, then ss on newer kernels
    r.cs = uint16_t(segments);
    r.gs = uint16_t(segments >> 16);
    r.fs = uint16_t(segments >> 32);
    r.ss = uint16_t(segments >> 48);
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    r.present = true;
    r.ax = uc->uc_mcontext.regs[0];
    r.bx = uc->uc_mcontext.regs[1];
    r.cx = uc->uc_mcontext.regs[2];
    r.dx = uc->uc_mcontext.regs[3];
    r.bp = uc->uc_mcontext.regs[29];
    r.sp = uc->uc_mcontext.sp;
    r.ip = uc->uc_mcontext.pc;
    r.flags = uc->uc_mcontext.pstate;
#endif
    return r;
}

eSignalFault kind_of(int signal_number, const siginfo_t* info, const sSignalRegisters& r) {
    int code = info ? info->si_code : 0;
    switch (signal_number) {
        case SIGSEGV: {
            // A fault just below the stack pointer is the stack running out.
            uintptr_t fault = info ? uintptr_t(info->si_addr) : 0;
            if (r.present && fault + 65536 >= r.sp && fault < r.sp + 65536)
                return kFaultStackOverflow;
            return kFaultAccessViolation;
        }
        case SIGBUS:
            return code == BUS_ADRALN ? kFaultMisaligned : kFaultInPage;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return kFaultIntDivideByZero;
                case FPE_INTOVF:
                    return kFaultIntOverflow;
                case FPE_FLTDIV:
                    return kFaultFltDivideByZero;
                case FPE_FLTOVF:
                    return kFaultFltOverflow;
                case FPE_FLTUND:
                    return kFaultFltUnderflow;
                case FPE_FLTRES:
                    return kFaultFltInexact;
                case FPE_FLTINV:
                    return kFaultFltInvalid;
                case FPE_FLTSUB:
                    return kFaultFltSubscript;
                default:
                    return kFaultOther;
            }
        case SIGILL:
            return code == ILL_PRVOPC || code == ILL_PRVREG ? kFaultPrivilegedInstruction
                                                            : kFaultIllegalInstruction;
        default:
            return kFaultOther;
    }
}

void on_fault(int signal_number, siginfo_t* info, void* context) {
    if (fault_filter && info && context) {
        sSignalFault fault;
        fault.registers = registers_of(context);
        fault.kind = kind_of(signal_number, info, fault.registers);
        fault_filter(fault);
    }
    // Let the signal do what it would have done without us. It is blocked until this
    // handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    raise(signal_number);
}

// ---- Quit requests ---------------------------------------------------------------------------
// The installing thread, and so every thread it starts afterwards, keeps the quit signals
// blocked: the kernel holds them for the watcher, which reads them from a signal descriptor. No
// handler runs for them there, so none can be put off or lost (a sanitizer's runtime defers
// handlers to its own moments). A thread started before the install still takes them in the
// handler, which hands them to the watcher through a pipe.

constexpr char kQuitByte = 'q';
constexpr char kEndByte = 'e';
// A hang-up (the terminal or the session closed) asks to quit as a terminate request does.
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kQuitSignalCount = sizeof kQuitSignals / sizeof kQuitSignals[0];

int pipe_fds[2] = {-1, -1};
int signal_fd = -1;
sigset_t quit_set;
sigset_t installer_mask;  // the installing thread's mask before the install
struct sigaction previous_quit_actions[kQuitSignalCount];
bool quit_taken[kQuitSignalCount] = {};  // false: left as it was (a hang-up told to be ignored)
cKernelThread* watcher = nullptr;
tSignalQuitRoutine quit_routine = nullptr;

void on_quit_signal(int) {
    int saved = errno;
    char byte = kQuitByte;
    if (pipe_fds[1] >= 0) (void)::write(pipe_fds[1], &byte, 1);
    errno = saved;
}

void watch() {
    pollfd polled[2] = {{pipe_fds[0], POLLIN, 0}, {signal_fd, POLLIN, 0}};
    for (;;) {
        if (::poll(polled, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (polled[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(signal_fd, &info, sizeof info) == ssize_t(sizeof info) && quit_routine)
                quit_routine();
        }
        if (polled[0].revents & (POLLIN | POLLHUP)) {
            char byte = 0;
            ssize_t got = ::read(pipe_fds[0], &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || byte == kEndByte) return;
            if (quit_routine) quit_routine();
        }
    }
}

void close_quit_fds() {
    for (int* fd : {&pipe_fds[0], &pipe_fds[1], &signal_fd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool write_all(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

}  // namespace

bool signals_fault_filter_install(tSignalFaultFilter filter) {
    fault_filter = filter;
    // The unwinder loads on its first use; do that now rather than inside a fault.
    void* warm[2];
    backtrace(warm, 2);

    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = sizeof alt_stack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (int i = 0; i < kFaultSignalCount; ++i) {
        if (sigaction(kFaultSignals[i], &action,
                      fault_installed ? nullptr : &previous_fault_actions[i]) != 0)
            ok = false;
    }
    fault_installed = true;
    return ok;
}

void signals_fault_filter_remove() {
    if (!fault_installed) return;
    for (int i = 0; i < kFaultSignalCount; ++i)
        sigaction(kFaultSignals[i], &previous_fault_actions[i], nullptr);
    fault_installed = false;
    fault_filter = nullptr;
}

bool signals_quit_install(tSignalQuitRoutine routine) {
    if (watcher) return true;
    quit_routine = routine;
    sigemptyset(&quit_set);
    for (int i = 0; i < kQuitSignalCount; ++i) {
        // A program started to outlive its terminal (nohup) keeps ignoring the hang-up.
        struct sigaction current {};
        sigaction(kQuitSignals[i], nullptr, &current);
        quit_taken[i] = !(kQuitSignals[i] == SIGHUP && current.sa_handler == SIG_IGN);
        if (quit_taken[i]) sigaddset(&quit_set, kQuitSignals[i]);
    }
    signal_fd = ::signalfd(-1, &quit_set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signal_fd < 0 || ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        close_quit_fds();
        return false;
    }
    pthread_sigmask(SIG_BLOCK, &quit_set, &installer_mask);
    watcher = new cKernelThread;
    if (!watcher->Start("Quit Signals", watch)) {
        delete watcher;
        watcher = nullptr;
        pthread_sigmask(SIG_SETMASK, &installer_mask, nullptr);
        close_quit_fds();
        return false;
    }
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kQuitSignalCount; ++i) {
        if (quit_taken[i]) sigaction(kQuitSignals[i], &action, &previous_quit_actions[i]);
    }
    return true;
}

namespace {

// leaving: the requests are dropped from now on instead of going to the previous handlers,
// and that before anything else changes, so none meets the default action on the way out.
void remove_quit(bool leaving) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < kQuitSignalCount; ++i) {
        if (leaving)
            sigaction(kQuitSignals[i], &ignore, nullptr);
        else if (watcher && quit_taken[i])
            sigaction(kQuitSignals[i], &previous_quit_actions[i], nullptr);
    }
    if (!watcher) return;
    char byte = kEndByte;
    (void)::write(pipe_fds[1], &byte, 1);
    watcher->Join();
    delete watcher;
    watcher = nullptr;
    // A request still held is one more asking to quit, which is under way: take it rather than
    // let the old disposition end the process when the mask comes back.
    const timespec now{};
    while (sigtimedwait(&quit_set, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &installer_mask, nullptr);
    close_quit_fds();
}

}  // namespace

void signals_quit_remove() {
    remove_quit(false);
}

void signals_quit_remove_leaving() {
    remove_quit(true);
}

bool signals_file_append(const char* path, const char* bytes, size_t length) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = write_all(fd, bytes, length);
    ::close(fd);
    return ok;
}

bool signals_file_empty(const char* path) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool signals_file_copy(const char* from, const char* to) {
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    if (ok) {
        char buffer[4096];
        ssize_t got;
        while (ok && (got = ::read(in, buffer, sizeof buffer)) > 0)
            ok = write_all(out, buffer, size_t(got));
        ::close(out);
    }
    ::close(in);
    return ok;
}

size_t signals_file_read(const char* path, char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    buffer[0] = 0;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t length = 0;
    while (length < capacity - 1) {
        ssize_t got = ::read(fd, buffer + length, capacity - 1 - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length += size_t(got);
    }
    ::close(fd);
    buffer[length] = 0;
    return length;
}

size_t signals_memory_map(char* buffer, size_t capacity) {
    return signals_file_read("/proc/self/maps", buffer, capacity);
}

int signals_backtrace(void** frames, int capacity) {
    return backtrace(frames, capacity);
}

void signals_backtrace_symbols_append(void* const* frames, int count, const char* path) {
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    if (count > 0) backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}
