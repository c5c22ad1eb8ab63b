#include "Platform/DirectPlay/Link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Platform/Clock.h"
#include "Platform/Kernel.h"

namespace {
constexpr int kPollMs = 50;
// Reads per link and turn, so one busy peer cannot starve the others.
constexpr int kReadsPerTurn = 16;
constexpr size_t kReadChunk = 65536;
// Frames gathered into one write to a peer.
constexpr int kGatherFrames = 64;
// How long accepting pauses when the system cannot give a new connection a descriptor.
constexpr uint32_t kAcceptBackOffMs = 250;
// A waiter out of its poll this long (busy with what it received, or gone) gives the reading of
// the links back to the loop at its next turn.
constexpr uint32_t kWaiterAwayMs = 20;

bool OutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

void SetNoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}
uint32_t Left(uint32_t start, uint32_t timeoutMs) {
    uint32_t spent = clock_ms() - start;
    return spent >= timeoutMs ? 0 : timeoutMs - spent;
}
}  // namespace

int DpListen(uint16_t port, uint16_t* boundPort) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof at;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        close(fd);
        return -1;
    }
    if (boundPort) *boundPort = ntohs(at.sin_port);
    return fd;
}

int DpConnect(const std::string& host, uint16_t port, uint32_t timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return -1;
    sockaddr_in at = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    at.sin_port = htons(port);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    SetNoDelay(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        if (errno != EINPROGRESS) {
            close(fd);
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (poll(&p, 1, int(timeoutMs)) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

void DpCloseSocket(int fd) {
    if (fd >= 0) close(fd);
}

bool DpWriteAll(int fd, const std::vector<uint8_t>& bytes, uint32_t timeoutMs) {
    uint32_t start = clock_ms();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        uint32_t left = Left(start, timeoutMs);
        if (left == 0 || poll(&p, 1, int(left)) < 0) return false;
    }
    return true;
}

bool DpReadFrame(int fd, cDpFrameReader& reader, sDpFrame* frame, uint32_t timeoutMs) {
    uint32_t start = clock_ms();
    uint8_t chunk[4096];
    for (;;) {
        if (reader.Next(frame)) {
            // A keep-alive may come between any two frames.
            if (frame->kind == kDpFrameKeepAlive) continue;
            return DpFrameWellFormed(*frame);
        }
        if (reader.Bad()) return false;
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            reader.Feed(std::span(chunk, size_t(n)));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
        pollfd p{fd, POLLIN, 0};
        uint32_t left = Left(start, timeoutMs);
        if (left == 0 || poll(&p, 1, int(left)) < 0) return false;
    }
}

// ---- the loop ----------------------------------------------------------------------------------

cDpIoLoop::~cDpIoLoop() {
    Stop();
}

bool cDpIoLoop::Start(int listenFd, sHandlers handlers, const sDpTiming& timing,
                      const sDpLimits& limits) {
    if (mThread.joinable()) return false;
    if (pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    mWaiterWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (mWaiterWake < 0) {
        for (int& fd : mWake) {
            DpCloseSocket(fd);
            fd = -1;
        }
        return false;
    }
    mHandlers = std::move(handlers);
    mTiming = timing;
    mLimits = limits;
    mListenFd = listenFd;
    mAcceptPaused = false;
    mChunk.resize(kReadChunk);
    mWaiterChunk.resize(kReadChunk);
    mStop.store(false);
    mWakePending.store(false);
    mReadBy = eReader::kLoop;
    mWaiterWants = false;
    mWaiterInterrupted = false;
    mStopping = false;
    mQueuedTotal = 0;
    mThread = std::thread([this] { Run(); });
    return true;
}

void cDpIoLoop::Stop() {
    {
        // No waiter comes in from here on; one waiting for the reading stops waiting.
        std::lock_guard guard(lock);
        mStopping = true;
        mWaiterChanged.notify_all();
    }
    WakeWaiter();
    if (mThread.joinable()) {
        mStop.store(true);
        Wake();
        mThread.join();
    }
    mLoopThread.store(std::thread::id());
    std::unique_lock guard(lock);
    // A sender still writing to a socket keeps it open until it settles (writes never block);
    // a waiter still reading leaves its poll at once (woken above).
    mClaimsSettled.wait(guard, [this] { return mClaims == 0; });
    mWaiterChanged.wait(guard, [this] { return !mWaiterInside; });
    for (auto& link : mLinks) {
        // Unread input at close would turn the close into a reset.
        (void)Linger(*link);
        DpCloseSocket(link->fd);
    }
    mLinks.clear();
    mQueuedTotal = 0;
    DpCloseSocket(mListenFd);
    mListenFd = -1;
    for (int& fd : mWake) {
        DpCloseSocket(fd);
        fd = -1;
    }
    DpCloseSocket(mWaiterWake);
    mWaiterWake = -1;
}

sDpLink* cDpIoLoop::Add(int fd) {
    auto link = std::make_unique<sDpLink>();
    link->fd = fd;
    link->lastHeardMs = link->lastSentMs = link->admitSinceMs = clock_ms();
    mLinks.push_back(std::move(link));
    return mLinks.back().get();
}

bool cDpIoLoop::Queue(sDpLink& link, std::vector<uint8_t> frame) {
    if (link.drop || link.lingering || link.fd < 0) return false;
    const size_t overhead = DpFrameOverhead(frame.size());
    if (!Fits(link, frame.size() + overhead)) {
        Drop(link, kDpDropQueueFull);
        return false;
    }
    link.outBytes += frame.size();
    link.outOverhead += overhead;
    mQueuedTotal += frame.size() + overhead;
    link.out.push_back(std::move(frame));
    KeepWithinTotal();
    if (link.drop) return false;
    // A sender writing to the link wakes the loop when it settles.
    if (!link.writing) Wake();
    return true;
}

bool cDpIoLoop::Fits(const sDpLink& link, size_t cost) const {
    const size_t queued = std::min(link.outBytes + link.outOverhead, mLimits.maxQueuedBytes);
    return cost <= mLimits.maxQueuedBytes - queued;
}

void cDpIoLoop::KeepWithinTotal() {
    auto cost = [](const sDpLink& l) { return l.outBytes + l.outOverhead; };
    while (mQueuedTotal > mLimits.maxTotalQueuedBytes) {
        sDpLink* most = nullptr;
        for (auto& l : mLinks)
            if (!l->drop && l->outBytes > 0 && (!most || cost(*l) > cost(*most))) most = l.get();
        if (!most) break;
        Drop(*most, kDpDropQueueFull);
    }
}

bool cDpIoLoop::Claim(sDpLink& link) {
    // Behind frames already waiting, or on a link that is closing, a frame takes its turn in
    // the queue, so a peer's frames never pass each other.
    if (!link.out.empty() || link.writing || link.drop || link.lingering || link.closeWhenSent ||
        link.fd < 0)
        return false;
    link.writing = true;
    ++mClaims;
    return true;
}

ssize_t cDpIoLoop::WriteNow(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return -1;
    }
    return ssize_t(done);
}

bool cDpIoLoop::Settle(sDpLink& link, std::span<const uint8_t> frame, ssize_t written) {
    link.writing = false;
    if (--mClaims == 0) mClaimsSettled.notify_all();
    if (link.drop) {
        // Dropped meanwhile (its peer closed, another sender overfilled it): the loop closes
        // it now that it is free.
        Wake();
        return false;
    }
    if (written < 0) {
        Drop(link, kDpDropClosed);
        return false;
    }
    if (written > 0) link.lastSentMs = clock_ms();
    const size_t rest = frame.size() - size_t(written);
    if (rest > 0) {
        const size_t overhead = DpFrameOverhead(rest);
        if (!Fits(link, rest + overhead)) {
            Drop(link, kDpDropQueueFull);
            return false;
        }
        // Nothing was written from the queue while the link was claimed, so the rest goes
        // whole before what other senders queued meanwhile.
        link.out.emplace_front(frame.begin() + std::ptrdiff_t(written), frame.end());
        link.outBytes += rest;
        link.outOverhead += overhead;
        mQueuedTotal += rest + overhead;
        KeepWithinTotal();
        if (link.drop) return false;
    }
    // What other senders queued meanwhile is the loop's to write.
    if (!link.out.empty()) Wake();
    return true;
}

bool cDpIoLoop::Send(std::unique_lock<std::mutex>& held, sDpLink& link,
                     std::span<const uint8_t> frame) {
    if (!Claim(link)) return Queue(link, std::vector<uint8_t>(frame.begin(), frame.end()));
    held.unlock();
    ssize_t written = WriteNow(link.fd, frame);
    held.lock();
    return Settle(link, frame, written);
}

void cDpIoLoop::HoldReading(sDpLink& link, bool hold) {
    if (link.readingHeld == hold) return;
    link.readingHeld = hold;
    // The loop and a waiter poll again, with the link or without it.
    Wake();
    WakeWaiter();
}

void cDpIoLoop::Drop(sDpLink& link, uint32_t reason) {
    if (link.drop) return;
    link.drop = true;
    // What waited for it goes now, not when the socket closes at the end of the turn.
    std::deque<std::vector<uint8_t>>().swap(link.out);
    mThrownAway += link.outBytes + link.outOverhead;
    mQueuedTotal -= std::min(mQueuedTotal, link.outBytes + link.outOverhead);
    link.outBytes = 0;
    link.outOverhead = 0;
    link.outOffset = 0;
    mHandlers.closed(link, reason);
    Wake();
    // The waiter lets go of it, so the loop can close it.
    if (link.waiterPolls) WakeWaiter();
}

void cDpIoLoop::Wake() {
    if (mWake[1] < 0) return;
    // The loop writes what its own handlers queued before it polls again.
    if (std::this_thread::get_id() == mLoopThread.load(std::memory_order_relaxed)) return;
    if (mWakePending.exchange(true)) return;
    uint8_t one = 1;
    ssize_t ignored = write(mWake[1], &one, 1);  // a full pipe already wakes the loop
    (void)ignored;
}

cDpIoLoop::eReadEnd cDpIoLoop::ReadFrom(sDpLink& link, std::vector<uint8_t>& chunk, bool* heard) {
    for (int turn = 0; turn < kReadsPerTurn; ++turn) {
        ssize_t n = recv(link.fd, chunk.data(), chunk.size(), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return eReadEnd::kClosed;
        if (n < 0) return eReadEnd::kOpen;
        link.in.Feed(std::span(chunk.data(), size_t(n)));
        *heard = true;
        if (size_t(n) < chunk.size()) return eReadEnd::kOpen;
        // Nothing is delivered until the lock is taken, so a turn reads a chunk's worth, or
        // the one frame that needs more, and no more: the reader holds what it did when each
        // chunk was delivered as it came.
        if (link.in.Buffered() >= std::max(kReadChunk, link.in.NextFrameBytes()))
            return eReadEnd::kOpen;
    }
    return eReadEnd::kOpen;
}

void cDpIoLoop::Deliver(sDpLink& link) {
    sDpFrame& frame = mFrame;
    bool garbage = false;
    while (!link.drop && link.in.Next(&frame)) {
        if (!DpFrameWellFormed(frame)) {
            garbage = true;
            break;
        }
        mHandlers.frame(link, frame);
    }
    // A peer that speaks garbage is cut off whole: nothing after it can be trusted.
    if (!link.drop && (garbage || link.in.Bad())) Drop(link, kDpDropGarbage);
}

void cDpIoLoop::Heard(sDpLink& link, eReadEnd end, bool heard, uint32_t now) {
    if (heard) link.lastHeardMs = now;
    if (link.lingering) {
        // What a lingering link's peer says is thrown away (it may have begun to linger while
        // a waiter read it); its close ends it.
        if (end == eReadEnd::kClosed) link.drop = true;
        return;
    }
    // What was read before the peer closed is heard before its close.
    if (!link.drop) Deliver(link);
    if (!link.drop && end == eReadEnd::kClosed) Drop(link, kDpDropClosed);
}

void cDpIoLoop::WriteTo(sDpLink& link) {
    if (link.writing) return;  // its sender writes; what waits is ours once it settles
    iovec gather[kGatherFrames];
    while (!link.out.empty()) {
        int count = 0;
        for (auto it = link.out.begin(); it != link.out.end() && count < kGatherFrames; ++it) {
            size_t skip = count == 0 ? link.outOffset : 0;
            gather[count].iov_base = it->data() + skip;
            gather[count].iov_len = it->size() - skip;
            ++count;
        }
        msghdr message{};
        message.msg_iov = gather;
        message.msg_iovlen = size_t(count);
        ssize_t n = sendmsg(link.fd, &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            Drop(link, kDpDropClosed);
            return;
        }
        link.outBytes -= size_t(n);
        mQueuedTotal -= std::min(mQueuedTotal, size_t(n));
        link.lastSentMs = clock_ms();
        size_t left = size_t(n);
        while (!link.out.empty() && left >= link.out.front().size() - link.outOffset) {
            left -= link.out.front().size() - link.outOffset;
            const size_t overhead = DpFrameOverhead(link.out.front().size());
            link.outOverhead -= std::min(link.outOverhead, overhead);
            mQueuedTotal -= std::min(mQueuedTotal, overhead);
            link.out.pop_front();
            link.outOffset = 0;
        }
        link.outOffset += left;
        if (!link.out.empty() && link.outOffset > 0) return;  // the socket is full
    }
    if (link.closeWhenSent) {
        link.closeWhenSent = false;
        link.lingering = true;
        link.lastHeardMs = clock_ms();
        // A FIN after the last byte, never a reset: a close with the peer's words unread
        // would throw away what is still in our send buffer.
        shutdown(link.fd, SHUT_WR);
        mHandlers.closed(link, kDpDropNone);
    }
}

bool cDpIoLoop::Linger(sDpLink& link) {
    // As much as one turn reads from a live link: a peer that keeps talking cannot hold the
    // loop here (the loss bound ends its lingering).
    std::vector<uint8_t>& chunk = mChunk;
    chunk.resize(kReadChunk);  // Stop may come here without a Start
    for (int turn = 0; turn < kReadsPerTurn; ++turn) {
        ssize_t n = recv(link.fd, chunk.data(), chunk.size(), 0);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        return true;  // the peer closed too (or the link broke)
    }
    return false;
}

bool cDpIoLoop::Busy() const {
    for (const auto& link : mLinks)
        if (!link->drop && (!link->out.empty() || link->writing || link->lingering)) return true;
    return false;
}

void cDpIoLoop::Run() {
    mLoopThread.store(std::this_thread::get_id());
    std::vector<pollfd> polls;
    struct sPolled {
        sDpLink* link;
        bool read;       // this thread reads it this turn: live or lingering when it began
        bool lingering;  // as it was then
        eReadEnd end = eReadEnd::kOpen;
        bool heard = false;
    };
    std::vector<sPolled> polled;
    std::vector<int> accepted;
    std::vector<int> closing;
    bool giveBack = false;
    while (!mStop.load()) {
        {
            std::lock_guard guard(lock);
            polls.clear();
            polled.clear();
            polls.push_back({mWake[0], POLLIN, 0});
            if (mAcceptPaused && int32_t(clock_ms() - mAcceptAgainMs) >= 0) mAcceptPaused = false;
            // While paused the socket stays out of the poll; a negative descriptor is skipped.
            if (mListenFd >= 0) polls.push_back({mAcceptPaused ? -1 : mListenFd, POLLIN, 0});
            bool full = mHandlers.full && mHandlers.full();
            // While a waiter reads the live links, this thread only writes to them (and
            // reads the lingering ones).
            const bool reads = LoopReadsThisTurn(clock_ms());
            for (auto& link : mLinks) {
                const bool read = !link->drop && (link->lingering || reads);
                const bool held = (full || link->readingHeld) && !link->lingering;
                short events = held || !read ? 0 : POLLIN;
                // Silence we chose is not the peer's.
                if (held) link->lastHeardMs = clock_ms();
                if (!link->out.empty() && !link->writing) events |= POLLOUT;
                // A socket polled for nothing still reports a hang-up, which is the waiter's to
                // read: it is left out rather than spun on.
                int fd = events == 0 && !reads ? -1 : link->fd;
                polls.push_back({fd, events, 0});
                polled.push_back({link.get(), read, link->lingering});
            }
        }
        if (poll(polls.data(), polls.size(), kPollMs) < 0 && errno != EINTR) {
            EndOnPollFailure();
            break;
        }
        // The sockets are read without the lock, so senders on other threads are not held up
        // by the reading. Only this thread reads a link, feeds its frame reader, closes its
        // socket or takes it out of the list, so the links polled are all still there; what
        // other threads may change meanwhile (a drop, the queue) is looked at under the lock.
        size_t first = 1;
        if (mListenFd >= 0) {
            first = 2;
            if (polls[1].revents & POLLIN) {
                int fd;
                while ((fd = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >=
                       0) {
                    SetNoDelay(fd);
                    accepted.push_back(fd);
                }
                // The connections already in are served meanwhile; the new one waits in the
                // listen queue until a descriptor is free again: at the end of this turn when
                // the owner closes a link for it, else after a pause.
                if (OutOfDescriptors(errno)) {
                    std::lock_guard guard(lock);
                    if (!mHandlers.noDescriptor || !mHandlers.noDescriptor()) {
                        mAcceptPaused = true;
                        mAcceptAgainMs = clock_ms() + kAcceptBackOffMs;
                    }
                }
            }
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            sPolled& p = polled[i];
            if (!p.read || !(polls[first + i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (p.lingering)
                p.end = Linger(*p.link) ? eReadEnd::kClosed : eReadEnd::kOpen;
            else
                p.end = ReadFrom(*p.link, mChunk, &p.heard);
        }
        {
            std::lock_guard guard(lock);
            // Wakes come under the lock too: whatever is queued after this turn writes a byte of
            // its own.
            mWakePending.store(false);
            uint8_t drain[64];
            while (read(mWake[0], drain, sizeof drain) > 0) {
            }
            // A waiter polls the links it found when it began: a new one is read once it
            // begins again.
            if (!accepted.empty()) WakeWaiter();
            for (int fd : accepted) mHandlers.accepted(*Add(fd));
            accepted.clear();
            uint32_t heardMs = clock_ms();
            for (size_t i = 0; i < polled.size(); ++i) {
                sPolled& p = polled[i];
                sDpLink& link = *p.link;
                // A link a waiter reads is its to deliver.
                if (p.read) Heard(link, p.end, p.heard, heardMs);
                if (p.lingering) continue;
                if (!link.drop && (polls[first + i].revents & POLLOUT)) WriteTo(link);
            }
            uint32_t now = clock_ms();
            for (auto& link : mLinks) {
                if (link->drop) continue;
                if (link->lingering) {
                    if (uint32_t(now - link->lastHeardMs) >= mTiming.lostAfterMs) link->drop = true;
                    continue;
                }
                // What a handler queued this turn goes out now rather than after the next poll.
                if (!link->out.empty()) WriteTo(*link);
                if (link->drop || link->lingering) continue;
                if (uint32_t(now - link->lastHeardMs) >= mTiming.lostAfterMs) {
                    Drop(*link, kDpDropSilent);
                } else if (!link->admitted &&
                           uint32_t(now - link->admitSinceMs) >= mTiming.joinMs) {
                    Drop(*link, kDpDropJoinTimeout);
                } else if (uint32_t(now - link->lastSentMs) >= mTiming.keepAliveMs &&
                           link->out.empty() && !link->writing) {
                    Queue(*link, DpFrame(kDpFrameKeepAlive));
                    link->lastSentMs = now;
                }
                if (mHandlers.tick && !link->drop && !link->lingering) mHandlers.tick(*link, now);
            }
            if (mHandlers.turn) mHandlers.turn(now);
            for (auto it = mLinks.begin(); it != mLinks.end();) {
                // A claimed link is closed once its sender has settled (which wakes us), one in
                // a waiter's poll once the waiter let go of it (likewise).
                if ((*it)->drop && !(*it)->writing && !(*it)->waiterPolls) {
                    closing.push_back((*it)->fd);
                    it = mLinks.erase(it);
                } else {
                    ++it;
                }
            }
            giveBack = mThrownAway >= kDpGiveBackAfterBytes;
            if (giveBack) mThrownAway = 0;
        }
        // No other thread holds these links any more: the closed handler forgot them.
        for (int fd : closing) DpCloseSocket(fd);
        closing.clear();
        if (mHandlers.turnDone) mHandlers.turnDone();
        if (giveBack) kernel_release_free_memory();
    }
}

void cDpIoLoop::EndOnPollFailure() {
    // Nothing can be heard or sent from here on: every link is lost, and its owner is told so
    // rather than left waiting on a loop that no longer runs.
    std::vector<int> closing;
    {
        std::lock_guard guard(lock);
        mStopping = true;
        mWaiterChanged.notify_all();
        for (auto& link : mLinks) {
            if (link->lingering)
                link->drop = true;  // its owner has already let it go
            else if (!link->drop)
                Drop(*link, kDpDropClosed);
        }
        for (auto it = mLinks.begin(); it != mLinks.end();) {
            if (!(*it)->writing && !(*it)->waiterPolls) {
                closing.push_back((*it)->fd);
                it = mLinks.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int fd : closing) DpCloseSocket(fd);
    if (mHandlers.turnDone) mHandlers.turnDone();
}

bool cDpIoLoop::LoopReadsThisTurn(uint32_t now) {
    if (mWaiterWants) {
        mReadBy = eReader::kWaiter;
        mWaiterWants = false;
        mWaiterLeftMs = now;
        mWaiterChanged.notify_all();
    } else if (mReadBy == eReader::kWaiter && !mWaiterInside &&
               uint32_t(now - mWaiterLeftMs) >= kWaiterAwayMs) {
        mReadBy = eReader::kLoop;
    }
    return mReadBy == eReader::kLoop;
}

bool cDpIoLoop::ReadWhileWaiting(uint32_t timeoutMs, const std::function<bool()>& ready) {
    std::unique_lock guard(lock);
    if (mStopping || mWaiterInside || mWaiterWants) return false;
    if (ready()) return true;
    if (mHandlers.full && mHandlers.full()) return false;
    if (mReadBy != eReader::kWaiter) {
        // The loop may be polling the links right now: it hands them over at its next turn,
        // which this wake brings at once. What it reads meanwhile it delivers as before.
        mWaiterWants = true;
        Wake();
        bool handed = mWaiterChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            return mReadBy == eReader::kWaiter || mStopping;
        });
        mWaiterWants = false;
        if (!handed || mStopping) return false;
    }
    // Wakes that came before now are for messages ready() sees.
    uint64_t wakes;
    ssize_t ignored = read(mWaiterWake, &wakes, sizeof wakes);
    (void)ignored;
    if (ready() || std::exchange(mWaiterInterrupted, false)) return true;
    mWaiterPolls.clear();
    mWaiterLinks.clear();
    mWaiterPolls.push_back({mWaiterWake, POLLIN, 0});
    for (auto& link : mLinks) {
        if (link->drop || link->lingering || link->fd < 0 || link->readingHeld) continue;
        link->waiterPolls = true;
        mWaiterLinks.push_back(link.get());
        mWaiterPolls.push_back({link->fd, POLLIN, 0});
    }
    mWaiterInside = true;
    mWaiterPolling.store(true);
    guard.unlock();

    // The links are read without the lock, as the loop reads them: senders are not held up.
    // Only this thread reads them meanwhile, and none of them is closed or freed.
    struct sRead {
        eReadEnd end = eReadEnd::kOpen;
        bool read = false;
        bool heard = false;
    };
    std::vector<sRead> reads(mWaiterLinks.size());
    if (poll(mWaiterPolls.data(), mWaiterPolls.size(), int(timeoutMs)) > 0) {
        for (size_t i = 0; i < mWaiterLinks.size(); ++i) {
            if (!(mWaiterPolls[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            reads[i].read = true;
            reads[i].end = ReadFrom(*mWaiterLinks[i], mWaiterChunk, &reads[i].heard);
        }
    }

    guard.lock();
    mWaiterPolling.store(false);
    mWaiterInterrupted = false;  // this wait ends now: a wake given during it is answered
    mWaiterThread = std::this_thread::get_id();
    const uint32_t now = clock_ms();
    bool dropped = false;
    for (size_t i = 0; i < mWaiterLinks.size(); ++i) {
        sDpLink& link = *mWaiterLinks[i];
        const sRead& r = reads[i];
        link.waiterPolls = false;
        if (r.read) Heard(link, r.end, r.heard, now);
        dropped = dropped || link.drop;
    }
    mWaiterThread = std::thread::id();
    mWaiterInside = false;
    mWaiterLeftMs = clock_ms();
    mWaiterChanged.notify_all();
    // The links dropped meanwhile are the loop's to close.
    if (dropped) Wake();
    return true;
}

void cDpIoLoop::WakeWaiter() {
    if (mWaiterWake < 0 || !mWaiterPolling.load()) return;
    uint64_t one = 1;
    ssize_t ignored = write(mWaiterWake, &one, sizeof one);
    (void)ignored;
}

void cDpReceiveSignal::Queued(cDpIoLoop& loop) {
    if (loop.OnLoopThread()) {
        mPending.store(true);
    } else if (!loop.OnWaiterThread()) {
        if (cKernelEvent* event = mEvent.load()) event->Set();
        loop.WakeWaiter();
    }
}

void cDpReceiveSignal::TurnDone(cDpIoLoop& loop) {
    if (!mPending.exchange(false)) return;
    if (cKernelEvent* event = mEvent.load()) event->Set();
    loop.WakeWaiter();
}

size_t DpRaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : size_t(limit.rlim_cur);
}

uint32_t DpLocalHostAddress(char* text, size_t size) {
    char name[129] = {};
    if (gethostname(name, sizeof name - 1) != 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return 0;
    in_addr address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    if (text && size) {
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, dotted, sizeof dotted);
        std::snprintf(text, size, "%s", dotted);
    }
    return address.s_addr;
}
