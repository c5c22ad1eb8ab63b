/*
 * Runs one body at a time on a named thread. Start resets mDone and the thread sets it once the
 * body returns; WaitMs and IsRunning go by that event, while Join waits for the thread itself and
 * must come before another Start.
 */
#include "Platform/Kernel.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

namespace {

thread_local std::string tThreadName;

}  // namespace

cKernelThread::~cKernelThread() {
    Join();
}

bool cKernelThread::Start(const std::string& name, std::function<void()> body) {
    if (mThread.joinable() || !body) return false;
    mName = name;
    mDone.Reset();
    try {
        mThread = std::thread([this, body = std::move(body)] {
            kernel_set_thread_name(mName);
            body();
            mDone.Set();
        });
    } catch (const std::system_error&) {
        // No thread will set the event now, so a later WaitMs would otherwise sit out its timeout.
        mDone.Set();
        return false;
    }
    return true;
}

bool cKernelThread::WaitMs(uint32_t timeoutMs) {
    return mDone.Wait(timeoutMs);
}

void cKernelThread::Join() {
    if (mThread.joinable()) mThread.join();
}

bool cKernelThread::IsRunning() const {
    return mThread.joinable() && !mDone.Wait(0);
}

void kernel_set_thread_name(const std::string& name) {
    tThreadName = name;
    // The system keeps 15 characters; debuggers and /proc show that much.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string kernel_thread_name() {
    return tThreadName;
}

uint32_t kernel_thread_id() {
    return static_cast<uint32_t>(syscall(SYS_gettid));
}
