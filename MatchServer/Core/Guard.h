#pragma once
// The server's reentrant guard: a lock that knows its owner thread and may be taken again by
// it any number of times. Each of the server's tables has one. Lock order (a thread holding a
// guard of one line may take one of a later line, never of an earlier one):
//   1. PlayerMap
//   2. ObjectMap, GroupMap, StateCountMap, AlarmMap (never two of these at once)
//   3. an object entry's mutex (only under ObjectMap)
//   4. the transport's player-id table
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

inline constexpr uint32_t kGuardWaitTimeout = 258;  // Lock's answer when the time-out passed
inline constexpr uint32_t kGuardNoLimit = 0xFFFFFFFFu;

class cGuard {
  public:
    cGuard() = default;
    ~cGuard() = default;
    cGuard(const cGuard&) = delete;
    cGuard& operator=(const cGuard&) = delete;

    bool Init(const char* name);  // clears owner and count; null names it ""
    // 0 taken, kGuardWaitTimeout when another thread held it for the whole time-out.
    uint32_t Lock(uint32_t timeoutMs = kGuardNoLimit);
    uint32_t ReadLock() { return Lock(kGuardNoLimit); }  // one kind of ownership only
    uint32_t WriteLock() { return Lock(kGuardNoLimit); }
    // A thread that does not hold the guard changes nothing.
    void Unlock();

    bool IsHeldByCurrentThread() const;
    uint32_t Owner() const { return mOwner.load(std::memory_order_acquire); }
    int32_t Count() const { return mCount.load(std::memory_order_acquire); }
    const std::string& Name() const { return mName; }

  private:
    std::mutex mMutex;  // guards the hand-over of ownership only
    std::condition_variable mFreed;
    std::atomic<uint32_t> mOwner{0};  // kernel thread id, 0 when free
    std::atomic<int32_t> mCount{0};
    std::string mName;
};

// Holds a guard for a scope. Ok() is false when the guard could not be taken.
class cGuardHold {
  public:
    explicit cGuardHold(cGuard& guard, uint32_t timeoutMs = kGuardNoLimit)
        : mGuard(guard), mHeld(guard.Lock(timeoutMs) == 0) {}
    ~cGuardHold() { Release(); }
    cGuardHold(const cGuardHold&) = delete;
    cGuardHold& operator=(const cGuardHold&) = delete;

    bool Ok() const { return mHeld; }
    void Release() {
        if (mHeld) mGuard.Unlock();
        mHeld = false;
    }

  private:
    cGuard& mGuard;
    bool mHeld;
};
