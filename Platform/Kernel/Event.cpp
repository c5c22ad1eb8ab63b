#include "Platform/Kernel.h"

#include <algorithm>
#include <chrono>

namespace {

// One per waiting thread. An event that is set bumps the count of every registered waiter, so
// a waiter that finds nothing set and then sees the count unchanged can sleep without missing
// a Set that came in between.
struct sWaiter {
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t wakes = 0;
};

}  // namespace

struct cKernelEvent::sState {
    std::mutex mutex;
    bool manualReset = false;
    bool set = false;
    std::vector<sWaiter*> waiters;
};

cKernelEvent::cKernelEvent(bool manualReset, bool initiallySet) : mState(new sState) {
    mState->manualReset = manualReset;
    mState->set = initiallySet;
}

cKernelEvent::~cKernelEvent() = default;

void cKernelEvent::Set() {
    std::lock_guard hold(mState->mutex);
    mState->set = true;
    // Notify under the event's lock: a waiter unregisters under the same lock before it goes,
    // so no waiter is touched after it has returned.
    for (sWaiter* waiter : mState->waiters) {
        std::lock_guard wake(waiter->mutex);
        ++waiter->wakes;
        waiter->cv.notify_one();
    }
}

void cKernelEvent::Reset() {
    std::lock_guard hold(mState->mutex);
    mState->set = false;
}

bool cKernelEvent::Wait(uint32_t timeoutMs) {
    return kernel_wait_any({this}, timeoutMs) == 0;
}

namespace {

template <typename tStates>
int TakeFirst(const tStates& states) {
    for (size_t i = 0; i < states.size(); ++i) {
        auto* state = states[i];
        if (!state) continue;
        std::lock_guard hold(state->mutex);
        if (!state->set) continue;
        if (!state->manualReset) state->set = false;
        return static_cast<int>(i);
    }
    return kKernelWaitTimeout;
}

}  // namespace

int kernel_wait_any(const std::vector<cKernelEvent*>& events, uint32_t timeoutMs) {
    std::vector<cKernelEvent::sState*> states;
    states.reserve(events.size());
    for (cKernelEvent* event : events) states.push_back(event ? event->mState.get() : nullptr);

    int fired = TakeFirst(states);
    if (fired != kKernelWaitTimeout || timeoutMs == 0) return fired;
    bool anyEvent = std::any_of(states.begin(), states.end(), [](auto* s) { return s; });
    if (!anyEvent && timeoutMs == kKernelInfinite) return kKernelWaitTimeout;  // would never end

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    sWaiter waiter;
    for (auto* state : states) {
        if (!state) continue;
        std::lock_guard hold(state->mutex);
        state->waiters.push_back(&waiter);
    }
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard hold(waiter.mutex);
            seen = waiter.wakes;
        }
        fired = TakeFirst(states);
        if (fired != kKernelWaitTimeout) break;
        std::unique_lock hold(waiter.mutex);
        auto woken = [&] { return waiter.wakes != seen; };
        if (timeoutMs == kKernelInfinite) {
            waiter.cv.wait(hold, woken);
        } else if (!waiter.cv.wait_until(hold, deadline, woken)) {
            hold.unlock();
            fired = TakeFirst(states);  // a Set right at the deadline still counts
            break;
        }
    }
    for (auto* state : states) {
        if (!state) continue;
        std::lock_guard hold(state->mutex);
        auto at = std::find(state->waiters.begin(), state->waiters.end(), &waiter);
        if (at != state->waiters.end()) state->waiters.erase(at);
    }
    return fired;
}
