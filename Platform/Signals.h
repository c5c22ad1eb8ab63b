#pragma once
// Faults and quit requests from outside, in place of the platform's unhandled-exception
// filter and console control handler, with the plain file and memory calls a filter may make.
//
// Fault filter: a fatal fault (bad memory access, bad arithmetic, bad instruction, abort) on
// any thread calls the filter once, on an alternate stack, with what the processor was doing.
// The filter may only use the calls of this layer's "safe inside a filter" part and its own
// fixed storage (no allocation, no stdio, no locks). When it returns, the fault takes its
// ordinary course and ends the process (a core where the system keeps them).
//
// Quit requests: an interrupt, terminate or hang-up request from outside calls the quit routine
// on a thread of the layer's own (never inside the signal handler), once per request. A hang-up
// that the process was started to ignore (nohup) stays ignored. From the
// install to the removal the installing thread, and every thread it starts meanwhile, keeps
// the quit signals blocked (processes it starts begin with none blocked).
#include <cstddef>
#include <cstdint>

enum eSignalFault : int {
    kFaultAccessViolation = 1,
    kFaultStackOverflow,
    kFaultMisaligned,
    kFaultInPage,
    kFaultIntDivideByZero,
    kFaultIntOverflow,
    kFaultFltDivideByZero,
    kFaultFltOverflow,
    kFaultFltUnderflow,
    kFaultFltInexact,
    kFaultFltInvalid,
    kFaultFltSubscript,
    kFaultPrivilegedInstruction,
    kFaultIllegalInstruction,
    kFaultOther,  // an abort, or a kind without a name of its own
};

// The processor's state at the fault, in the names of 32-bit x86 registers; a 64-bit or other
// processor fills the nearest of its own (instruction and stack pointers always).
struct sSignalRegisters {
    bool present = false;
    uint64_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0, ip = 0, flags = 0;
    uint16_t cs = 0, ss = 0, ds = 0, es = 0, fs = 0, gs = 0;
};

struct sSignalFault {
    eSignalFault kind = kFaultOther;
    sSignalRegisters registers;
};

using tSignalFaultFilter = void (*)(const sSignalFault& fault);

// Installs the filter for every thread and an alternate stack for the calling thread (call
// it again on another thread to give that thread one). false: a handler could not be set.
bool signals_fault_filter_install(tSignalFaultFilter filter);
void signals_fault_filter_remove();  // the previous handlers come back

using tSignalQuitRoutine = void (*)();
bool signals_quit_install(tSignalQuitRoutine routine);  // false: no pipe or thread
void signals_quit_remove();  // the previous handlers come back; the layer's thread is joined
// For a process on its way out: the layer's thread is joined as above, but from then on quit
// requests are dropped rather than handed to the previous handlers. One that lands in the last
// moments of the shutdown asks for what is already under way; the old default would turn the
// status the program ends with into a death by the signal. Also when nothing was installed.
void signals_quit_remove_leaving();

// ---- Safe inside a filter ---------------------------------------------------------------------
// Files by path, opened and closed per call. Each answers false when the file could not be
// opened or written.
bool signals_file_append(const char* path, const char* bytes, size_t length);  // creates it
bool signals_file_empty(const char* path);                 // creates or empties it
bool signals_file_copy(const char* from, const char* to);  // replaces `to`
// Reads at most capacity - 1 bytes of the file and terminates them; the length read.
size_t signals_file_read(const char* path, char* buffer, size_t capacity);

// The memory regions of the process, as the text of the system's map: one line per region,
// "start-end perms offset device inode path" with hexadecimal addresses. Into the caller's
// buffer; the length read.
size_t signals_memory_map(char* buffer, size_t capacity);

// The return addresses of the calling thread's frames, innermost first; how many were taken.
int signals_backtrace(void** frames, int capacity);
// The frames with their symbols, as far as the program exports them, appended to the file.
void signals_backtrace_symbols_append(void* const* frames, int count, const char* path);
