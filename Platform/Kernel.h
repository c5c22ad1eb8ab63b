#pragma once
// Threads, events, locks, time, modules and processes. Threads are joined, never killed.
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

constexpr uint32_t kKernelInfinite = 0xFFFFFFFFu;  // as a time-out: wait for ever
constexpr int kKernelWaitTimeout = -1;

// ---- Events ----
// An event (and every event a wait names) must outlive the waits on it.
class cKernelEvent {
  public:
    explicit cKernelEvent(bool manualReset, bool initiallySet = false);
    ~cKernelEvent();
    cKernelEvent(const cKernelEvent&) = delete;
    cKernelEvent& operator=(const cKernelEvent&) = delete;

    void Set();  // manual reset: wakes every waiter; auto reset: the first waiter takes it
    void Reset();
    bool Wait(uint32_t timeoutMs);  // true when it fired; an auto-reset event is then reset again

  private:
    friend int kernel_wait_any(const std::vector<cKernelEvent*>& events, uint32_t timeoutMs);
    struct sState;
    std::unique_ptr<sState> mState;
};

// Index of the event that fired (the lowest when several are set; only that one is taken),
// or kKernelWaitTimeout. Null entries never fire.
int kernel_wait_any(const std::vector<cKernelEvent*>& events, uint32_t timeoutMs);

// ---- Locks ----
// lock/unlock/try_lock are lower case so std::lock_guard and std::unique_lock work.
// Not re-entrant: a second lock by the holder deadlocks.
class cKernelMutex {
  public:
    void lock() { mMutex.lock(); }
    bool try_lock() { return mMutex.try_lock(); }
    bool TryLockMs(uint32_t timeoutMs);  // false when the time-out passed first
    void unlock() { mMutex.unlock(); }

  private:
    std::timed_mutex mMutex;
};

// The critical section: the holder may take it again; it is free when every take is undone.
class cKernelRecursiveLock {
  public:
    void lock() { TryLockMs(kKernelInfinite); }
    bool try_lock() { return TryLockMs(0); }
    bool TryLockMs(uint32_t timeoutMs);  // false when the time-out passed first
    void unlock();                       // from a thread that does not hold it: changes nothing
    bool IsHeldByCurrentThread() const;

  private:
    mutable std::mutex mMutex;
    std::condition_variable mFreed;
    std::thread::id mOwner;
    uint32_t mCount = 0;
};

// ---- Threads ----
class cKernelThread {
  public:
    cKernelThread() = default;
    ~cKernelThread();  // joins a thread still running
    cKernelThread(const cKernelThread&) = delete;
    cKernelThread& operator=(const cKernelThread&) = delete;

    // False when a thread is already started and not joined, or none could be made.
    bool Start(const std::string& name, std::function<void()> body);
    bool WaitMs(uint32_t timeoutMs);  // true once the body has returned or nothing runs
    void Join();
    bool IsRunning() const;
    const std::string& Name() const { return mName; }

  private:
    std::string mName;
    std::thread mThread;
    mutable cKernelEvent mDone{true, true};  // set while no body runs
};

void kernel_set_thread_name(const std::string& name);  // names the calling thread
std::string kernel_thread_name();                      // "" for a thread never named
uint32_t kernel_thread_id();                           // never 0

// ---- Time ----
uint32_t kernel_tick_count();       // the Clock layer's milliseconds; compare differences
void kernel_sleep_ms(uint32_t ms);  // 0 gives up the rest of the time slice
void kernel_yield();

// ---- Modules ----
struct sKernelModule;

// RTLD_NOW | RTLD_LOCAL. Null on failure, with the loader's reason in *error when given; a
// file that is not a regular file (a FIFO would block the loader) is refused, and so is a file,
// or a library it needs from its own run path, cut short inside what the loader would map
// (touching the missing part would end the process). When libraries it needs are nowhere to be
// found the reason names each of them. Paths in the reason are whole paths.
// Once sums are named (kernel_module_trust_sums), a module or library the build made whose
// code or data differ from its sum is refused as changed or spoiled; one whose linking headers
// alone differ (a packager's run path), and one the sums do not know, is first loaded in a trial
// process, and refused when that process ends by it or when no trial process can be had.
// Notes: what is worth saying of a module that is loaded all the same, or of the trials.
struct sKernelModuleNote {
    std::filesystem::path file;  // the file it is about
    std::string text;            // what of it
};
sKernelModule* kernel_module_load(const std::filesystem::path& file, std::string* error,
                                  std::vector<sKernelModuleNote>* notes = nullptr);
// The run tree's sums of its modules, written by the build ("MODULES.SUM"). Empty: none are
// checked (the default). A sums file that is missing, unreadable or spoiled knows no module, and
// then what is wrong with it is returned in words (empty when it is sound or none is named).
std::string kernel_module_trust_sums(const std::filesystem::path& sums);
// Ends the trial process that the loads since the last call kept (none: nothing happens).
// Call it after a run of loads, from the thread that made them.
void kernel_module_trials_end();
// From any thread, when the program is quitting: a trial under way, and every later one, ends
// at once and its module is refused (until kernel_module_trust_sums is called again).
void kernel_module_trials_cancel();
bool kernel_module_trials_cancelled();  // true from a cancel until the sums are named again
// What a module file is, whatever name or link reaches it: the device and the file number.
// False when the file is missing or not a regular file (links are followed).
struct sKernelFileId {
    uint64_t device = 0;
    uint64_t number = 0;
    auto operator<=>(const sKernelFileId&) const = default;
};
bool kernel_module_file_id(const std::filesystem::path& file, sKernelFileId* id);
void* kernel_module_symbol(sKernelModule* module, const char* name, std::string* error);
void kernel_module_unload(sKernelModule* module);  // null is ignored
// A module already loaded whose file name without extension equals name, compared without
// regard to case; null when none. Adds no reference: valid while its loader keeps it.
sKernelModule* kernel_module_find_loaded(std::string_view name);

// ---- Processes ----
struct sKernelStartOptions {
    bool inheritStdio = false;     // false: standard input, output and error use /dev/null
    bool newProcessGroup = false;  // true: a signal to our group does not reach it
    // Without inheritStdio: standard error is written to this file (made anew) instead; when it
    // cannot be made, /dev/null as before.
    std::filesystem::path errorFile;
    // Without inheritStdio: standard output is written to this file (made anew, readable by
    // the user only) instead of /dev/null; when it cannot be made, /dev/null as before.
    std::filesystem::path outputFile;
    // Non-zero: the process is sent this signal when the thread that started it ends, which
    // the starter's death (a kill, a crash) always brings; a helper then never outlives the
    // program that needs it. Start such a process from a thread that lives as long as it should.
    int parentDeathSignal = 0;
};

// args[0] is the program (searched in PATH when it holds no '/'). Process id, or -1 with the
// reason in *error when given.
int kernel_process_start(const std::vector<std::string>& args, const sKernelStartOptions& options,
                         std::string* error);
// True once the process has ended; a child of ours is then reaped and *exitCode set (its exit
// status, or 128 + the signal that ended it; -1 when not our child). Wait for every child
// started, ended ones too: until then it stays a zombie.
bool kernel_process_wait(int pid, uint32_t timeoutMs, int* exitCode);

struct sKernelProcess {
    int pid;
    std::string name;           // the program's file name (the system's 15-character name of
                                // another user's program, whose file is hidden from us)
    std::filesystem::path exe;  // full path; empty when hidden from us
    int64_t userId = -1;        // the user it runs as; -1 when unknown
};
// Running processes (not ended ones) whose program file name is name; a trailing ".exe" in
// name is ignored. An empty name lists every process.
std::vector<sKernelProcess> kernel_process_list(std::string_view name);
bool kernel_process_end(int pid);                       // false when it could not be signalled
int kernel_process_end_by_name(std::string_view name);  // how many ended; never the caller

uint32_t kernel_user_id();                      // the user this process runs as
int kernel_process_id();                        // this process's id
std::filesystem::path kernel_program_path();    // this program's file
std::filesystem::path kernel_program_folder();  // the folder holding it

// ---- The debugger's output ----
// A line for a debugger watching the program: written to standard error only while one is
// attached (a tracer of this process), and otherwise dropped, as the platform's debugger
// output is when nobody listens. Standard error stays for what a player needs.
void kernel_debug_output(const char* text);
bool kernel_debugger_attached();

// ---- The machine, the user and the wall clock ----
std::optional<std::string> kernel_user_name();  // none when it cannot be had
int kernel_processor_count();                   // at least 1
uint64_t kernel_physical_memory_bytes();        // 0 when unknown
// Gives the memory the process has freed back to the system (a long-running server after a
// burst: the allocator keeps freed pages otherwise).
void kernel_release_free_memory();
int64_t kernel_wall_clock_seconds();  // seconds since 1970-01-01 UTC
long kernel_utc_offset_seconds();     // local time minus UTC, now
