// The silent backend: no device, but a thread mixes (and discards) as many frames as real time
// has brought, so sounds take as long to finish as they would on a device.
#include <chrono>

#include "Platform/Audio/AudioState.h"

namespace {

constexpr auto kWakeEvery = std::chrono::milliseconds(10);
constexpr int kMaxBlockFrames = 4096;

void run(sQmix_session* session) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const uint64_t rate = session->output.samples_per_second;
    uint64_t done = 0;
    std::unique_lock hold(session->lock);
    while (!session->silent_stopping) {
        session->silent_wake.wait_for(hold, kWakeEvery);
        auto elapsed_us =
            std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start);
        uint64_t due = uint64_t(elapsed_us.count()) * rate / 1000000;
        while (done < due && !session->silent_stopping) {
            int frames = int(std::min<uint64_t>(due - done, kMaxBlockFrames));
            qmix_mix_locked(session, nullptr, frames);
            done += uint64_t(frames);
        }
    }
}

}  // namespace

bool qmix_silent_start(sQmix_session* session) {
    session->silent_stopping = false;
    session->silent_thread = std::thread(run, session);
    return true;
}

void qmix_silent_stop(sQmix_session* session) {
    {
        std::lock_guard hold(session->lock);
        session->silent_stopping = true;
    }
    session->silent_wake.notify_all();
    if (session->silent_thread.joinable()) session->silent_thread.join();
}
