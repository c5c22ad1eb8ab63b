#pragma once
// The crash log "SimHostException.log" in the working folder: emptied and given a short header
// at every start; a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) on any thread
// appends a report (what happened, where, registers, the code bytes at the instruction
// pointer, the call stack, the stack words, the loaded modules), copies the whole file to
// "SimHostExceptionLastCrash.log" and lets the signal end the process as it would have.
// Lines of text may be appended during the run (crash_log_print, crash_log_line).
//
// The report is written from the platform layer's fault filter with the layer's plain file
// calls (no allocation, no stdio), on an alternate stack so that a stack overflow can still be
// reported.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Signals.h"

void crash_log_setup();  // first thing on the main thread
// Installs the filter for the fatal signals and an alternate stack for the calling thread.
// The thread name is kept only for the debugger's eye. false: a handler could not be set.
bool crash_log_filter_install(const char* thread_name);
void crash_log_filter_remove();  // the signals' previous handlers come back

// Appends, opening and closing the file each time so that each piece is on disk before the
// next. Text that cannot be written is dropped.
void crash_log_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void crash_log_line(const char* text);  // the text and a line feed
// Why the log could not be made at the start (an errno value); 0 when it could.
int crash_log_error();

// ---- Parts, for tests ------------------------------------------------------------------------
// Where the two files go; empty: the working folder. Call before set-up.
void crash_log_set_folder(const std::filesystem::path& folder);
std::filesystem::path crash_log_path();
std::filesystem::path crash_log_last_crash_path();

struct sCrash_host_facts {
    std::string program;              // file name of the program; "?" when unknown
    std::optional<std::string> user;  // none: "Unknown" is written
    int processors;
    int processor_type;
    uint64_t memory_bytes;
};
sCrash_host_facts crash_log_host_facts();
void crash_log_write_header(const sCrash_host_facts& facts);  // empties the file first

// The exception kinds, in the order of their names' table.
enum eCrash_exception : int {
    CRASH_ACCESS_VIOLATION = 1,
    CRASH_DATATYPE_MISALIGNMENT,
    CRASH_BREAKPOINT,
    CRASH_SINGLE_STEP,
    CRASH_ARRAY_BOUNDS_EXCEEDED,
    CRASH_FLT_DENORMAL_OPERAND,
    CRASH_FLT_DIVIDE_BY_ZERO,
    CRASH_FLT_INEXACT_RESULT,
    CRASH_FLT_INVALID_OPERATION,
    CRASH_FLT_OVERFLOW,
    CRASH_FLT_STACK_CHECK,
    CRASH_FLT_UNDERFLOW,
    CRASH_INT_DIVIDE_BY_ZERO,
    CRASH_INT_OVERFLOW,
    CRASH_PRIV_INSTRUCTION,
    CRASH_IN_PAGE_ERROR,
    CRASH_ILLEGAL_INSTRUCTION,
    CRASH_NONCONTINUABLE_EXCEPTION,
    CRASH_STACK_OVERFLOW,
    CRASH_INVALID_DISPOSITION,
    CRASH_GUARD_PAGE,
    CRASH_INVALID_HANDLE,
    CRASH_CONTROL_C_EXIT,
};
const char* crash_exception_name(int code);  // "UNKNOWN EXCEPTION!" outside the table

// The report for an exception with the processor's registers (not present: the register and
// stack parts stay empty), as the filter writes it, and the copy to the last-crash file.
void crash_log_write_report(int code, const sSignalRegisters& registers);
void crash_log_copy_last_crash();

// "MM/DD/YYYY hh:mm:ss " in local time with the seconds taken down to even; "?? ??:??:??"
// when the date cannot be packed (before 1980 or after 2107). At most 32 characters.
void crash_log_time_stamp(int64_t unix_seconds, char out[32]);
