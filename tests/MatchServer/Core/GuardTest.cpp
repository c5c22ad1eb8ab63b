// The reentrant guard under several threads, and the message buffer pair.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MatchServer/Core/Guard.h"
#include "MatchServer/Core/MessageBuffer.h"

namespace {

TEST(GuardTest, TheOwnerTakesItAgainAndOthersWait) {
    cGuard guard;
    ASSERT_TRUE(guard.Init("PlayerMap Guard"));
    ASSERT_EQ(guard.Lock(), 0u);
    ASSERT_EQ(guard.Lock(), 0u);
    guard.Unlock();
    EXPECT_TRUE(guard.IsHeldByCurrentThread());
    uint32_t other = 0;
    std::thread([&] { other = guard.Lock(0); }).join();
    EXPECT_EQ(other, kGuardWaitTimeout);
    guard.Unlock();
    EXPECT_EQ(guard.Owner(), 0u);
    std::thread([&] {
        other = guard.Lock(0);
        guard.Unlock();
    }).join();
    EXPECT_EQ(other, 0u);
}

TEST(GuardTest, UnlockFromANonOwnerChangesNothing) {
    cGuard guard;
    guard.Init(nullptr);
    guard.Lock();
    const uint32_t owner = guard.Owner();
    std::thread([&] { guard.Unlock(); }).join();
    EXPECT_EQ(guard.Owner(), owner);
    EXPECT_EQ(guard.Count(), 1);
    guard.Unlock();
    guard.Unlock();  // an extra unlock by the former owner: nothing
    EXPECT_EQ(guard.Count(), 0);
}

TEST(GuardTest, ExcludesOtherThreads) {
    cGuard guard;
    guard.Init("counter");
    int64_t counter = 0;  // plain: only the guard keeps it whole
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            cGuardHold outer(guard);
            cGuardHold inner(guard);  // reentrant
            if (inside.fetch_add(1) != 0) overlapped = true;
            ++counter;
            inside.fetch_sub(1);
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 6000);
    EXPECT_FALSE(overlapped);
}

TEST(MessageBufferTest, GrowsOnlyWhenAskedForMore) {
    cMessageBuffer buffer(2048);
    uint8_t* reply = buffer.Reply(16);
    ASSERT_NE(reply, nullptr);
    reply[0] = 0x5A;
    EXPECT_EQ(buffer.Reply(2048), reply);
    uint8_t* bigger = buffer.Reply(4096);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(buffer.ReplyCapacity(), 4096u);
    EXPECT_EQ(buffer.ReceivedCapacity(), 2048u);  // the halves grow apart

    cMessageBuffer empty(0);
    EXPECT_EQ(empty.Received(0), nullptr);
    EXPECT_NE(empty.Received(16), nullptr);
}

}  // namespace
