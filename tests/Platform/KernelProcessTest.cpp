/*
 * Starts real programs through the kernel process calls and checks what comes back: exit codes,
 * error texts, redirected streams, and listing and ending by name. A start yields a pid, and a
 * wait on that pid with a limit in milliseconds says whether the program ended and fills in its
 * exit code. The start and failure cases run once with default options and once with a parent
 * death signal. Tests that need files or a program under a name of its own work in a temporary
 * folder.
 */
#include "Platform/Kernel.h"

#include "tests/support/TempDir.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

namespace {

bool Listed(const std::vector<sKernelProcess>& list, int pid) {
    return std::any_of(list.begin(), list.end(),
                       [&](const sKernelProcess& p) { return p.pid == pid; });
}

// Both ways of starting: the plain spawn, and the fork that sets the parent's death signal.
sKernelStartOptions Plain() {
    return {};
}
sKernelStartOptions EndingWithUs() {
    sKernelStartOptions options;
    options.parentDeathSignal = SIGTERM;
    return options;
}

// A program ended by a signal reports 128 plus the signal's number, as shells do: the last case
// kills itself with signal 9 and gives 137.
TEST(KernelProcess, StartedProgramsEndWithTheirExitCode) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } kCases[] = {
        {{"/bin/true"}, 0},
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "exit 5"}, 5},  // found through PATH
        {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
    };
    for (const sKernelStartOptions& options : {Plain(), EndingWithUs()}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.args.back() + (options.parentDeathSignal ? " (forked)" : ""));
            std::string error;
            int pid = kernel_process_start(c.args, options, &error);
            ASSERT_GT(pid, 0) << error;
            // No program can exit with -100, so a wait that returned true without filling in the
            // code would show.
            int exitCode = -100;
            ASSERT_TRUE(kernel_process_wait(pid, 10000, &exitCode));
            EXPECT_EQ(exitCode, c.exitCode);
        }
    }
}

TEST(KernelProcess, ProgramThatCannotRunIsAnError) {
    for (const sKernelStartOptions& options : {Plain(), EndingWithUs()}) {
        SCOPED_TRACE(options.parentDeathSignal ? "forked" : "spawned");
        std::string error;
        // In the forked start the program is only found missing in the child, after the fork has
        // succeeded, yet the caller must still get -1 and a text naming the program.
        EXPECT_EQ(kernel_process_start({"/nonexistent/program"}, options, &error), -1);
        EXPECT_NE(error.find("/nonexistent/program"), std::string::npos) << error;
        error.clear();
        EXPECT_EQ(kernel_process_start({"no-such-program-anywhere"}, options, &error), -1);
        EXPECT_NE(error.find("no-such-program-anywhere"), std::string::npos) << error;
        EXPECT_EQ(kernel_process_start({}, options, &error), -1);
    }
}

class KernelProcessStreams : public TempDirTest {};

// The forked start hands the child the same streams as the spawned one.
TEST_F(KernelProcessStreams, ErrorAndOutputFilesReachTheForkedChild) {
    sKernelStartOptions options = EndingWithUs();
    options.errorFile = mTemp.Path() / "err.txt";
    options.outputFile = mTemp.Path() / "out.txt";
    std::string error;
    // The read meets end of file at once and fails, which gives 4. Were a line waiting, the shell
    // would exit with 0, and with an open but silent input the wait would run out.
    int pid = kernel_process_start({"/bin/sh", "-c", "echo said; echo why >&2; read x || exit 4"},
                                   options, &error);
    ASSERT_GT(pid, 0) << error;
    int exitCode = -100;
    ASSERT_TRUE(kernel_process_wait(pid, 10000, &exitCode));
    EXPECT_EQ(exitCode, 4) << "standard input is empty";
    std::ifstream out(options.outputFile), err(options.errorFile);
    std::string said, why;
    std::getline(out, said);
    std::getline(err, why);
    EXPECT_EQ(said, "said");
    EXPECT_EQ(why, "why");
}

// A starter killed outright (no destructor, no handler runs) still takes its helper with it.
TEST(KernelProcess, AHelperStartedToEndWithItsStarterEndsWhenTheStarterIsKilled) {
    int pids[2];
    ASSERT_EQ(pipe(pids), 0);
    const pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        sKernelStartOptions options = EndingWithUs();
        options.newProcessGroup = true;  // out of reach of a signal to the starter's group
        const int helper = kernel_process_start({"sleep", "60"}, options, nullptr);
        (void)!write(pids[1], &helper, sizeof helper);
        // The starter has to live until it is killed: its end is what sends the helper its signal.
        pause();
        _exit(0);
    }
    // With our own write end still open, the read below would block forever if the starter died
    // before writing.
    close(pids[1]);
    int helper = -1;
    const bool told = read(pids[0], &helper, sizeof helper) == ssize_t(sizeof helper);
    close(pids[0]);
    // A failed start sends -1 through the pipe. The starter then still sits in pause, so it is
    // killed and collected before the test fails.
    if (!told || helper <= 0) {
        kill(starter, SIGKILL);
        kernel_process_wait(starter, 10000, nullptr);
        FAIL() << "the starter could not start its helper";
    }
    EXPECT_FALSE(kernel_process_wait(helper, 200, nullptr)) << "it sleeps while its starter lives";
    ASSERT_EQ(kill(starter, SIGKILL), 0);
    int starterCode = 0;
    ASSERT_TRUE(kernel_process_wait(starter, 10000, &starterCode));
    const bool ended = kernel_process_wait(helper, 10000, nullptr);
    if (!ended) kill(helper, SIGKILL);
    EXPECT_TRUE(ended) << "the helper outlived its starter";
}

// The program is copied under a name no other process has, so ending it by name can only
// reach the copy started here.
class KernelProcessByName : public TempDirTest {
  protected:
    // The prefix alone has 17 characters, more than the 15 Linux keeps as a process's short name,
    // so finding the full name cannot rest on that short name.
    std::string mName;
    std::filesystem::path mProgram;

    void SetUp() override {
        mName = "kerneltest-sleep-" + std::to_string(std::random_device()());
        mProgram = mTemp.Path() / mName;
        std::filesystem::copy_file("/bin/sleep", mProgram);
    }
};

TEST_F(KernelProcessByName, ListAndEndByName) {
    std::string error;
    sKernelStartOptions options;
    options.newProcessGroup = true;
    int pid = kernel_process_start({mProgram.string(), "30"}, options, &error);
    ASSERT_GT(pid, 0) << error;
    // A wait that runs out must leave the child collectable: the same pid is waited on again
    // below.
    EXPECT_FALSE(kernel_process_wait(pid, 20, nullptr)) << "still sleeping";

    auto listed = kernel_process_list(mName);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].pid, pid);
    EXPECT_EQ(listed[0].name, mName);
    EXPECT_EQ(listed[0].exe, mProgram);
    EXPECT_EQ(listed[0].userId, int64_t(kernel_user_id())) << "our child runs as we do";
    EXPECT_TRUE(Listed(kernel_process_list(mName + ".EXE"), pid)) << "a Windows name finds it too";
    EXPECT_TRUE(Listed(kernel_process_list(""), pid));
    EXPECT_TRUE(kernel_process_list(mName + "x").empty());

    EXPECT_EQ(kernel_process_end_by_name(mName), 1);
    int exitCode = 0;
    ASSERT_TRUE(kernel_process_wait(pid, 10000, &exitCode));
    EXPECT_EQ(exitCode, 128 + 9);
    // Asked after the wait, since a killed child stays in the process table until its parent
    // collects it.
    EXPECT_TRUE(kernel_process_list(mName).empty());
    EXPECT_EQ(kernel_process_end_by_name(mName), 0);
    EXPECT_EQ(kernel_process_end_by_name(""), 0) << "never every process";
}

class KernelProcessCopy : public TempDirTest {};

// The helper ends with 0 only if it found its own pid in the list and then ended no process by
// that name.
TEST_F(KernelProcessCopy, EndingByNameSparesTheCaller) {
    // A helper that ends every process of its own name, run under a name only it has.
    std::filesystem::path helper =
        mTemp.Path() / ("kerneltest-self-" + std::to_string(std::random_device()()));
    std::filesystem::copy_file(KERNEL_TEST_END_SELF, helper);
    std::string error;
    int pid = kernel_process_start({helper.string()}, {}, &error);
    ASSERT_GT(pid, 0) << error;
    int exitCode = -100;
    ASSERT_TRUE(kernel_process_wait(pid, 10000, &exitCode));
    EXPECT_EQ(exitCode, 0) << "killed itself (137) or listed itself wrongly (1, 2)";
}

TEST(KernelProcess, ProgramFolderIsWhereTheTestWasBuilt) {
    // canonical resolves symbolic links, so the folder must come back resolved too. The file name
    // below ties the test to a program built as KernelTest.
    EXPECT_EQ(kernel_program_folder(), std::filesystem::canonical(KERNEL_TEST_BIN_DIR));
    EXPECT_EQ(kernel_program_path().filename(), "KernelTest");
}

}  // namespace

namespace {

// Nobody traces a test: the debugger's lines go nowhere, and standard error stays clean.
TEST(KernelProcess, DebuggerLinesReachNothingWithoutADebugger) {
    ASSERT_FALSE(kernel_debugger_attached());
    testing::internal::CaptureStderr();
    kernel_debug_output("999 ");
    kernel_debug_output("Creating SoloNetworker.\n");
    kernel_debug_output(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
