// The hand-offs between the loop and the threads around it, on a socket pair: a sender writing
// to a link outside the loop's lock (what reaches the peer, in what order, and when the socket
// may close), and a waiter reading the link in the loop's stead (what reaches the handlers, in
// what order, on which thread, and how the waiter ends).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "Platform/DirectPlay/Link.h"
#include "Platform/Kernel.h"

namespace {
constexpr int kPollWaitMs = 5000;
// How long a hand-off may take before the test gives up on it.
constexpr uint32_t kHandOffWaitMs = 5000;

std::vector<uint8_t> Bytes(size_t size, uint8_t first) {
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(first + i);
    return b;
}

class IoLoopHandOff : public ::testing::Test {
  protected:
    void SetUp() override {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        mPeer = pair[1];
        ASSERT_EQ(fcntl(pair[0], F_SETFL, O_NONBLOCK), 0);
        cDpIoLoop::sHandlers handlers;
        handlers.accepted = [](sDpLink&) {};
        // A data frame's sender field numbers it; the owner's queue holds the numbers.
        handlers.frame = [this](sDpLink&, const sDpFrame& f) {
            uint32_t from = 0, to = 0;
            std::span<const uint8_t> message;
            if (f.kind != kDpFrameData || !DpParseData(f.body, &from, &to, &message)) return;
            mQueue.push_back(from);
            mHeardOnLoop.push_back(mLoop.OnLoopThread());
            mSignal.Queued(mLoop);
        };
        handlers.closed = [this](sDpLink&, uint32_t reason) {
            mClosed.push_back(reason);
            mClosedAfter = mHeardOnLoop.size();
        };
        handlers.full = [] { return false; };
        handlers.turnDone = [this] { mSignal.TurnDone(mLoop); };
        std::lock_guard guard(mLoop.lock);
        ASSERT_TRUE(mLoop.Start(-1, handlers, sDpTiming{}, sDpLimits{}));
        mSignal.SetEvent(&mEvent);
        mLink = mLoop.Add(pair[0]);
        mLink->admitted = true;
    }
    void TearDown() override {
        mLoop.Stop();
        close(mPeer);
    }
    // The next `size` bytes the peer gets; fewer when the link closes or nothing comes in time.
    std::vector<uint8_t> PeerReads(size_t size) {
        std::vector<uint8_t> got(size);
        size_t have = 0;
        while (have < size) {
            pollfd p{mPeer, POLLIN, 0};
            if (poll(&p, 1, kPollWaitMs) <= 0) break;
            ssize_t n = read(mPeer, got.data() + have, size - have);
            if (n <= 0) break;
            have += size_t(n);
        }
        got.resize(have);
        return got;
    }
    // True when the peer sees the end of the stream within waitMs.
    bool PeerSeesTheEnd(int waitMs) {
        pollfd p{mPeer, POLLIN, 0};
        uint8_t byte;
        return poll(&p, 1, waitMs) == 1 && read(mPeer, &byte, 1) == 0;
    }

    // The peer sends data frames numbered first .. first + count - 1.
    void PeerSends(uint32_t first, uint32_t count) {
        std::vector<uint8_t> bytes;
        for (uint32_t n = first; n < first + count; ++n) {
            std::vector<uint8_t> f = DpFrameData(n, 0, Bytes(20, uint8_t(n)));
            bytes.insert(bytes.end(), f.begin(), f.end());
        }
        ASSERT_EQ(write(mPeer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // The owner's reading thread: takes what its queue holds until it has `count` numbers,
    // waiting on its event, or reading the link itself when asked to. False when nothing came
    // for kHandOffWaitMs.
    bool TakeUntil(size_t count, bool readWhileWaiting) {
        auto ready = [this] { return !mQueue.empty(); };
        auto last = std::chrono::steady_clock::now();
        for (;;) {
            {
                std::lock_guard guard(mLoop.lock);
                if (!mQueue.empty()) last = std::chrono::steady_clock::now();
                mTaken.insert(mTaken.end(), mQueue.begin(), mQueue.end());
                mQueue.clear();
            }
            if (mTaken.size() >= count) return true;
            if (std::chrono::steady_clock::now() - last > std::chrono::milliseconds(kHandOffWaitMs))
                return false;
            if (!readWhileWaiting || !mLoop.ReadWhileWaiting(100, ready)) mEvent.Wait(100);
        }
    }
    std::vector<uint32_t> Numbers(uint32_t count) {
        std::vector<uint32_t> v(count);
        for (uint32_t i = 0; i < count; ++i) v[i] = i;
        return v;
    }

    cDpIoLoop mLoop;
    sDpLink* mLink = nullptr;
    int mPeer = -1;
    cKernelEvent mEvent{false};
    cDpReceiveSignal mSignal;
    // Under the loop's lock.
    std::vector<uint32_t> mClosed;
    std::vector<uint32_t> mQueue;
    std::vector<bool> mHeardOnLoop;  // per frame delivered: on the loop's thread
    size_t mClosedAfter = 0;         // frames delivered before the close
    // The reading thread's.
    std::vector<uint32_t> mTaken;
};

}  // namespace

TEST_F(IoLoopHandOff, WhatASenderCouldNotWriteGoesAheadOfWhatOthersQueuedMeanwhile) {
    const std::vector<uint8_t> a = Bytes(1000, 1), b = Bytes(300, 100), c = Bytes(200, 200);
    {
        std::lock_guard guard(mLoop.lock);
        ASSERT_TRUE(mLoop.Claim(*mLink));
        // A second sender finds the link held and queues behind it.
        EXPECT_FALSE(mLoop.Claim(*mLink));
        ASSERT_TRUE(mLoop.Queue(*mLink, b));
        ASSERT_TRUE(mLoop.Queue(*mLink, c));
    }
    // The socket took only part of the first frame.
    ASSERT_EQ(cDpIoLoop::WriteNow(mLink->fd, std::span(a).first(400)), 400);
    {
        std::lock_guard guard(mLoop.lock);
        ASSERT_TRUE(mLoop.Settle(*mLink, a, 400));
    }
    std::vector<uint8_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    EXPECT_EQ(PeerReads(all.size()), all);
    // Free again once nothing waits (the loop may have queued a keep-alive of its own by now,
    // which it writes first). A claim is settled only when it was taken: a settle without one
    // would leave the loop's count of writers below zero and its stop waiting for ever.
    bool claimed = false;
    for (int tries = 0; tries < 1000 && !claimed; ++tries) {
        {
            std::lock_guard guard(mLoop.lock);
            claimed = mLoop.Claim(*mLink);
            if (claimed) {
                EXPECT_TRUE(mLoop.Settle(*mLink, {}, 0));
            }
        }
        if (!claimed) kernel_sleep_ms(5);
    }
    EXPECT_TRUE(claimed) << "a link with nothing waiting is free again";
}

TEST_F(IoLoopHandOff, ALinkDroppedWhileASenderWritesClosesOnlyAfterTheWrite) {
    const std::vector<uint8_t> a = Bytes(500, 7);
    {
        std::lock_guard guard(mLoop.lock);
        ASSERT_TRUE(mLoop.Claim(*mLink));
        mLoop.Drop(*mLink, kDpDropGarbage);
    }
    EXPECT_FALSE(PeerSeesTheEnd(200)) << "the socket closed under its sender";
    ASSERT_EQ(cDpIoLoop::WriteNow(mLink->fd, a), ssize_t(a.size()));
    {
        std::lock_guard guard(mLoop.lock);
        EXPECT_FALSE(mLoop.Settle(*mLink, a, ssize_t(a.size())));
        EXPECT_EQ(mClosed, std::vector<uint32_t>{kDpDropGarbage});
    }
    EXPECT_EQ(PeerReads(a.size()), a);
    EXPECT_TRUE(PeerSeesTheEnd(kPollWaitMs));
}

TEST_F(IoLoopHandOff, AFailedWriteDropsTheLinkAndStopWaitsForTheSender) {
    std::atomic<bool> stopped{false};
    {
        std::lock_guard guard(mLoop.lock);
        ASSERT_TRUE(mLoop.Claim(*mLink));
    }
    std::jthread stopper([&] {
        mLoop.Stop();
        stopped = true;
    });
    close(mPeer);
    mPeer = -1;
    const std::vector<uint8_t> a = Bytes(100, 3);
    const ssize_t written = cDpIoLoop::WriteNow(mLink->fd, a);
    EXPECT_EQ(written, -1);
    for (int i = 0; i < 20 && !stopped.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(stopped.load()) << "the loop closed a socket being written";
    {
        std::lock_guard guard(mLoop.lock);
        EXPECT_FALSE(mLoop.Settle(*mLink, a, written));
        EXPECT_EQ(mClosed, std::vector<uint32_t>{kDpDropClosed});
    }
    stopper.join();
    EXPECT_TRUE(stopped.load());
}

TEST_F(IoLoopHandOff, FramesReadByAWaiterOrByTheLoopArriveOnceAndInOrder) {
    // The loop reads while nobody waits.
    PeerSends(0, 100);
    ASSERT_TRUE(TakeUntil(100, false));
    // A waiter takes the reading over; a frame split across the hand-over arrives whole.
    std::vector<uint8_t> split = DpFrameData(100, 0, Bytes(20, 100));
    ASSERT_EQ(write(mPeer, split.data(), 7), 7);
    std::jthread peer([&] {
        ASSERT_EQ(write(mPeer, split.data() + 7, split.size() - 7), ssize_t(split.size() - 7));
        for (uint32_t n = 101; n < 300; n += 20) {
            PeerSends(n, std::min(20u, 300 - n));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    ASSERT_TRUE(TakeUntil(300, true));
    peer.join();
    // A waiter that stays away gives the reading back: what comes meanwhile still arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PeerSends(300, 100);
    ASSERT_TRUE(TakeUntil(400, false));
    // And takes it again.
    PeerSends(400, 100);
    ASSERT_TRUE(TakeUntil(500, true));

    EXPECT_EQ(mTaken, Numbers(500));
    std::lock_guard guard(mLoop.lock);
    ASSERT_EQ(mHeardOnLoop.size(), 500u);
    for (size_t i = 0; i < 100; ++i) EXPECT_TRUE(mHeardOnLoop[i]) << "frame " << i;
    for (size_t i = 300; i < 400; ++i) EXPECT_TRUE(mHeardOnLoop[i]) << "frame " << i;
    EXPECT_TRUE(std::count(mHeardOnLoop.begin() + 100, mHeardOnLoop.begin() + 300, false) > 0)
        << "the waiter never read";
    EXPECT_TRUE(mClosed.empty());
}

TEST_F(IoLoopHandOff, AWaiterHearsAPeersLastFramesBeforeItsCloseAndLetsTheLoopCloseIt) {
    auto ready = [this] { return !mQueue.empty(); };
    // The reading is handed over first (the wake makes the waiter return once it has it), so
    // the close below is the waiter's to read.
    {
        std::lock_guard guard(mLoop.lock);
        mLoop.Interrupt();
    }
    ASSERT_TRUE(mLoop.ReadWhileWaiting(kHandOffWaitMs, ready));
    std::future<void> waiter = std::async(std::launch::async, [&] {
        for (int i = 0; i < 100; ++i) {
            {
                std::lock_guard guard(mLoop.lock);
                if (!mClosed.empty()) return;
            }
            if (!mLoop.ReadWhileWaiting(100, [] { return false; })) mEvent.Wait(100);
        }
    });
    PeerSends(0, 3);
    shutdown(mPeer, SHUT_WR);
    ASSERT_EQ(waiter.wait_for(std::chrono::milliseconds(kHandOffWaitMs)),
              std::future_status::ready);
    {
        std::lock_guard guard(mLoop.lock);
        EXPECT_EQ(mQueue, Numbers(3));
        EXPECT_EQ(mClosed, std::vector<uint32_t>{kDpDropClosed});
        EXPECT_EQ(mClosedAfter, 3u);
    }
    EXPECT_TRUE(PeerSeesTheEnd(kHandOffWaitMs))
        << "the loop did not close a link the waiter let go";
}

TEST_F(IoLoopHandOff, AWaiterIsEndedByAWakeOrByStopAndNoneComesInAfterStop) {
    auto never = [] { return false; };
    auto waitFor = [&] {
        return std::async(std::launch::async, [&] { return mLoop.ReadWhileWaiting(60000, never); });
    };
    // A wake given before the wait is not lost.
    {
        std::lock_guard guard(mLoop.lock);
        mLoop.Interrupt();
    }
    std::future<bool> first = waitFor();
    ASSERT_EQ(first.wait_for(std::chrono::milliseconds(kHandOffWaitMs)), std::future_status::ready);
    EXPECT_TRUE(first.get());
    // One given during the wait ends it (the loop has handed the reading over by then).
    std::future<bool> second = waitFor();
    ASSERT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    {
        std::lock_guard guard(mLoop.lock);
        mLoop.Interrupt();
    }
    ASSERT_EQ(second.wait_for(std::chrono::milliseconds(kHandOffWaitMs)),
              std::future_status::ready);
    EXPECT_TRUE(second.get());
    // Stop ends a waiter in its poll before it closes the socket under it.
    std::future<bool> third = waitFor();
    ASSERT_EQ(third.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    std::future<void> stop = std::async(std::launch::async, [&] { mLoop.Stop(); });
    ASSERT_EQ(stop.wait_for(std::chrono::milliseconds(kHandOffWaitMs)), std::future_status::ready);
    ASSERT_EQ(third.wait_for(std::chrono::milliseconds(kHandOffWaitMs)), std::future_status::ready);
    third.get();
    EXPECT_FALSE(mLoop.ReadWhileWaiting(60000, never));
}
