// MatchServer: hosts one multiplayer game. It ends the other copies of itself, opens the game
// session, tells the program that started it how far it got on standard output, and idles
// until the game ends, the operator types "quit", standard input ends, or the process is
// asked to stop (SIGINT, SIGTERM, SIGHUP).
//
// "-nokill" leaves other running copies alone (tests run several servers side by side).
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "MatchServer/DPNetServer.h"
#include "MatchServer/ExitStatus.h"
#include "MatchServer/KillOtherCopies.h"
#include "Platform/Kernel.h"
#include "Platform/Signals.h"

namespace {
constexpr uint32_t kIdleEveryMs = 5000;
// How often the loop looks at the quit flags between two idle calls: a console "quit" or
// the last player leaving ends the program this quickly.
constexpr uint32_t kQuitCheckMs = 50;

std::atomic<bool> gTerminate{false};
cKernelEvent* gWake = nullptr;

// The debugger's lines: log lines reach the error stream already, so only the program's and
// the transport's own lines (those after the "999 " mark) are written there too, so that an
// operator sees why a start failed.
void DebugSink(const char* text) {
    thread_local bool marked = false;
    if (std::strcmp(text, "999 ") == 0) {
        marked = true;
        return;
    }
    if (!marked) return;
    marked = false;
    std::fprintf(stderr, "999 %s", text);
    std::fflush(stderr);
}

// Runs on the signal layer's thread, never inside the signal handler.
void OnTerminate() {
    server_debug_line("Cancelling and quitting...\n");
    gTerminate.store(true);
    if (gWake) gWake->Set();
}

bool HasWord(int argc, char** argv, const char* word) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], word) == 0) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    server_set_debug_sink(DebugSink);
    if (!HasWord(argc, argv, "-nokill")) KillOtherCopies();

    cKernelEvent wake(true, false);
    gWake = &wake;
    if (!signals_quit_install(OnTerminate)) server_debug_line("damn\n");

    server_debug_line("Starting VT Server...\n");
    std::unique_ptr<DPNetServer> server(new (std::nothrow) DPNetServer(argc, argv));
    if (!server) {
        server_debug_line("NULL server object!");
        signals_quit_remove_leaving();
        return kExitNoServer;
    }
    if (server->ConfigFileMissing() || server->PasswordFileRefused()) {
        const int status = server->ConfigFileMissing() ? kExitConfigMissing : kExitPasswordFile;
        server.reset();
        signals_quit_remove_leaving();
        return status;
    }

    server_debug_line("Initializing network module...\n");
    int32_t started = server->Startup();
    server_debug_line("Startup returned %d\n", int(started));
    int32_t listening = kServerOk;
    if (started == kServerOk) {
        server_debug_line("Max Players = %d\n", int(server->MaxPlayers()));
        server_debug_line("Listening for clients...\n");
        listening = server->StartListening();
        server_debug_line("StartListening returned %d\n", int(listening));
        if (listening == kServerOk) {
            uint32_t lastIdle = kernel_tick_count();
            while (!server->IsQuitting() && !gTerminate.load()) {
                if (kernel_tick_count() - lastIdle >= kIdleEveryMs) {
                    server->Idle();
                    lastIdle = kernel_tick_count();
                }
                wake.Wait(kQuitCheckMs);
            }
        }
    }

    server_debug_line("Server shutting down...\n");
    int32_t result = server->Shutdown();
    server_debug_line("Shutdown returned %d\n", int(result));
    server.reset();
    signals_quit_remove_leaving();
    gWake = nullptr;
    return ServerExitStatus(started, listening, result);
}
