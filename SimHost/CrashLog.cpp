// The crash log. Everything the signal handler reaches is async-signal-safe: fixed buffers,
// open/read/write/close, our own number formatting, and times converted with an offset taken
// at set-up instead of the time-zone code.
#include "SimHost/CrashLog.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Platform/Kernel.h"
#include "Platform/Signals.h"

namespace {

// Keeps a text log on disk and, when a fatal signal arrives, adds a report of the machine state to
// it. At start, crash_log_setup takes the local-time offset and writes the header;
// crash_log_filter_install then hands filter to the platform layer. On a fault, filter maps the
// signal to an exception code, crash_log_write_report snapshots the memory map and appends the
// report section by section, and the finished log is copied to the last-crash file. Paths, offset,
// map and region table are process-wide static storage, so the fault path can use them without
// allocating.
constexpr char kLogName[] = "SimHostException.log";
constexpr char kLastCrashName[] = "SimHostExceptionLastCrash.log";
constexpr size_t kPathBytes = 4096;
constexpr size_t kPrintBytes = 1024;

// Plain character arrays, not path objects, because the fault path hands them straight to the
// platform file calls. The initial values are relative names, so logging works in the working
// folder even if no folder is ever set.
char log_path[kPathBytes] = "SimHostException.log";
int log_error = 0;  // why the log could not be made at the start; 0: it could
char last_crash_path[kPathBytes] = "SimHostExceptionLastCrash.log";
std::filesystem::path folder_set;

long utc_offset_seconds = 0;  // local time minus UTC, taken at set-up
// Counts the faults now being handled, over all threads; filter reports only when it raises this
// from 0.
std::atomic<int> nesting{0};
char thread_name_kept[32] = "";

// ---- Text without stdio ----------------------------------------------------------------------

class cText {
  public:
    // Stops at 511 characters and drops the rest without a sign, keeping the terminating zero. A
    // caller that builds a long piece must append it and Clear before going on. Returning the
    // object allows the chained calls below.
    cText& Add(const char* text) {
        while (*text && mLength < sizeof mBuffer - 1) mBuffer[mLength++] = *text++;
        mBuffer[mLength] = 0;
        return *this;
    }
    // Digits are produced lowest first and then reversed. minDigits is a minimum, not a width:
    // 0x1f with 8 gives "0000001f", while a 64-bit address prints up to 16 digits. The do-while
    // makes 0 yield one digit even when minDigits is 0.
    cText& Hex(uint64_t value, int minDigits) {
        char digits[17];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value && n < 16);
        while (n < minDigits && n < 16) digits[n++] = '0';
        char out[17];
        for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
        out[n] = 0;
        return Add(out);
    }
    cText& Dec(int64_t value, int minDigits = 1) {
        char out[24];
        int n = 0;
        bool negative = value < 0;
        // Adding 1 before negating keeps the smallest int64_t from overflowing, as its positive
        // counterpart does not fit the signed type. For -5: -(-5 + 1) is 4, and plus 1 gives 5.
        uint64_t v = negative ? uint64_t(-(value + 1)) + 1 : uint64_t(value);
        char digits[21];
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n < minDigits && n < 20) digits[n++] = '0';
        int k = 0;
        if (negative) out[k++] = '-';
        while (n) out[k++] = digits[--n];
        out[k] = 0;
        return Add(out);
    }
    const char* Get() const { return mBuffer; }
    size_t Length() const { return mLength; }
    void Clear() {
        mLength = 0;
        mBuffer[0] = 0;
    }

  private:
    char mBuffer[512] = "";
    size_t mLength = 0;
};

void append_bytes(const char* bytes, size_t length) {
    signals_file_append(log_path, bytes, length);
}

void append(const char* text) {
    append_bytes(text, std::strlen(text));
}
void append(const cText& text) {
    append_bytes(text.Get(), text.Length());
}

// ---- Time ------------------------------------------------------------------------------------

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(int64_t days, int* year, int* month, int* day) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
    // lengths follow one formula. Day 0 of the input becomes 719468: era 4, day of era 135080,
    // year of era 369, day of year 306, mp 10, which gives day 1, month 1 and, with the
    // January/February correction, year 369 + 1600 + 1 = 1970.
    days += 719468;
    // Division truncates towards zero, so negative days are lowered first to get the floor; day -1
    // must fall in era -1, not era 0.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *day = int(doy - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(yoe + era * 400 + (*month <= 2));
}

void take_utc_offset() {
    utc_offset_seconds = kernel_utc_offset_seconds();
}

// ---- Memory map ------------------------------------------------------------------------------

struct sRegion {
    // The range is half-open: end is the first address past the region, as in the maps text and as
    // region_of tests it.
    uintptr_t start, end;
    bool readable;
    const char* path;  // into map_text; "" for an anonymous region
};
constexpr int kMaxRegions = 8192;
constexpr size_t kMapBytes = 1 << 20;
// Static because a megabyte of text is far too much for a signal stack and the fault path must not
// allocate. The paths in regions point into this buffer, so a new snapshot invalidates results of
// module_of held from the old one.
char map_text[kMapBytes];
sRegion regions[kMaxRegions];
int region_count = 0;

// Advances the caller's pointer and leaves it on the first character that is not a digit. Only
// lower-case hex is taken, which is how the kernel writes the map.
uintptr_t parse_hex(const char*& p) {
    uintptr_t value = 0;
    for (;; ++p) {
        char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return value;
        value = value << 4 | uintptr_t(d);
    }
}

// A snapshot of /proc/self/maps in fixed storage.
void read_memory_map() {
    // Cleared first, so a failed read leaves an empty table: module_of then gives "" and readable
    // gives false, and the report carries on with less detail.
    region_count = 0;
    if (signals_memory_map(map_text, kMapBytes) == 0) return;

    char* line = map_text;
    while (*line && region_count < kMaxRegions) {
        char* end = std::strchr(line, '\n');
        // Ends the line in place, so the path can be kept as a pointer into the buffer instead of
        // a copy.
        if (end) *end = 0;
        const char* p = line;
        sRegion region{};
        region.start = parse_hex(p);
        if (*p == '-') ++p;
        region.end = parse_hex(p);
        while (*p == ' ') ++p;
        // The first permission letter is 'r' for a readable mapping and '-' otherwise.
        region.readable = *p == 'r';
        // Skip permissions, offset, device and inode to the path.
        for (int field = 0; field < 4 && *p; ++field) {
            while (*p && *p != ' ') ++p;
            while (*p == ' ') ++p;
        }
        // An anonymous mapping has nothing after the inode, so this points at the terminating zero
        // and the path is "".
        region.path = p;
        regions[region_count++] = region;
        if (!end) break;
        line = end + 1;
    }
}

const sRegion* region_of(uintptr_t address) {
    for (int i = 0; i < region_count; ++i) {
        if (address >= regions[i].start && address < regions[i].end) return &regions[i];
    }
    return nullptr;
}

// Looks up the first and last byte, which is enough for the 1 and 4 byte reads made here because
// mappings are whole pages. The length must be at least 1.
bool readable(uintptr_t first, size_t length) {
    const sRegion* a = region_of(first);
    const sRegion* b = region_of(first + length - 1);
    return a && b && a->readable && b->readable;
}

// The file name of the module holding the address: "?" for a region without a file, "" when
// the address is in no region.
const char* module_of(uintptr_t address) {
    const sRegion* region = region_of(address);
    if (!region) return "";
    // Names in brackets, such as [stack], are the kernel's labels and not files, so they count as
    // having no module.
    if (!region->path[0] || region->path[0] == '[') return "?";
    const char* slash = std::strrchr(region->path, '/');
    return slash ? slash + 1 : region->path;
}

// ---- The report ------------------------------------------------------------------------------

void write_call_stack(uintptr_t ip) {
    append("\r\n\r\nCall Stack:\r\n");
    void* frames[64];
    int count = signals_backtrace(frames, 64);
    // Start at the faulting frame: the ones above it are this handler's.
    int first = 0;
    // If the faulting address is not among the frames, first stays 0 and the whole backtrace is
    // written, handler frames included.
    for (int i = 0; i < count; ++i) {
        if (uintptr_t(frames[i]) == ip) {
            first = i;
            break;
        }
    }
    for (int i = first; i < count; ++i) {
        cText line;
        line.Add("   0x")
            .Hex(uintptr_t(frames[i]), 8)
            .Add(" ")
            .Add(module_of(uintptr_t(frames[i])));
        line.Add("\r\n");
        append(line);
    }
    // The same frames with their symbols, as far as the program exports them.
    signals_backtrace_symbols_append(frames + first, count - first, log_path);
}

void write_modules() {
    append("\r\n\r\nModules:\r\n");
    const char* last = nullptr;
    for (int i = 0; i < region_count; ++i) {
        const char* path = regions[i].path;
        if (!path[0] || path[0] == '[') continue;
        // A module normally has several neighbouring mappings, for code, data and so on; comparing
        // with the last path lists it once, at its lowest address. Anonymous regions between them
        // are skipped above without resetting last.
        if (last && std::strcmp(last, path) == 0) continue;
        last = path;
        cText line;
        line.Add("0x").Hex(regions[i].start, 8).Add(" ").Add(path).Add("\r\n");
        append(line);
    }
}

// The report reads memory it does not own (code bytes, other frames' stack words) by design;
// the address checker of sanitizer builds must not take that for a fault.
__attribute__((no_sanitize("address", "undefined"))) uint8_t peek_byte(uintptr_t at) {
    // The caller must have checked the address with readable, since an unmapped one would fault
    // again inside the handler. volatile makes the compiler perform the read.
    return *reinterpret_cast<const volatile uint8_t*>(at);
}

__attribute__((no_sanitize("address", "undefined"))) uint32_t peek_word(uintptr_t at) {
    uint32_t word = 0;
    // Goes from the highest byte down, giving the little-endian value without needing an aligned
    // address: bytes 78 56 34 12 become 0x12345678.
    for (int i = 3; i >= 0; --i) {
        word = word << 8 | *reinterpret_cast<const volatile uint8_t*>(at + uintptr_t(i));
    }
    return word;
}

void write_time_stamp() {
    char stamp[32];
    crash_log_time_stamp(kernel_wall_clock_seconds(), stamp);
    append(stamp);
}

}  // namespace

// ---- Public ----------------------------------------------------------------------------------

void crash_log_set_folder(const std::filesystem::path& folder) {
    folder_set = folder;
    // Joining with an empty name adds the trailing separator. An empty folder must stay an empty
    // string, so that the names remain relative to the working folder.
    std::string base = folder.empty() ? std::string() : (folder / "").string();
    std::snprintf(log_path, sizeof log_path, "%s%s", base.c_str(), kLogName);
    std::snprintf(last_crash_path, sizeof last_crash_path, "%s%s", base.c_str(), kLastCrashName);
}

int crash_log_error() {
    return log_error;
}

std::filesystem::path crash_log_path() {
    return log_path;
}
std::filesystem::path crash_log_last_crash_path() {
    return last_crash_path;
}

const char* crash_exception_name(int code) {
    static const char* const kNames[] = {"EXCEPTION_ACCESS_VIOLATION",
                                         "EXCEPTION_DATATYPE_MISALIGNMENT",
                                         "EXCEPTION_BREAKPOINT",
                                         "EXCEPTION_SINGLE_STEP",
                                         "EXCEPTION_ARRAY_BOUNDS_EXCEEDED",
                                         "EXCEPTION_FLT_DENORMAL_OPERAND",
                                         "EXCEPTION_FLT_DIVIDE_BY_ZERO",
                                         "EXCEPTION_FLT_INEXACT_RESULT",
                                         "EXCEPTION_FLT_INVALID_OPERATION",
                                         "EXCEPTION_FLT_OVERFLOW",
                                         "EXCEPTION_FLT_STACK_CHECK",
                                         "EXCEPTION_FLT_UNDERFLOW",
                                         "EXCEPTION_INT_DIVIDE_BY_ZERO",
                                         "EXCEPTION_INT_OVERFLOW",
                                         "EXCEPTION_PRIV_INSTRUCTION",
                                         "EXCEPTION_IN_PAGE_ERROR",
                                         "EXCEPTION_ILLEGAL_INSTRUCTION",
                                         "EXCEPTION_NONCONTINUABLE_EXCEPTION",
                                         "EXCEPTION_STACK_OVERFLOW",
                                         "EXCEPTION_INVALID_DISPOSITION",
                                         "EXCEPTION_GUARD_PAGE",
                                         "EXCEPTION_INVALID_HANDLE",
                                         "CONTROL_C_EXIT"};
    // Ties the table to the enum: codes start at 1, so the last code equals the number of names. A
    // new code needs its name at the same place in both.
    static_assert(sizeof kNames / sizeof kNames[0] == CRASH_CONTROL_C_EXIT);
    // Code 0, which exception_code_of gives for an abort, also ends here.
    if (code < CRASH_ACCESS_VIOLATION || code > CRASH_CONTROL_C_EXIT) return "UNKNOWN EXCEPTION!";
    return kNames[code - 1];
}

void crash_log_time_stamp(int64_t unix_seconds, char out[32]) {
    // Uses the offset kept from set-up, so a daylight-saving change later in the run does not
    // shift the stamps until the offset is taken again.
    int64_t local = unix_seconds + utc_offset_seconds;
    // Rounds down for times before 1970 so that the second of the day stays within 0 to 86399: -1
    // gives day -1 and second 86399.
    int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    int64_t second_of_day = local - days * 86400;
    int year, month, day;
    civil_from_days(days, &year, &month, &day);
    // The stamp has the file system's packed form: years 1980..2107, seconds in steps of two.
    if (year < 1980 || year > 2107) {
        std::strcpy(out, "?? ??:??:??");
        return;
    }
    int hour = int(second_of_day / 3600);
    int minute = int(second_of_day / 60 % 60);
    // Integer division drops the odd second. With offset 0, 1000000001 is 01:46:41 and is written
    // as "09/09/2001 01:46:40 ".
    int second = int(second_of_day % 60) / 2 * 2;
    cText text;
    text.Dec(month, 2).Add("/").Dec(day, 2).Add("/").Dec(year, 2).Add(" ");
    text.Dec(hour, 2).Add(":").Dec(minute, 2).Add(":").Dec(second, 2).Add(" ");
    std::strcpy(out, text.Get());
}

sCrash_host_facts crash_log_host_facts() {
    sCrash_host_facts facts;
    std::string program = kernel_program_path().filename().string();
    facts.program = program.empty() ? "?" : program;

    // An absent name stays absent, for the header to replace; a present one is cut to 199
    // characters.
    if (std::optional<std::string> user = kernel_user_name()) facts.user = user->substr(0, 199);
    facts.processors = kernel_processor_count();
#if defined(__x86_64__)
    facts.processor_type = 8664;
#elif defined(__i386__)
    facts.processor_type = 586;
#else
    facts.processor_type = 0;
#endif
    facts.memory_bytes = kernel_physical_memory_bytes();
    return facts;
}

void crash_log_write_header(const sCrash_host_facts& facts) {
    // errno is read straight after the failure, before another call can change it. EIO stands in
    // when errno is 0, because 0 in log_error means success.
    log_error = signals_file_empty(log_path) ? 0 : (errno ? errno : EIO);
    crash_log_print("%s %d.%d%s started up at: ", facts.program.c_str(), 0, 109, "D");
    write_time_stamp();
    append("\r\n");
    crash_log_print("Run by %s.\r\n", facts.user ? facts.user->c_str() : "Unknown");
    crash_log_print("%d processor(s), type %d.\r\n", facts.processors, facts.processor_type);
    // Rounds up to whole units of 1048576 bytes: 1048577 bytes are written as 2.
    crash_log_print("%llu MBytes physical memory.\r\n\r\n",
                    (unsigned long long)((facts.memory_bytes + 0xFFFFF) >> 20));
}

void crash_log_setup() {
    // Must come before the header, whose time stamp is converted with this offset.
    take_utc_offset();
    crash_log_write_header(crash_log_host_facts());
}

// Cuts the text at kPrintBytes characters and writes nothing if formatting fails. It formats with
// stdio, so the crash report goes through append and cText instead.
void crash_log_print(const char* format, ...) {
    char text[kPrintBytes + 1];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    append(text);
}

void crash_log_line(const char* text) {
    // The text is passed as an argument, not as the format, so percent signs in it are written as
    // they stand. Null gives an empty line.
    crash_log_print("%s\n", text ? text : "");
}

void crash_log_write_report(int code, const sSignalRegisters& r) {
    // Must come first: the module names and the readable checks below look only at this snapshot.
    // Every section is then appended as it is finished, so a second fault loses only what follows
    // it.
    read_memory_map();

    char hyphens[85];
    std::memset(hyphens, '-', 84);
    hyphens[84] = 0;
    append("\r\n\r\n\r\n");
    append(hyphens);
    append("\r\n\n");

    append("\r\n\r\n\r\nException Code ");
    append(crash_exception_name(code));
    append(" occurred at: ");
    write_time_stamp();
    append("\r\n\r\n");

    cText text;
    text.Add("\r\nException Address: \r\n0x").Hex(r.ip, 8).Add(" ").Add(module_of(r.ip));
    text.Add("\r\n");
    append(text);

    write_call_stack(uintptr_t(r.ip));

    append("\r\n\r\nRegisters:\r\n");
    if (r.present) {
        // The one buffer serves several sections; without Clear the earlier text would be written
        // again and use up its 512 bytes.
        text.Clear();
        text.Add("EAX=").Hex(r.ax, 8).Add(" CS=").Hex(r.cs, 4).Add(" EIP=").Hex(r.ip, 8);
        text.Add(" EFLGS=").Hex(r.flags, 8).Add("\r\n");
        text.Add("EBX=").Hex(r.bx, 8).Add(" SS=").Hex(r.ss, 4).Add(" ESP=").Hex(r.sp, 8);
        text.Add(" EBP=").Hex(r.bp, 8).Add("\r\n");
        text.Add("ECX=").Hex(r.cx, 8).Add(" DS=").Hex(r.ds, 4).Add(" ESI=").Hex(r.si, 8);
        text.Add(" FS=").Hex(r.fs, 4).Add("\r\n");
        text.Add("EDX=").Hex(r.dx, 8).Add(" ES=").Hex(r.es, 4).Add(" EDI=").Hex(r.di, 8);
        text.Add(" GS=").Hex(r.gs, 4).Add("\r\n");
        append(text);

        text.Clear();
        text.Add("Bytes at CS:EIP:\r\n");
        for (int i = 0; i < 32; ++i) {
            uintptr_t at = uintptr_t(r.ip) + uintptr_t(i);
            if (readable(at, 1))
                text.Hex(peek_byte(at), 2).Add(" ");
            else
                text.Add("?? ");
        }
        text.Add("\r\n\r\n");
        append(text);
    }

    append("\r\n\r\nStack:\r\n");
    if (r.present) {
        // Walks up from the stack pointer, covering at most 256 * 4 = 1024 bytes, and stops at the
        // first word that cannot be read. On a 64-bit machine an 8-byte slot takes two lines, the
        // low half first.
        for (int i = 0; i < 256; ++i) {
            uintptr_t at = uintptr_t(r.sp) + uintptr_t(i) * 4;
            if (!readable(at, 4)) break;
            uint32_t word = peek_word(at);
            text.Clear();
            text.Add("0x").Hex(at, 8).Add("  0x").Hex(word, 8).Add("\r\n");
            append(text);
        }
    }
    write_modules();
}

void crash_log_copy_last_crash() {
    // Copies the whole log, start-up header and run-time lines included. The next start empties
    // the log but leaves this copy in place.
    signals_file_copy(log_path, last_crash_path);
}

namespace {

// The exception code of each fault kind.
int exception_code_of(eSignalFault kind) {
    switch (kind) {
        case kFaultAccessViolation:
            return CRASH_ACCESS_VIOLATION;
        case kFaultStackOverflow:
            return CRASH_STACK_OVERFLOW;
        case kFaultMisaligned:
            return CRASH_DATATYPE_MISALIGNMENT;
        case kFaultInPage:
            return CRASH_IN_PAGE_ERROR;
        case kFaultIntDivideByZero:
            return CRASH_INT_DIVIDE_BY_ZERO;
        case kFaultIntOverflow:
            return CRASH_INT_OVERFLOW;
        case kFaultFltDivideByZero:
            return CRASH_FLT_DIVIDE_BY_ZERO;
        case kFaultFltOverflow:
            return CRASH_FLT_OVERFLOW;
        case kFaultFltUnderflow:
            return CRASH_FLT_UNDERFLOW;
        case kFaultFltInexact:
            return CRASH_FLT_INEXACT_RESULT;
        case kFaultFltInvalid:
            return CRASH_FLT_INVALID_OPERATION;
        case kFaultFltSubscript:
            return CRASH_ARRAY_BOUNDS_EXCEEDED;
        case kFaultPrivilegedInstruction:
            return CRASH_PRIV_INSTRUCTION;
        case kFaultIllegalInstruction:
            return CRASH_ILLEGAL_INSTRUCTION;
        case kFaultOther:
            break;
    }
    // No exception has code 0, so crash_exception_name turns it into "UNKNOWN EXCEPTION!".
    return 0;  // an abort has no name of its own
}

void filter(const sSignalFault& fault) {
    // A fault while the report is written is not reported again; the first report simply
    // ends where it stopped, and no copy is made.
    if (nesting.fetch_add(1) == 0) {
        crash_log_write_report(exception_code_of(fault.kind), fault.registers);
        crash_log_copy_last_crash();
    }
    // Undone on both paths, so once the handlers in progress have returned a later fault is
    // reported afresh.
    nesting.fetch_sub(1);
}

}  // namespace

bool crash_log_filter_install(const char* thread_name) {
    std::snprintf(thread_name_kept, sizeof thread_name_kept, "%s", thread_name ? thread_name : "");
    // Taken here as well, outside the handler, so report stamps are in local time even if
    // crash_log_setup was not called.
    take_utc_offset();
    return signals_fault_filter_install(filter);
}

void crash_log_filter_remove() {
    signals_fault_filter_remove();
}
