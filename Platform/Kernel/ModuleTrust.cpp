#include "Platform/Kernel/ModuleTrust.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/auxv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
// The trial process's own start is bounded the same way.
constexpr int kTrialMs = 15000;
constexpr char kReady = 'R';
constexpr char kCameBack = '1';

// The program file this process runs: the file mapped where its program headers lie. Started
// through the dynamic loader, /proc/self/exe is the loader, and under a tool that runs it (a
// memory checker) the tool; this is the program either way. Empty when it cannot be told, or
// when the file is gone.
fs::path ProgramFile() {
    const unsigned long headers = getauxval(AT_PHDR);
    FILE* maps = headers ? std::fopen("/proc/self/maps", "re") : nullptr;
    if (!maps) return {};
    fs::path found;
    char line[kMaxPathBytes + 256];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long low = 0, high = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &low, &high, &pathAt) < 2) continue;
        if (headers < low || headers >= high || line[pathAt] != '/') continue;
        std::string path(line + pathAt);
        while (!path.empty() && path.back() == '\n') path.pop_back();
        if (path.ends_with(" (deleted)")) break;
        found = path;
        break;
    }
    std::fclose(maps);
    return found;
}

fs::path ProcessImage() {
    char buffer[kMaxPathBytes];
    const ssize_t got = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return got > 0 ? fs::path(std::string(buffer, size_t(got))) : fs::path();
}

// Why a process ended, in words.
std::string EndOf(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* what = signal == SIGSEGV   ? "a segmentation fault"
                           : signal == SIGBUS  ? "a bus error"
                           : signal == SIGILL  ? "an illegal instruction"
                           : signal == SIGFPE  ? "an arithmetic fault"
                           : signal == SIGABRT ? "an abort"
                                               : nullptr;
        return what ? std::string(what) : "signal " + std::to_string(signal);
    }
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

// ---- The trial process ----------------------------------------------------------------------

// The answer of a trial.
struct sTrialVerdict {
    enum eKind { kCameBackFine, kEnded, kNoTrial, kCancelled } kind = kCameBackFine;
    std::string why;  // kEnded: how the trial ended; kNoTrial: why none could be had
};

class cTrial {
  public:
    cTrial() {
        if (::pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) mWake[0] = mWake[1] = -1;
    }
    ~cTrial() { End(); }

    sTrialVerdict Try(const fs::path& file) {
        if (mCancelled.load()) return {sTrialVerdict::kCancelled, ""};
        if (mPid <= 0) {
            if (!mNoTrial.empty()) return {sTrialVerdict::kNoTrial, mNoTrial};
            if (sTrialVerdict start = Start(); start.kind != sTrialVerdict::kCameBackFine)
                return start;
        }
        std::string message = file.string();
        message += '\0';
        if (::send(mSocket, message.data(), message.size(), MSG_NOSIGNAL) !=
            ssize_t(message.size()))
            return Ended();
        char answer = 0;
        const int got = Answer(&answer);
        if (got == kAnswerCancelled) return CancelledNow();
        if (got == kAnswerLate) {
            Kill();
            return {sTrialVerdict::kEnded, "loading it on trial did not end within " +
                                               std::to_string(kTrialMs / 1000) + " s"};
        }
        if (got == 1 && answer == kCameBack) return {};
        // An end and a reset are one and the same: the trial process went while loading it.
        return Ended();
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

    // Any thread: wakes a wait under way; later trials are refused until Reset.
    void Cancel() {
        mCancelled.store(true);
        if (mWake[1] >= 0) (void)!::write(mWake[1], "q", 1);
    }
    bool Cancelled() const { return mCancelled.load(); }
    // Under the caller's lock, with no trial under way.
    void Reset() {
        End();
        mCancelled.store(false);
        mNoTrial.clear();
        char drain[16];
        while (mWake[0] >= 0 && ::read(mWake[0], drain, sizeof drain) > 0) {
        }
    }

  private:
    static constexpr int kAnswerLate = -2;
    static constexpr int kAnswerCancelled = -3;

    // One byte from the trial process: 1 with it, 0 at its end, -1 on a reset, or one of the
    // two above. Quit signals may cut the wait short: it goes on until the answer or the time.
    int Answer(char* answer) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTrialMs);
        for (;;) {
            if (mCancelled.load()) return kAnswerCancelled;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return kAnswerLate;
            pollfd wait[2] = {{mSocket, POLLIN, 0}, {mWake[0], POLLIN, 0}};
            const int ready = ::poll(wait, mWake[0] >= 0 ? 2 : 1, int(left.count()));
            if (ready < 0 && errno != EINTR) return -1;
            if (ready <= 0 || !(wait[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            return int(::recv(mSocket, answer, 1, 0));
        }
    }

    sTrialVerdict Start() {
        const fs::path program = ProgramFile();
        if (program.empty()) return NoTrial("the program's own file cannot be found");
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return NoTrial(std::string("no socket: ") + std::strerror(errno));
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
        // Started the way this process was: through the dynamic loader when that is what runs.
        // A tool that runs the program shows it as the image, and the program then runs bare.
        const fs::path image = ProcessImage();
        std::vector<std::string> words;
        if (!image.empty() && image != program) words.push_back(image.string());
        words.push_back(program.string());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        if (failed != 0) {
            ::close(pair[0]);
            return NoTrial(program.string() + " cannot be started again: " + std::strerror(failed));
        }
        mPid = pid;
        mSocket = pair[0];
        // It says it is ready before it is asked anything: a process that ends before that is
        // no trial at all (another program, or one that cannot start), not a module's fault.
        char answer = 0;
        const int got = Answer(&answer);
        if (got == kAnswerCancelled) return CancelledNow();
        if (got == 1 && answer == kReady) return {};
        int status = 0;
        Kill(&status);
        return NoTrial(got == kAnswerLate
                           ? program.string() + " started again did not say it was ready within " +
                                 std::to_string(kTrialMs / 1000) + " s"
                           : program.string() + " started again ended before it was ready (" +
                                 EndOf(status) + ")");
    }

    sTrialVerdict NoTrial(const std::string& why) {
        mNoTrial = why;
        return {sTrialVerdict::kNoTrial, why};
    }

    sTrialVerdict CancelledNow() {
        Kill();
        return {sTrialVerdict::kCancelled, ""};
    }

    // The trial process went: why, in words.
    sTrialVerdict Ended() {
        int status = 0;
        if (!Kill(&status)) return {sTrialVerdict::kEnded, "loading it on trial ended the trial"};
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
            return {sTrialVerdict::kEnded, "loading it on trial ended in " + EndOf(status) +
                                               " (spoiled, or not built for this system?)"};
        return {sTrialVerdict::kEnded,
                "loading it on trial ended the program (" + EndOf(status) + ")"};
    }

    // Ends the trial process whatever it is doing, and reaps it. A process that had already
    // ended keeps the status it ended with.
    bool Kill(int* status = nullptr) {
        const pid_t pid = mPid;
        Close();
        if (pid <= 0) return false;
        ::kill(pid, SIGKILL);
        int ended = 0;
        const bool reaped = ::waitpid(pid, &ended, 0) == pid;
        if (status) *status = ended;
        return reaped;
    }

    void Close() {
        if (mSocket >= 0) ::close(mSocket);
        mSocket = -1;
        mPid = -1;
    }

    pid_t mPid = -1;
    int mSocket = -1;
    int mWake[2] = {-1, -1};  // written by Cancel, from any thread
    std::atomic<bool> mCancelled{false};
    std::string mNoTrial;  // why no trial can be had; said once, then every trial is refused
};

// ---- The sums --------------------------------------------------------------------------------

constexpr char kCheckWord[] = "check ";

struct sTrust {
    std::mutex lock;
    fs::path sumsFile;  // empty: nothing is checked
    tKernelModuleSums sums;
    cTrial trial;
    bool noTrialSaid = false;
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

// Sixteen hexadecimal digits, nothing else.
bool Hex16(std::string_view word, uint64_t* value) {
    if (word.size() != 16) return false;
    uint64_t v = 0;
    for (char c : word) {
        unsigned digit = 0;
        if (!HexDigit(c, &digit)) return false;
        v = v << 4 | digit;
    }
    *value = v;
    return true;
}

std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Under the lock. Why the sums cannot be used, in words; empty when they can.
std::string ReadSums(sTrust& t) {
    t.sums.clear();
    // Not blocking, and only a plain file: a named pipe in its place must not hold the start.
    const int fd = ::open(t.sumsFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? "missing" : std::string("cannot be read: ") + std::strerror(errno);
    struct stat info {};
    std::string text, why;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a plain file";
    } else if (uint64_t(info.st_size) > kKernelMaxSumsBytes) {
        why = "far too large (" + std::to_string(info.st_size) + " bytes)";
    } else {
        text.resize(size_t(info.st_size));
        const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
        if (got != ssize_t(text.size())) why = "cannot be read whole";
    }
    ::close(fd);
    if (why.empty()) kernel_module_sums_parse(text, &t.sums, &why);
    return why;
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

constexpr char kChanged[] = "changed since the build, or spoiled";

}  // namespace

bool kernel_module_sums_parse(std::string_view text, tKernelModuleSums* sums, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        if (sums) sums->clear();
        return false;
    };
    if (sums) sums->clear();
    if (text.empty()) return refuse("empty");
    // The check is the last line: it sums every byte before it.
    std::string_view body = text;
    if (body.back() == '\n') body.remove_suffix(1);
    const size_t lineAt = body.rfind('\n') == std::string_view::npos ? 0 : body.rfind('\n') + 1;
    std::string_view last = body.substr(lineAt);
    if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
    uint64_t check = 0;
    if (last.rfind(kCheckWord, 0) != 0 || !Hex16(last.substr(sizeof kCheckWord - 1), &check))
        return refuse("spoiled (its own check, the last line, is not there)");
    text = text.substr(0, lineAt);
    if (kernel_sum_bytes(text) != check)
        return refuse("spoiled (its own check does not match what it holds)");

    size_t at = 0, lines = 0;
    while (at < text.size() && lines < kKernelMaxSums) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lines;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // "<16 hex> <16 hex or -> <id> <path>"
        std::string_view words[3];
        bool formed = true;
        for (std::string_view& word : words) {
            const size_t space = line.find(' ');
            formed = formed && space != std::string_view::npos && space > 0;
            if (!formed) break;
            word = line.substr(0, space);
            line.remove_prefix(space + 1);
        }
        if (!formed || line.empty() || line.size() > kMaxPathBytes) continue;
        sKernelModuleSum sum;
        if (!Hex16(words[0], &sum.digest)) continue;
        if (words[1] != "-") {
            if (!Hex16(words[1], &sum.body)) continue;
            sum.hasBody = true;
        }
        bool digits = true;
        for (size_t i = 0; i < words[2].size() && digits && words[2] != "-"; ++i) {
            unsigned value = 0;
            digits = HexDigit(words[2][i], &value);
        }
        if (!digits) continue;
        if (words[2] != "-") sum.buildId = std::string(words[2]);
        if (sums) (*sums)[std::string(line)] = sum;
    }
    return true;
}

std::string kernel_module_sums_line(const std::string& path, const sKernelModuleSum& sum) {
    return Hex(sum.digest) + " " + (sum.hasBody ? Hex(sum.body) : "-") + " " +
           (sum.buildId.empty() ? "-" : sum.buildId) + " " + path;
}

std::string kernel_module_sums_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text + kCheckWord + Hex(kernel_sum_bytes(text)) + "\n";
}

std::string kernel_module_trust_sums(const fs::path& sums) {
    sTrust& t = Trust();
    std::lock_guard hold(t.lock);
    t.trial.Reset();
    t.noTrialSaid = false;
    t.sumsFile = sums;
    t.sums.clear();
    if (sums.empty()) return "";
    const std::string why = ReadSums(t);
    if (why.empty()) return "";
    return why + ": every module is tried in a trial run before it is loaded, as without it";
}

void kernel_module_trials_end() {
    sTrust& t = Trust();
    std::lock_guard hold(t.lock);
    t.trial.End();
}

void kernel_module_trials_cancel() {
    Trust().trial.Cancel();  // no lock: the load that holds it is the one to wake
}

bool kernel_module_trials_cancelled() {
    return Trust().trial.Cancelled();
}

std::string kernel_module_trust_problem(const std::vector<fs::path>& files,
                                        std::vector<sKernelModuleNote>* notes) {
    sTrust& t = Trust();
    std::lock_guard hold(t.lock);
    if (t.sumsFile.empty()) return "";
    struct sUntried {
        fs::path file;
        bool changed;  // the build made it; its linking headers differ from its sum
    };
    std::vector<sUntried> untried;
    for (const fs::path& each : files) {
        sKernelModuleSum sum;
        if (!kernel_module_sum(each, &sum)) continue;  // no module: the loader says so
        const auto known = t.sums.find(SumsName(t.sumsFile, each));
        if (known != t.sums.end() && known->second.digest == sum.digest) continue;
        const bool ours =
            known != t.sums.end() && !sum.buildId.empty() && known->second.buildId == sum.buildId;
        if (!ours) {
            untried.push_back({each, false});
            continue;
        }
        // The build made it, yet what it runs is not what the build wrote: zeros or noise of an
        // interrupted copy, or an edit, may lie anywhere, where no trial would reach.
        if (!sum.hasBody || !known->second.hasBody || sum.body != known->second.body)
            return each.string() + ": " + kChanged +
                   ": its code or data differ from the module this tree was built with, so it is "
                   "not loaded";
        untried.push_back({each, true});
    }
    // Modules of another build (a modder's), and ours with their linking headers rewritten (a
    // packager's run path), load as they are once a trial process lived.
    for (const sUntried& each : untried) {
        const sTrialVerdict verdict = t.trial.Try(each.file);
        const std::string changed = each.changed ? std::string(kChanged) + ": " : "";
        switch (verdict.kind) {
            case sTrialVerdict::kCameBackFine:
                if (each.changed && notes)
                    notes->push_back(
                        {each.file, std::string(kChanged) +
                                        " (its linking headers differ from the sums; "
                                        "its code and data are as built): it loaded on "
                                        "trial and is used"});
                break;
            case sTrialVerdict::kEnded:
                return each.file.string() + ": " + changed + verdict.why;
            case sTrialVerdict::kCancelled:
                return each.file.string() + ": not loaded: the program is quitting";
            case sTrialVerdict::kNoTrial:
                // Said once for the run; each module then says only that it could not be tried.
                if (!t.noTrialSaid && notes) {
                    t.noTrialSaid = true;
                    notes->push_back({kernel_program_path(),
                                      "no trial run can be had (" + verdict.why +
                                          "): a module the sums do not vouch for is not loaded"});
                }
                return each.file.string() + ": " + changed +
                       "not loaded: it could not be tried first in a trial run";
        }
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
    if (::write(STDOUT_FILENO, &kReady, 1) != 1) _exit(0);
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
