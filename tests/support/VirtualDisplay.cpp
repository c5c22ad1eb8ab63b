/*
 * Starts an Xvfb process on a free display number and treats the appearance of its socket as the
 * sign that it is ready. Start tries up to eight numbers, and the destructor ends the process and
 * waits for it. test_display wraps this in a choice made once per process.
 */
#include "tests/support/VirtualDisplay.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "Platform/Kernel.h"

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr int kStartWaitMs = 5000;

bool SocketExists(int number) {
    return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number));
}

}  // namespace

bool cVirtualDisplay::Available() {
    return std::filesystem::exists(kXvfb);
}

bool cVirtualDisplay::Start() {
    if (mServer > 0) return true;
    if (!Available()) return false;
    // Parallel test processes each take a number from their process id, skipping taken ones.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Process 1000 tries 100 to 107 and process 1001 tries 108 to 115. Ids 250 apart share a
        // range, hence the socket check.
        int number = 100 + (getpid() * 8 + attempt) % 2000;
        if (SocketExists(number)) continue;
        std::string name = ":" + std::to_string(number);
        sKernelStartOptions options;
        options.newProcessGroup = true;
        options.parentDeathSignal = SIGTERM;  // it ends with the test process, however that ends
        int server = kernel_process_start(
            {kXvfb, name, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, options, nullptr);
        if (server <= 0) return false;
        bool ended = false;
        for (int waited = 0; waited < kStartWaitMs && !SocketExists(number); waited += 20) {
            // An early exit must be noticed, because the socket may belong to another server that
            // took the number.
            if ((ended = kernel_process_wait(server, 0, nullptr))) break;  // lost the number
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended && SocketExists(number)) {
            mServer = server;
            mName = name;
            return true;
        }
        // Still running but without a socket: end it and collect it before trying the next number.
        if (!ended) {
            kernel_process_end(server);
            kernel_process_wait(server, kStartWaitMs, nullptr);
        }
    }
    return false;
}

cVirtualDisplay::~cVirtualDisplay() {
    if (mServer <= 0) return;
    kernel_process_end(mServer);
    kernel_process_wait(mServer, kStartWaitMs, nullptr);
}

const std::string& test_display() {
    // A static initialiser runs once, so a failed start is remembered as an empty name and not
    // retried.
    static const std::string display = [] {
        const char* named = std::getenv("DISPLAY");
        if (named && *named) return std::string(named);
        static cVirtualDisplay server;
        if (!server.Start()) return std::string();
        setenv("DISPLAY", server.Name().c_str(), 1);
        return server.Name();
    }();
    return display;
}
