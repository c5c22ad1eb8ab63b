// The crash log: its header, time stamps, exception names, the report of a crash in a child
// process, and the report's bounds on memory that cannot be read.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "SimHost/CrashLog.h"
#include "tests/support/TempDir.h"

namespace {

// Sends the logs to the test's own temporary folder and clears that setting afterwards, so that no
// later test writes into this one's folder.
class CrashLogTest : public TempDirTest {
  protected:
    void SetUp() override { crash_log_set_folder(mTemp.Path()); }
    void TearDown() override { crash_log_set_folder({}); }
    std::string Log() const { return mTemp.Read("SimHostException.log"); }
};

// Whether the text at `at` has the pattern's shape: '9' a decimal digit, 'x' a lower-case hex
// digit, '+' one or more hex digits, anything else itself.
bool Shaped(const std::string& text, size_t at, const std::string& pattern) {
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    for (char p : pattern) {
        if (at >= text.size()) return false;
        // Takes every hex digit in a row and needs at least one, so "xxxxxxx+" means eight or more
        // digits, and a pattern cannot ask for another hex digit straight after '+'.
        if (p == '+') {
            if (!hex(text[at])) return false;
            while (at < text.size() && hex(text[at])) ++at;
            continue;
        }
        char c = text[at++];
        if (p == '9' ? !(c >= '0' && c <= '9') : p == 'x' ? !hex(c) : c != p) return false;
    }
    // Text left over after the pattern is not looked at, so this is a prefix match.
    return true;
}

// Whether a piece beginning with `lead` has the pattern's shape right after it.
bool HasShaped(const std::string& text, const std::string& lead, const std::string& pattern) {
    // Only the first place where the lead occurs is tried.
    size_t at = text.find(lead);
    return at != std::string::npos && Shaped(text, at + lead.size(), pattern);
}

// The search moves on by one character after each hit, so overlapping pieces would be counted too.
size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Writing the header starts the log afresh, dropping what an earlier run left. Memory is given in
// whole units of 1 << 20 bytes, rounded up: one byte over 64 of them reads as 65.
TEST_F(CrashLogTest, HeaderNamesProgramUserProcessorsAndMemory) {
    struct sCase {
        const char* why;
        sCrash_host_facts facts;
        std::string user_line, memory_line;
    } cases[] = {
        {"user known",
         {"SimHost", std::string("pilot"), 4, 8664, 64ull << 20},
         "Run by pilot.\r\n",
         "64 MBytes physical memory.\r\n\r\n"},
        {"user unknown, memory rounded up",
         {"SimHost", std::nullopt, 1, 586, (64ull << 20) + 1},
         "Run by Unknown.\r\n",
         "65 MBytes physical memory.\r\n\r\n"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.why);
        mTemp.Write("SimHostException.log", "left from the last run\n");
        crash_log_write_header(c.facts);
        std::string log = Log();
        EXPECT_EQ(log.find("left from"), std::string::npos);
        EXPECT_EQ(log.rfind("SimHost 0.109D started up at: ", 0), 0u);
        EXPECT_TRUE(HasShaped(log, "started up at: ", "99/99/9999 99:99:99 \r\n"));
        EXPECT_NE(log.find(c.user_line), std::string::npos);
        EXPECT_NE(log.find(std::to_string(c.facts.processors) + " processor(s), type " +
                           std::to_string(c.facts.processor_type) + ".\r\n"),
                  std::string::npos);
        EXPECT_NE(log.find(c.memory_line), std::string::npos);
    }
}

TEST_F(CrashLogTest, TimeStampIsLocalWithEvenSeconds) {
    crash_log_setup();         // takes the local time offset
    time_t when = 1700000001;  // an odd second
    struct tm local {};
    localtime_r(&when, &local);
    char expected[64];
    // Dividing by 2 and multiplying again drops an odd second, so 21 becomes 20. tm_mon counts
    // from 0 and tm_year from 1900, hence the additions.
    std::snprintf(expected, sizeof expected, "%02d/%02d/%04d %02d:%02d:%02d ", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec / 2 * 2);
    char stamp[32];
    crash_log_time_stamp(when, stamp);
    EXPECT_STREQ(stamp, expected);
    crash_log_time_stamp(86400 * 365, stamp);  // 1971: before the packed dates begin
    EXPECT_STREQ(stamp, "?? ??:??:??");
}

// Codes without a name of their own, 0 and 24 here, share one fallback text instead of giving
// null.
TEST_F(CrashLogTest, ExceptionNames) {
    EXPECT_STREQ(crash_exception_name(CRASH_ACCESS_VIOLATION), "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_STREQ(crash_exception_name(CRASH_INT_DIVIDE_BY_ZERO), "EXCEPTION_INT_DIVIDE_BY_ZERO");
    EXPECT_STREQ(crash_exception_name(CRASH_CONTROL_C_EXIT), "CONTROL_C_EXIT");
    EXPECT_STREQ(crash_exception_name(0), "UNKNOWN EXCEPTION!");
    EXPECT_STREQ(crash_exception_name(24), "UNKNOWN EXCEPTION!");
}

// crash_log_line must write its text as it stands, since a %s or %n taken as a format would use
// arguments that were never passed. crash_log_print does format, but a % inside an argument stays
// plain text.
TEST_F(CrashLogTest, TextLinesAreNeverFormats) {
    crash_log_write_header({"SimHost", std::string("x"), 1, 0, 0});
    crash_log_line("100%s done %n");
    crash_log_print("%s|%d\r\n", "a%sb", 7);
    std::string log = Log();
    EXPECT_NE(log.find("100%s done %n\n"), std::string::npos);
    EXPECT_NE(log.find("a%sb|7\r\n"), std::string::npos);
}

// Being volatile, the address is read at run time, so the compiler cannot reason about a store to
// a constant bad address and drop or change it.
volatile uintptr_t unmapped_address = 16;

[[gnu::noinline]] void crash_now() {
    *reinterpret_cast<volatile int*>(unmapped_address) = 1;
}

// EXPECT_EXIT runs the block in a child process, and the parent then reads the files the child
// left in the shared folder. The child must still die of SIGSEGV after the report is written; a
// handler that returned a normal exit would fail here.
TEST_F(CrashLogTest, CrashInAChildWritesBothLogsAndEndsIt) {
    mTemp.Write("SimHostExceptionLastCrash.log", "an older crash");
    EXPECT_EXIT(
        {
            crash_log_filter_install("Main Thread");
            crash_log_setup();
            crash_now();
        },
        ::testing::KilledBySignal(SIGSEGV), "");

    std::string log = Log();
    // Equality also shows that the older crash text was replaced, not added to.
    EXPECT_EQ(log, mTemp.Read("SimHostExceptionLastCrash.log"));
    EXPECT_NE(log.find("Run by "), std::string::npos);
    EXPECT_NE(log.find(std::string(84, '-') + "\r\n\n"), std::string::npos);
    EXPECT_NE(log.find("Exception Code EXCEPTION_ACCESS_VIOLATION occurred at: "),
              std::string::npos);
    // Asking for eight or more digits lets both short and 64-bit addresses pass.
    EXPECT_TRUE(HasShaped(log, "Exception Address: \r\n0x", "xxxxxxx+ CrashLogTest\r\n"));
    EXPECT_NE(log.find("Call Stack:\r\n   0x"), std::string::npos);
    EXPECT_TRUE(HasShaped(log, "EAX=", "xxxxxxx+ CS=xxxx EIP="));
    std::string code_bytes;
    // The report shows 32 code bytes, each as two hex digits and a space.
    for (int i = 0; i < 32; ++i) code_bytes += "xx ";
    EXPECT_TRUE(HasShaped(log, "Bytes at CS:EIP:\r\n", code_bytes + "\r\n"));
    EXPECT_NE(log.find("Stack:\r\n0x"), std::string::npos);
    EXPECT_NE(log.find("Modules:\r\n"), std::string::npos);
}

// Setting up without a crash must not touch the record of the previous one.
TEST_F(CrashLogTest, CleanStartLeavesTheLastCrashAlone) {
    mTemp.Write("SimHostExceptionLastCrash.log", "an older crash");
    crash_log_setup();
    EXPECT_EQ(mTemp.Read("SimHostExceptionLastCrash.log"), "an older crash");
}

// The second page is made unreadable and the stack pointer is set 40 bytes before it, so the stack
// dump can read ten 4-byte words and must then stop without faulting itself.
TEST_F(CrashLogTest, ReportStopsAtMemoryThatCannotBeRead) {
    long page = sysconf(_SC_PAGESIZE);
    auto* pages = static_cast<uint8_t*>(mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE,
                                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, size_t(page), PROT_NONE), 0);

    sSignalRegisters registers;
    registers.present = true;
    registers.ip = 0x10;                                        // nothing there
    registers.sp = uint64_t(uintptr_t(pages + page - 10 * 4));  // ten words left
    crash_log_write_header({"SimHost", std::string("x"), 1, 0, 0});
    crash_log_write_report(CRASH_ACCESS_VIOLATION, registers);
    // The pages must stay mapped until the report has been written, because it reads the stack
    // through registers.sp.
    munmap(pages, size_t(page) * 2);

    std::string log = Log();
    EXPECT_NE(log.find("Bytes at CS:EIP:\r\n" +
                       [] {
                           std::string unknown;
                           for (int i = 0; i < 32; ++i) unknown += "?? ";
                           return unknown;
                       }()),
              std::string::npos);
    // Narrows the text to the stack section, so that addresses in other sections do not add to the
    // count.
    std::string stack = log.substr(log.find("\r\n\r\nStack:\r\n"));
    stack = stack.substr(0, stack.find("Modules:"));
    EXPECT_EQ(Count(stack, "  0x"), 10u);
    // The address lies in no module, so nothing stands between the space after it and the line
    // end.
    EXPECT_NE(log.find("Exception Address: \r\n0x00000010 \r\n"), std::string::npos);
}

}  // namespace
