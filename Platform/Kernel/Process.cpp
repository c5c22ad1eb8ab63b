#include "Platform/Kernel.h"
#include "Platform/NoCase.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadLink(const fs::path& link) {
    std::error_code ec;
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return {};
    std::string text = target.string();
    // A program replaced on disk since it started still counts under its name.
    const std::string deleted = " (deleted)";
    if (text.size() > deleted.size() && text.ends_with(deleted))
        text.resize(text.size() - deleted.size());
    return text;
}

// The state letter of /proc/<pid>/stat; the name before it is in parentheses and may hold
// blanks or ')' itself, so look after the last ')'.
char ProcessState(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return 0;
    return line[close + 2];
}

bool Ended(int pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    char state = ProcessState(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

std::string_view WithoutExe(std::string_view name) {
    if (name.size() > 4 && nocase_equal(name.substr(name.size() - 4), ".exe"))
        name.remove_suffix(4);
    return name;
}

// The program's file: as named when the name holds a '/', else the first executable of that
// name along PATH; empty when there is none. Found before a fork, where the child may not
// allocate.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        const std::string file =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
        if (access(file.c_str(), X_OK) == 0) return file;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// A start with a rule between fork and exec that the spawn call has no attribute for: the
// signal when the parent goes. Only async-signal-safe calls in the child; an exec that fails
// sends its errno back through a pipe that the exec would have closed.
int StartWithParentDeathSignal(const std::string& program, std::vector<char*>& argv,
                               const sKernelStartOptions& options, int inputFd, int outputFd,
                               int errorFd, std::string* error) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (error) *error = argv[0] + std::string(": ") + std::strerror(errno);
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, options.parentDeathSignal);
        // The parent may have gone before the rule was in place: then nobody would send it.
        if (getppid() != parent) _exit(127);
        if (options.newProcessGroup) setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // A descriptor that already has its number keeps it over the exec.
        for (auto [fd, target] : {std::pair{inputFd, 0}, {outputFd, 1}, {errorFd, 2}}) {
            if (fd == target)
                fcntl(fd, F_SETFD, 0);
            else if (fd >= 0)
                dup2(fd, target);
        }
        execve(program.c_str(), argv.data(), environ);
        const int failed = errno;
        (void)!write(report[1], &failed, sizeof failed);
        _exit(127);
    }
    const int forkError = errno;
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        if (error) *error = argv[0] + std::string(": ") + std::strerror(forkError);
        return -1;
    }
    // Also from this side, so a signal to the group right after the start already finds it.
    if (options.newProcessGroup) setpgid(pid, pid);
    int failed = 0;
    ssize_t got;
    do {
        got = read(report[0], &failed, sizeof failed);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof failed)) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (error) *error = argv[0] + std::string(": ") + std::strerror(failed);
        return -1;
    }
    return pid;
}

}  // namespace

int kernel_process_start(const std::vector<std::string>& args, const sKernelStartOptions& options,
                         std::string* error) {
    if (args.empty() || args[0].empty()) {
        if (error) *error = "no program named";
        return -1;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int inputFd = -1;
    int errorFd = -1;
    int outputFd = -1;
    if (!options.inheritStdio) {
        if (!options.errorFile.empty())
            errorFd =
                open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (!options.outputFile.empty())
            outputFd =
                open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    auto closeFds = [&] {
        for (int fd : {inputFd, outputFd, errorFd})
            if (fd >= 0) close(fd);
    };

    if (options.parentDeathSignal != 0) {
        // The forked child may only place descriptors: /dev/null is opened for it here.
        if (!options.inheritStdio) {
            inputFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (errorFd < 0) errorFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (outputFd < 0) outputFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        }
        const std::string program = FindProgram(args[0]);
        if (program.empty()) {
            closeFds();
            if (error) *error = args[0] + ": " + std::strerror(ENOENT);
            return -1;
        }
        const int pid =
            StartWithParentDeathSignal(program, argv, options, inputFd, outputFd, errorFd, error);
        closeFds();
        return pid;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (!options.inheritStdio) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (outputFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (errorFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // The child starts with no signal blocked, whatever this thread holds back (the quit
    // signals, once they are taken by a watcher of their own).
    short flags = POSIX_SPAWN_SETSIGMASK;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    if (options.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = -1;
    // glibc reports a program that cannot be run here, not as a child that exits 127.
    int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeFds();
    if (result != 0) {
        if (error) *error = args[0] + ": " + std::strerror(result);
        return -1;
    }
    return pid;
}

bool kernel_process_wait(int pid, uint32_t timeoutMs, int* exitCode) {
    if (pid <= 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            int code = -1;
            if (WIFEXITED(status))
                code = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                code = 128 + WTERMSIG(status);
            if (exitCode) *exitCode = code;
            return true;
        }
        if (got < 0 && errno == ECHILD && Ended(pid)) {  // not ours: its parent reaps it
            if (exitCode) *exitCode = -1;
            return true;
        }
        if (timeoutMs != kKernelInfinite && std::chrono::steady_clock::now() >= deadline)
            return false;
        kernel_sleep_ms(2);
    }
}

std::vector<sKernelProcess> kernel_process_list(std::string_view name) {
    std::vector<sKernelProcess> found;
    std::string_view wanted = WithoutExe(name);
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.empty() ||
            !std::all_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        int pid = std::stoi(entry);
        char state = ProcessState(pid);
        if (state == 0 || state == 'Z' || state == 'X') continue;
        sKernelProcess process{pid, {}, ReadLink(it->path() / "exe")};
        struct stat info;
        if (stat(it->path().c_str(), &info) == 0) process.userId = int64_t(info.st_uid);
        if (!process.exe.empty()) {
            process.name = process.exe.filename().string();
        } else {
            // Another user's process: the kernel still tells its (15-character) name.
            std::ifstream comm(it->path() / "comm");
            std::getline(comm, process.name);
        }
        if (wanted.empty() || process.name == wanted) found.push_back(std::move(process));
    }
    return found;
}

bool kernel_process_end(int pid) {
    return pid > 0 && kill(pid, SIGKILL) == 0;
}

int kernel_process_end_by_name(std::string_view name) {
    if (WithoutExe(name).empty()) return 0;  // an empty name would mean every process
    int ended = 0;
    const int self = getpid();
    for (const sKernelProcess& process : kernel_process_list(name)) {
        if (process.pid != self && kernel_process_end(process.pid)) ++ended;
    }
    return ended;
}

uint32_t kernel_user_id() {
    return uint32_t(getuid());
}

int kernel_process_id() {
    return int(getpid());
}

fs::path kernel_program_path() {
    return ReadLink("/proc/self/exe");
}

fs::path kernel_program_folder() {
    return kernel_program_path().parent_path();
}
