/*
 * Runs bodies on cKernelThread and checks its life cycle: one body at a time, waiting, joining,
 * starting again, and the names a thread carries. An event holds the first body in place while its
 * running state is examined. What the bodies write is checked only after the thread has been
 * joined, so two threads never touch it at once.
 */
#include "Platform/Kernel.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

TEST(KernelThread, RunsNamedAndIsJoined) {
    // Between the start and release.Set nothing may return early: the thread's destructor would
    // join a body still waiting for this event.
    cKernelEvent release(true);
    std::string seenName;
    uint32_t seenId = 0;
    std::string systemName;
    cKernelThread thread;
    EXPECT_TRUE(thread.WaitMs(0)) << "nothing started yet";
    ASSERT_TRUE(thread.Start("Load Thread For Plugins", [&] {
        seenName = kernel_thread_name();
        seenId = kernel_thread_id();
        std::ifstream comm("/proc/self/task/" + std::to_string(seenId) + "/comm");
        std::getline(comm, systemName);
        release.Wait(kKernelInfinite);
    }));
    EXPECT_EQ(thread.Name(), "Load Thread For Plugins");
    EXPECT_FALSE(thread.Start("again", [] {})) << "one body at a time";
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.WaitMs(20));

    release.Set();
    EXPECT_TRUE(thread.WaitMs(5000));
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(seenName, "Load Thread For Plugins");
    EXPECT_EQ(systemName, "Load Thread For") << "the system keeps 15 characters";
    EXPECT_NE(seenId, 0u);
    EXPECT_NE(seenId, kernel_thread_id());

    bool ranAgain = false;
    ASSERT_TRUE(thread.Start("second", [&] { ranAgain = true; })) << "a joined thread starts again";
    thread.Join();
    EXPECT_TRUE(ranAgain);
}

TEST(KernelThread, DestructorJoins) {
    bool finished = false;
    {
        cKernelThread thread;
        ASSERT_TRUE(thread.Start("short", [&] {
            // The sleep makes it near certain that the block ends while the body still runs, so
            // only a joining destructor leaves finished true.
            kernel_sleep_ms(20);
            finished = true;
        }));
    }
    EXPECT_TRUE(finished);
}

TEST(KernelThread, CallingThreadCanBeNamed) {
    cKernelThread thread;
    std::string name = "unset";
    ASSERT_TRUE(thread.Start("x", [&] {
        kernel_set_thread_name("Main Thread");
        name = kernel_thread_name();
    }));
    thread.Join();
    EXPECT_EQ(name, "Main Thread");
}

}  // namespace
