// The hand-off between a sender writing to a link outside the loop's lock and the loop, on a
// socket pair: what reaches the peer, in what order, and when the socket may close.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "Platform/DirectPlay/Link.h"

namespace {
constexpr int kPollWaitMs = 5000;

class IoLoopHandOff : public ::testing::Test {
  protected:
    void SetUp() override {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        mPeer = pair[1];
        ASSERT_EQ(fcntl(pair[0], F_SETFL, O_NONBLOCK), 0);
        cDpIoLoop::sHandlers handlers;
        handlers.accepted = [](sDpLink&) {};
        handlers.frame = [](sDpLink&, const sDpFrame&) {};
        handlers.closed = [this](sDpLink&, uint32_t reason) { mClosed.push_back(reason); };
        handlers.full = [] { return false; };
        ASSERT_TRUE(mLoop.Start(-1, handlers, sDpTiming{}, sDpLimits{}));
        std::lock_guard guard(mLoop.lock);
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

    cDpIoLoop mLoop;
    sDpLink* mLink = nullptr;
    int mPeer = -1;
    std::vector<uint32_t> mClosed;
};

std::vector<uint8_t> Bytes(size_t size, uint8_t first) {
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(first + i);
    return b;
}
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
    std::lock_guard guard(mLoop.lock);
    EXPECT_TRUE(mLoop.Claim(*mLink)) << "a link with nothing waiting is free again";
    EXPECT_TRUE(mLoop.Settle(*mLink, {}, 0));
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
