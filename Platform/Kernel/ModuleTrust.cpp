#include "Platform/Kernel/ModuleTrust.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "Platform/Kernel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Set in the trial process's environment only: the program started again to try modules.
constexpr char kTrialVariable[] = "VANTOREL_MODULE_TRIAL";
constexpr size_t kMaxPathBytes = 4096;
// A module's own start-up code runs in its trial; one that takes this long would hang the game.
constexpr int kTrialMs = 15000;
constexpr char kCameBack = '1';

// ---- The trial process ----------------------------------------------------------------------

class cTrial {
  public:
    ~cTrial() { End(); }

    // "" when loading the file came back (whether or not it loaded: the loader's own refusal
    // is said by the real load); else why the trial process ended instead.
    std::string Try(const fs::path& file) {
        if (mPid <= 0 && !Start()) return "";  // no trial to be had: the check stays as it was
        std::string message = file.string();
        message += '\0';
        if (::send(mSocket, message.data(), message.size(), MSG_NOSIGNAL) !=
            ssize_t(message.size()))
            return Ended();
        // Quit signals may cut the wait short: it goes on until the answer or the time is up.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTrialMs);
        int ready = 0;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd wait{mSocket, POLLIN, 0};
            ready = left.count() > 0 ? ::poll(&wait, 1, int(left.count())) : 0;
            if (ready >= 0 || errno != EINTR) break;
        }
        if (ready == 0) {
            ::kill(mPid, SIGKILL);
            Ended();
            return "loading it on trial did not end within " + std::to_string(kTrialMs / 1000) +
                   " s";
        }
        char answer = 0;
        const ssize_t got = ready == 1 ? ::recv(mSocket, &answer, 1, 0) : -1;
        if (got == 1 && answer == kCameBack) return "";
        if (got == 0) return Ended();
        // The trial broke down on its own: no verdict, the module is taken as it is.
        ::kill(mPid, SIGKILL);
        Ended();
        return "";
    }

    void End() {
        if (mPid <= 0) return;
        ::shutdown(mSocket, SHUT_RDWR);  // it reads the end and leaves
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(mPid, &status, WNOHANG) == 0; ++i) kernel_sleep_ms(10);
        if (::waitpid(mPid, &status, WNOHANG) == 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, &status, 0);
        }
        Close();
    }

  private:
    bool Start() {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
        // What a failing module's code prints belongs to no one's log.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> variables;
        for (char** at = environ; at && *at; ++at) variables.emplace_back(*at);
        variables.push_back(std::string(kTrialVariable) + "=1");
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        char program[] = "/proc/self/exe";
        char* argv[] = {program, nullptr};
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        if (failed != 0) {
            ::close(pair[0]);
            return false;
        }
        mPid = pid;
        mSocket = pair[0];
        return true;
    }

    // The trial process went: why, in words.
    std::string Ended() {
        int status = 0;
        const pid_t pid = mPid;
        Close();
        if (::waitpid(pid, &status, 0) != pid) return "loading it on trial ended the trial";
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            const char* what = signal == SIGSEGV   ? "a segmentation fault"
                               : signal == SIGBUS  ? "a bus error"
                               : signal == SIGILL  ? "an illegal instruction"
                               : signal == SIGFPE  ? "an arithmetic fault"
                               : signal == SIGABRT ? "an abort"
                                                   : nullptr;
            return "loading it on trial ended in " +
                   (what ? std::string(what) : "signal " + std::to_string(signal)) +
                   " (spoiled, or not built for this system?)";
        }
        return "loading it on trial ended the program (exit status " +
               std::to_string(WEXITSTATUS(status)) + ")";
    }

    void Close() {
        if (mSocket >= 0) ::close(mSocket);
        mSocket = -1;
        mPid = -1;
    }

    pid_t mPid = -1;
    int mSocket = -1;
};

// ---- The sums --------------------------------------------------------------------------------

struct sTrust {
    std::mutex lock;
    fs::path sumsFile;  // empty: nothing is checked
    bool sumsRead = false;
    tKernelModuleSums sums;
    cTrial trial;
};

sTrust& Trust() {
    static auto* trust = new sTrust;  // never destroyed: a load may come late in the exit
    return *trust;
}

bool HexDigit(char c, unsigned* value) {
    if (c >= '0' && c <= '9')
        *value = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f')
        *value = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        *value = unsigned(c - 'A' + 10);
    else
        return false;
    return true;
}

// Under the lock.
void ReadSums(sTrust& t) {
    if (t.sumsRead) return;
    t.sumsRead = true;
    t.sums.clear();
    // Not blocking, and only a plain file: a named pipe in its place must not hold the start.
    const int fd = ::open(t.sumsFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        text.resize(size_t(std::min<uint64_t>(uint64_t(info.st_size), kKernelMaxSumsBytes)));
        const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
        text.resize(got > 0 ? size_t(got) : 0);
    }
    ::close(fd);
    t.sums = kernel_module_sums_parse(text);
}

// The path of a file as the sums name it: from the sums file's folder, '/' between folders;
// empty for a file outside that folder.
std::string SumsName(const fs::path& sumsFile, const fs::path& file) {
    std::error_code error;
    const fs::path folder = fs::absolute(sumsFile, error).lexically_normal().parent_path();
    const fs::path relative =
        fs::absolute(file, error).lexically_normal().lexically_relative(folder);
    const std::string name = relative.generic_string();
    if (name.empty() || name.rfind("..", 0) == 0) return "";
    return name;
}

}  // namespace

tKernelModuleSums kernel_module_sums_parse(std::string_view text) {
    tKernelModuleSums sums;
    size_t at = 0, lines = 0;
    while (at < text.size() && lines < kKernelMaxSums) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lines;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // "<16 hex> <id> <path>"
        const size_t first = line.find(' ');
        if (first != 16) continue;
        const size_t second = line.find(' ', first + 1);
        if (second == std::string_view::npos || second == first + 1 || second + 1 >= line.size() ||
            line.size() - second - 1 > kMaxPathBytes)
            continue;
        sKernelModuleSum sum;
        bool digits = true;
        for (size_t i = 0; i < 16 && digits; ++i) {
            unsigned value = 0;
            digits = HexDigit(line[i], &value);
            sum.digest = sum.digest << 4 | value;
        }
        const std::string_view id = line.substr(first + 1, second - first - 1);
        for (size_t i = 0; i < id.size() && digits && id != "-"; ++i) {
            unsigned value = 0;
            digits = HexDigit(id[i], &value);
        }
        if (!digits) continue;
        if (id != "-") sum.buildId = std::string(id);
        sums[std::string(line.substr(second + 1))] = sum;
    }
    return sums;
}

std::string kernel_module_sums_line(const std::string& path, const sKernelModuleSum& sum) {
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(sum.digest));
    return std::string(digest) + " " + (sum.buildId.empty() ? "-" : sum.buildId) + " " + path;
}

void kernel_module_trust_sums(const fs::path& sums) {
    sTrust& t = Trust();
    std::lock_guard hold(t.lock);
    t.sumsFile = sums;
    t.sumsRead = false;
    t.sums.clear();
}

void kernel_module_trials_end() {
    sTrust& t = Trust();
    std::lock_guard hold(t.lock);
    t.trial.End();
}

std::string kernel_module_trust_problem(const std::vector<fs::path>& files) {
    sTrust& t = Trust();
    std::lock_guard hold(t.lock);
    if (t.sumsFile.empty()) return "";
    ReadSums(t);
    std::vector<fs::path> untried;
    for (const fs::path& each : files) {
        sKernelModuleSum sum;
        if (!kernel_module_sum(each, &sum)) continue;  // no module: the loader says so
        const auto known = t.sums.find(SumsName(t.sumsFile, each));
        if (known != t.sums.end() && known->second.digest == sum.digest) continue;
        // The build made it, yet what is mapped of it is not what the build wrote: the copy
        // is spoiled, wherever its code would first run.
        if (known != t.sums.end() && !sum.buildId.empty() && known->second.buildId == sum.buildId)
            return each.string() +
                   ": spoiled (what is loaded of it differs from the module this tree was built "
                   "with: an interrupted copy?)";
        untried.push_back(each);
    }
    // Modules of another build (a modder's) load as they are, once a trial process lived.
    for (const fs::path& each : untried) {
        if (std::string why = t.trial.Try(each); !why.empty()) return each.string() + ": " + why;
    }
    return "";
}

void kernel_module_trial_serve() {
    const char* asked = std::getenv(kTrialVariable);
    if (!asked || std::strcmp(asked, "1") != 0) return;
    // Modules that carry this layer too run this at their load: only the program serves.
    ::unsetenv(kTrialVariable);
    // A fault ends this process plainly, with no handler's report: the asker reads the signal.
    for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS})
        ::signal(fault, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never left running once the asker is gone
    std::string path;
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got <= 0) _exit(0);
        if (c != '\0') {
            if (path.size() < kMaxPathBytes) path += c;
            continue;
        }
        // Kept loaded: the next module may need it, as in the program.
        (void)dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        path.clear();
        if (::write(STDOUT_FILENO, &kCameBack, 1) != 1) _exit(0);
    }
}

namespace {
// Before the program's own start-up: the trial process is the program started again.
__attribute__((constructor(101))) void ServeTrialsWhenAsked() {
    kernel_module_trial_serve();
}
}  // namespace
