#pragma once
// Test helpers that run programs: the listener program with its standard output read for the
// port it took, and a throwaway PostgreSQL server in a private folder (as an unprivileged user
// when the tests run as root, since the server refuses to run as root).
#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Starts args[0] with args; its standard output on a pipe when `readOut` (see *outFd), else
// discarded. With runAs >= 0 the child takes that user and group first. -1 on failure.
pid_t StartChild(const std::vector<std::string>& args, bool readOut, int* outFd, int runAsUid = -1,
                 int runAsGid = -1);
// Waits at most timeoutMs for the child to end; its exit code, or 128 + signal, or -1 when it
// had not ended (it is then killed and reaped).
int WaitChild(pid_t pid, int timeoutMs);

// The SqlListener program on loopback.
class cListenerProcess {
  public:
    ~cListenerProcess() { Kill(); }
    // Starts it with these extra arguments (port 0 unless one is given); false when it did
    // not say it is listening within a few seconds.
    bool Start(std::vector<std::string> extra, uint16_t port = 0);
    uint16_t Port() const { return mPort; }
    int Stop(int signal_number = SIGTERM);  // the quit request, then its exit code
    void Kill();

  private:
    pid_t mPid = -1;
    int mOut = -1;
    uint16_t mPort = 0;
};

// A PostgreSQL server of its own for one test program: initdb in a temporary folder, the server
// on a unix socket in that folder only.
class cThrowawayPostgres {
  public:
    ~cThrowawayPostgres();
    // false with the reason in *error.
    bool Start(std::string* error);
    // The libpq connection string for the listener.
    std::string Connection() const;
    void Stop();

  private:
    bool Run(const std::vector<std::string>& args, std::string* error);

    std::filesystem::path mBin;
    std::filesystem::path mFolder;
    int mUid = -1, mGid = -1;
    bool mRunning = false;
};
