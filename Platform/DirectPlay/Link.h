#pragma once
// The sockets under the session layer: one I/O thread per client or server object polls its
// links (and the server's listening socket), reads whole frames, writes what is queued and
// keeps quiet links alive. It reads the sockets without the loop's lock; the owner's handlers
// then run on that thread under the lock, which the owner's operations take too. A frame sent to a
// link with nothing waiting goes to its socket at once from the sending thread, outside the lock
// (Claim, WriteNow, Settle); only what the socket does not take is queued for the loop, which then
// writes every frame waiting for a peer in one gathered write. The owner's thread that waits for
// messages may read the sockets itself while it waits (ReadWhileWaiting): the frames then reach
// their handlers, and the messages their reader, without another thread woken to hand them over.
#include <poll.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Platform/DirectPlay/Frame.h"
#include "Platform/DirectPlay/Queue.h"

class cKernelEvent;

enum class eDpLinkState { kFresh, kChallenged, kJoined };

// What a queued frame of this many bytes takes in memory beside them.
constexpr size_t DpFrameOverhead(size_t bytes) {
    return DpQueuedCost(bytes, sizeof(std::vector<uint8_t>)) - bytes;
}
// Once this much that waited for dropped links was thrown away, the loop gives the freed
// memory back to the system after its turn: the allocator keeps it otherwise, and a crowd of
// peers that never read would leave the process at its peak long after they are gone.
inline constexpr size_t kDpGiveBackAfterBytes = 1u << 20;

struct sDpLink {
    int fd = -1;
    cDpFrameReader in;
    // Frames in the order they are to go; each peer's own queue, so what one peer is sent
    // stays in order whatever the others do. Its bytes are bounded (sDpLimits).
    std::deque<std::vector<uint8_t>> out;
    size_t outOffset = 0;  // of the first frame, already written
    size_t outBytes = 0;   // not yet written
    // What the queued frames take in memory beside their bytes (DpQueuedCost): the limits
    // bound outBytes and this together.
    size_t outOverhead = 0;
    uint32_t lastHeardMs = 0;
    uint32_t lastSentMs = 0;
    // Set by the owner once the link has done what it connected for (a server's link: made
    // its player). Until then the link is closed when joinMs pass after admitSinceMs.
    bool admitted = false;
    uint32_t admitSinceMs = 0;
    bool closeWhenSent = false;
    // Everything was written and our side shut: the loop reads and throws away what the peer
    // still says until it closes too (or the loss bound passes), so the close cannot reset the
    // connection while our last words are on their way. No handler sees the link again.
    bool lingering = false;
    bool drop = false;  // set by a handler: closed once the handlers return
    // The owner holds the peer's messages back for a while (cDpIoLoop::HoldReading): its socket
    // is not read, so what it sends waits at its end, and that silence is ours, not the peer's.
    bool readingHeld = false;
    // A sender holds the link's socket and writes to it outside the lock (cDpIoLoop::Claim):
    // nobody else writes to it, and it is neither closed nor freed, until the sender settles.
    bool writing = false;
    // In the poll of the thread reading while it waits: neither closed nor freed until it is out.
    bool waiterPolls = false;
    // The owner's.
    eDpLinkState state = eDpLinkState::kFresh;
    uint32_t playerId = 0;
    uint32_t playersMade = 0;
    std::array<uint8_t, kDpChallengeBytes> challenge{};
    // The peer's address (without its port): failed joins are paced per address.
    std::string peer;
    std::string group;  // the network it comes from (DpAddressGroup): joins take turns by it
    // A join proof that waits for its check (cDpProofPacing).
    bool proofHeld = false;
    tDpDigest heldProof{};
    // A player's creation that waits for its turn (cDpJoinPacing).
    bool createHeld = false;
    std::vector<uint8_t> heldCreate;
    uint32_t noticeMs = 0;  // when it was last told that it waits
};

class cDpIoLoop {
  public:
    struct sHandlers {
        std::function<void(sDpLink&)> accepted;
        std::function<void(sDpLink&, const sDpFrame&)> frame;
        // Why it closed (eDpDropReason); kDpDropNone when we closed it after our last words.
        std::function<void(sDpLink&, uint32_t reason)> closed;
        // True while the owner holds more unread messages than it will buffer: the sockets
        // are not read until Receive has made room, so a flooding peer fills its own socket
        // rather than our memory.
        std::function<bool()> full;
        // Once a turn, after the lock is released (may be empty).
        std::function<void()> turnDone;
        // Once a turn for every live link, under the lock, after its timers (may be empty).
        std::function<void(sDpLink&, uint32_t nowMs)> tick;
        // Once a turn, under the lock, after the links' ticks (may be empty).
        std::function<void(uint32_t nowMs)> turn;
        // The system has no descriptor for a new connection: true when the owner dropped a link
        // to make room, so accepting goes on next turn rather than pausing (may be empty).
        std::function<bool()> noDescriptor;
    };

    ~cDpIoLoop();
    // Under the lock. listenFd may be -1 (a client). The loop owns every socket handed to it.
    bool Start(int listenFd, sHandlers handlers, const sDpTiming& timing, const sDpLimits& limits);
    // Joins the thread, waits for a thread reading while it waits to leave, and closes every
    // socket; no handler runs after it returns. Not under the lock.
    void Stop();
    bool Running() const { return mThread.joinable(); }
    bool OnLoopThread() const { return std::this_thread::get_id() == mLoopThread.load(); }

    // Without the lock, by the owner's thread that waits for what the handlers hand over (one
    // such thread at a time). Rather than sleep until the loop's thread has read, delivered and
    // woken it, that thread takes over reading the links: it polls them for at most timeoutMs,
    // reads what came and runs the frame handlers itself, under the lock. The loop keeps its
    // timers, accepts, lingering links and the writes senders could not finish; it takes the
    // reading back when the waiter stays away (busy with what it received) for a few
    // milliseconds, so nothing goes unread for long. ready (called under the lock) tells
    // whether the owner already holds something for the waiter: then it returns at once.
    // True when the waiter should look at what it was handed (it may be nothing: the time ran
    // out, or WakeWaiter came); false when it cannot read here now (another thread waits so,
    // the loop is stopping or not started, the owner is full, or the loop did not hand the
    // reading over in time): then it waits on its event as before.
    bool ReadWhileWaiting(uint32_t timeoutMs, const std::function<bool()>& ready);
    // Ends a ReadWhileWaiting's poll early (a message handed over from another thread).
    void WakeWaiter();
    // Under the lock: the waiter's next (or current) ReadWhileWaiting returns at once, so a
    // waiter about to wait sees what its owner set before (a stop) without waiting it out.
    void Interrupt() {
        mWaiterInterrupted = true;
        WakeWaiter();
    }
    // Under the lock: the calling thread is a waiter running the frame handlers.
    bool OnWaiterThread() const { return std::this_thread::get_id() == mWaiterThread; }

    // Under the lock.
    sDpLink* Add(int fd);
    // False when the frame is not queued: the link is closing, or the frame would take its
    // queue past the limit, and then the link is dropped (kDpDropQueueFull, the closed
    // handler called from here) and its queue freed. When all queues together pass their
    // limit, the links with the most waiting are dropped likewise, this one among them maybe.
    bool Queue(sDpLink& link, std::vector<uint8_t> frame);
    // A frame with nothing waiting before it goes to the socket at once, written by the
    // sender outside the lock so the loop and other senders are not held up by the write:
    //   under the lock      Claim: true when the link is live, nothing waits for it and no
    //                       other sender holds it; otherwise the frame is to be queued (Queue);
    //   without the lock    WriteNow to link.fd;
    //   under the lock      Settle with what WriteNow gave.
    // Frames queued meanwhile wait behind the claimed one; the loop neither writes to a claimed
    // link nor closes it until it is settled.
    bool Claim(sDpLink& link);
    // The bytes the socket took at once (possibly 0), or -1 when it failed.
    static ssize_t WriteNow(int fd, std::span<const uint8_t> bytes);
    // Ends the claim: the part of frame the socket did not take is queued ahead of anything
    // queued meanwhile; a socket that failed drops the link (kDpDropClosed). False when the
    // frame will not reach the peer (the link failed, was dropped or its queue is full).
    bool Settle(sDpLink& link, std::span<const uint8_t> frame, ssize_t written);
    // Claim, WriteNow and Settle for one frame, or Queue when the link cannot be claimed; the
    // caller holds the lock (unique_lock), which is released for the write.
    bool Send(std::unique_lock<std::mutex>& held, sDpLink& link, std::span<const uint8_t> frame);
    // Closes the link at the end of this turn; the closed handler is called with the reason.
    void Drop(sDpLink& link, uint32_t reason);
    // Under the lock: stops reading the link's socket, or reads it again.
    void HoldReading(sDpLink& link, bool hold);
    std::list<std::unique_ptr<sDpLink>>& Links() { return mLinks; }
    // True while some link still has bytes to write or is lingering.
    bool Busy() const;
    // What waits to be written to all links together takes in memory (their bytes and what
    // holds them).
    size_t QueuedTotal() const { return mQueuedTotal; }

    std::mutex lock;

  private:
    enum class eReadEnd { kOpen, kClosed };
    enum class eReader { kLoop, kWaiter };
    void Run();
    // A poll that fails for good (not an interruption): every link is dropped with its closed
    // handler run, and no waiter reads any more.
    void EndOnPollFailure();
    // Without the lock, by the thread that reads the links (the loop's or a waiter): what the
    // socket holds goes into the link's frame reader, through chunk; kClosed when the peer
    // closed or the socket failed; heard when anything came.
    eReadEnd ReadFrom(sDpLink& link, std::vector<uint8_t>& chunk, bool* heard);
    // Under the lock, at the start of a turn: gives the reading to a waiter that asks for it,
    // or takes it back from one that stayed away. True when this turn's thread reads the links.
    bool LoopReadsThisTurn(uint32_t now);
    // Under the lock: the whole frames read go to the frame handler.
    void Deliver(sDpLink& link);
    // Under the lock, after a read of the link without it (by the loop's thread or a waiter):
    // the frames read go to the handler, then a close the read met drops the link.
    void Heard(sDpLink& link, eReadEnd end, bool heard, uint32_t now);
    void WriteTo(sDpLink& link);
    // Under the lock: drops the links with the most waiting until all together are within
    // the limit again.
    void KeepWithinTotal();
    // Whether what waits for the link may grow by this much (bytes and overhead) within its limit.
    bool Fits(const sDpLink& link, size_t cost) const;
    // Reads and throws away what a lingering link's peer still says; true once it closed.
    bool Linger(sDpLink& link);
    void Wake();

    sHandlers mHandlers;
    sDpTiming mTiming;
    sDpLimits mLimits;
    int mListenFd = -1;
    // Accepting stops until then when the system has no descriptor (or memory) for a new
    // connection: the socket would stay readable and the loop would spin on it.
    uint32_t mAcceptAgainMs = 0;
    bool mAcceptPaused = false;
    std::vector<uint8_t> mChunk;  // the loop thread's read buffer
    sDpFrame mFrame;              // the frame being delivered
    int mWake[2] = {-1, -1};
    // A wake byte is in the pipe and the loop has not yet taken the lock after it: one byte
    // wakes it for everything queued meanwhile.
    std::atomic<bool> mWakePending{false};
    std::atomic<std::thread::id> mLoopThread{};
    std::atomic<bool> mStop{false};
    // Links claimed by senders; Stop waits for them before it closes the sockets.
    int mClaims = 0;
    std::condition_variable mClaimsSettled;
    std::list<std::unique_ptr<sDpLink>> mLinks;
    size_t mQueuedTotal = 0;  // every link's outBytes and outOverhead
    size_t mThrownAway = 0;   // bytes of dropped links' queues, since memory was given back
    std::thread mThread;

    // Who reads the live links (under the lock). The loop reads them until a waiter asks
    // (mWaiterWants); the loop hands over at its next turn and takes them back when the waiter
    // has been out of its poll for kWaiterAwayMs.
    eReader mReadBy = eReader::kLoop;
    bool mWaiterWants = false;
    bool mWaiterInside = false;  // a waiter polls or reads without the lock
    uint32_t mWaiterLeftMs = 0;
    bool mStopping = true;  // not started, or Stop has begun: no waiter comes in
    bool mWaiterInterrupted = false;
    std::thread::id mWaiterThread;           // the waiter running the frame handlers
    std::condition_variable mWaiterChanged;  // the reading handed over; a waiter left
    std::atomic<bool> mWaiterPolling{false};
    int mWaiterWake = -1;  // an event descriptor in the waiter's poll
    std::vector<uint8_t> mWaiterChunk;
    std::vector<pollfd> mWaiterPolls;
    std::vector<sDpLink*> mWaiterLinks;
};

// An owner's receive event, set when messages were handed over. What the loop's own handlers
// hand over sets it once, at the end of the turn and after the lock is released, so the
// reader it wakes finds every message of the turn and the lock free; a hand-over from another
// thread sets it at once. Either also ends the poll of a reader waiting in ReadWhileWaiting; what
// that reader's own handlers hand over it finds when it returns, and sets nothing.
class cDpReceiveSignal {
  public:
    // Under the loop's lock. The event must outlive the loop's thread (or the next change).
    void SetEvent(cKernelEvent* event) { mEvent.store(event); }
    cKernelEvent* Event() const { return mEvent.load(); }
    // A message was handed over (under the loop's lock).
    void Queued(cDpIoLoop& loop);
    // The loop's turnDone.
    void TurnDone(cDpIoLoop& loop);

  private:
    std::atomic<cKernelEvent*> mEvent{nullptr};
    std::atomic<bool> mPending{false};
};

// ---- socket helpers ----
// A listening socket on every interface; port 0 lets the system pick. -1 on failure.
int DpListen(uint16_t port, uint16_t* boundPort);
// A connected non-blocking socket, or -1 when the host cannot be reached in time.
int DpConnect(const std::string& host, uint16_t port, uint32_t timeoutMs);
void DpCloseSocket(int fd);
// Blocking exchanges for the short conversations before a link joins its loop.
bool DpWriteAll(int fd, const std::vector<uint8_t>& bytes, uint32_t timeoutMs);
bool DpReadFrame(int fd, cDpFrameReader& reader, sDpFrame* frame, uint32_t timeoutMs);
