/*
 * Forks and execs the programs the tests drive and waits for them against a deadline; the listener
 * and PostgreSQL helpers are built on those two steps. The listener's port is known only once its
 * first output line has been read, so starting has to come before asking for the port. The
 * database helper picks a user, group and folder while starting and keeps them in members, so the
 * later stop command runs as the same user. Stopping either one resets its state, so that stopping
 * again does nothing.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

pid_t StartChild(const std::vector<std::string>& args, bool readOut, int* outFd, int runAsUid,
                 int runAsGid) {
    int pipeFds[2] = {-1, -1};
    // Both ends close on exec, but the copy that dup2 puts on descriptor 1 does not inherit that
    // flag, so the program keeps just its standard output.
    if (readOut && pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    // Built before the fork; the pointers borrow from args, which outlives the execv call.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(readOut ? pipeFds[1] : devNull, 1);
        dup2(devNull, 2);
        // Root's own groups must not go along to the unprivileged user.
        if (runAsUid >= 0 && setgroups(0, nullptr) != 0) _exit(126);
        // The group has to change before the user: once setuid has given up root, setgid would be
        // refused. The exit code 126 means the identity could not be taken, 127 that the program
        // could not be run.
        if (runAsGid >= 0 && setgid(gid_t(runAsGid)) != 0) _exit(126);
        if (runAsUid >= 0 && setuid(uid_t(runAsUid)) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (readOut) {
        // With the parent's write end left open, reading would never reach end of file after the
        // child exits.
        close(pipeFds[1]);
        if (pid < 0)
            close(pipeFds[0]);
        else
            *outFd = pipeFds[0];
    }
    return pid;
}

// Polls every 5 ms instead of blocking, so the deadline can be kept. A child ended by SIGKILL (9)
// gives 128 + 9 = 137.
int WaitChild(pid_t pid, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends and leaves no zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool cListenerProcess::Start(std::vector<std::string> extra, uint16_t port) {
    std::vector<std::string> args{SQL_LISTENER_PROGRAM, "--port", std::to_string(port)};
    args.insert(args.end(), extra.begin(), extra.end());
    mPid = StartChild(args, true, &mOut);
    if (mPid < 0) return false;
    // "SqlListener: listening on ADDRESS:PORT (...)"
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reads single bytes up to the newline; the 100 ms poll lets the deadline be checked while the
    // child is silent. End of file, as when the child exits early, ends the loop.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{mOut, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(mOut, &c, 1) != 1) break;
        line += c;
    }
    size_t at = line.find("listening on ");
    size_t colon = line.find(':', at == std::string::npos ? 0 : at + 13);
    if (at == std::string::npos || colon == std::string::npos) {
        Kill();
        return false;
    }
    mPort = uint16_t(std::atoi(line.c_str() + colon + 1));
    return mPort != 0;
}

int cListenerProcess::Stop(int signal_number) {
    if (mPid < 0) return -1;
    kill(mPid, signal_number);
    int code = WaitChild(mPid, 20000);
    // Forgetting the reaped pid keeps the destructor's Kill from signalling a process that has
    // since been given the same number.
    mPid = -1;
    if (mOut >= 0) close(mOut);
    mOut = -1;
    return code;
}

void cListenerProcess::Kill() {
    if (mPid < 0) return;
    kill(mPid, SIGKILL);
    WaitChild(mPid, 20000);
    mPid = -1;
    if (mOut >= 0) close(mOut);
    mOut = -1;
}

cThrowawayPostgres::~cThrowawayPostgres() {
    Stop();
}

bool cThrowawayPostgres::Run(const std::vector<std::string>& args, std::string* error) {
    pid_t pid = StartChild(args, false, nullptr, mUid, mGid);
    int code = pid < 0 ? -1 : WaitChild(pid, 120000);
    if (code != 0) {
        *error = fs::path(args[0]).filename().string() + " failed (" + std::to_string(code) +
                 "); see " + (mFolder / "server.log").string();
        return false;
    }
    return true;
}

bool cThrowawayPostgres::Start(std::string* error) {
    // The newest installed server.
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
    if (found.empty()) {
        *error = "no PostgreSQL server under /usr/lib/postgresql (./run installs it)";
        return false;
    }
    // Compares version folders as numbers: 9 sorts before 16, whereas as text "16" would come
    // before "9".
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::atoi(a.parent_path().filename().c_str()) <
               std::atoi(b.parent_path().filename().c_str());
    });
    mBin = found.back();

    // As root the server must run as somebody else, who must be able to reach the folder:
    // keep it directly under /tmp and hand it over.
    fs::path base = getuid() == 0 ? fs::path("/tmp") : fs::temp_directory_path();
    std::string pattern = (base / "vtpgXXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        *error = "cannot make a temporary folder";
        return false;
    }
    // Set before the steps that can still fail, so the destructor removes the folder after an
    // early return.
    mFolder = pattern;
    if (getuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) {
            *error = "running as root and there is no user \"nobody\" to run the server as";
            return false;
        }
        mUid = int(nobody->pw_uid);
        mGid = int(nobody->pw_gid);
        if (chown(mFolder.c_str(), uid_t(mUid), gid_t(mGid)) != 0) {
            *error = "cannot hand the temporary folder to \"nobody\"";
            return false;
        }
    }
    fs::permissions(mFolder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                    ec);

    fs::path data = mFolder / "data";
    if (!Run({(mBin / "initdb").string(), "-D", data.string(), "-A", "trust", "-U", "postgres",
              "--no-sync"},
             error))
        return false;
    // Unix socket in our folder only; small and without durability: it lives for one test.
    std::string serverOptions = "-k " + mFolder.string() +
                                " -c listen_addresses='' -c fsync=off -c shared_buffers=8MB"
                                " -c max_connections=20 -c dynamic_shared_memory_type=mmap";
    // -w makes pg_ctl return only once the server accepts connections, or fail after 60 seconds.
    if (!Run({(mBin / "pg_ctl").string(), "-D", data.string(), "-o", serverOptions, "-l",
              (mFolder / "server.log").string(), "-w", "-t", "60", "start"},
             error))
        return false;
    mRunning = true;
    return true;
}

// libpq takes a host that starts with a slash as the folder of the unix socket; the port is then
// part of the socket's file name.
std::string cThrowawayPostgres::Connection() const {
    return "host=" + mFolder.string() + " port=5432 user=postgres dbname=postgres";
}

// The server goes down before its folder is deleted. Immediate mode skips the orderly shutdown,
// since the data is thrown away anyway.
void cThrowawayPostgres::Stop() {
    if (mRunning) {
        std::string ignored;
        Run({(mBin / "pg_ctl").string(), "-D", (mFolder / "data").string(), "-m", "immediate", "-w",
             "stop"},
            &ignored);
        mRunning = false;
    }
    if (!mFolder.empty()) {
        std::error_code ec;
        fs::remove_all(mFolder, ec);
        mFolder.clear();
    }
}
