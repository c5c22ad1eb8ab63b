// Host operations: engine time, quitting, the fatal end, engine lists, the profiler and the
// checkpoint box.
#include <cstdio>
#include <cstdlib>

#include "Platform/Window.h"
#include "SimHost/HostFiles.h"
#include "SimHost/Profiler.h"
#include "SimHost/SimHost.h"
#include "SimHost/CrashLog.h"
#include "Source/Graph/gfx.h"
#include "Source/Core/engine.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/Core/timer.h"

namespace {

// A fatal end must not read as success to whoever started the process.
constexpr int kFatalExitCode = 1;

}  // namespace

int32_t SimHost::GetTime() {
    return int32_t(timer_engine_time());
}

float SimHost::GetFrameSeconds() {
    return float(timer_step_ms()) * 0.001f;
}

int32_t SimHost::GetFrameTicks() {
    return int32_t(timer_state()->last_step);
}

// The engine keeps one quit flag that only ever goes on: a value of 0 changes nothing.
void SimHost::RequestQuit(int32_t value) {
    if (value) engine_request_quit();
}

// Also while loading is being stopped for the quit: the load thread's plug-in calls (a
// networker's start) ask this from their waits, to end them.
int32_t SimHost::IsQuitRequested() {
    return engine_quit_requested() || mLoadThread.IsStopping() ? 1 : 0;
}

int32_t SimHost::GetFrameRate() {
    return int32_t(timer_state()->frames_per_second);
}

void SimHost::FatalError(const char* text) {
    if (text) {
        if (FILE* log = host_file_open("log", "a", mWorkFolder)) {
            std::fprintf(log, "%s\n", text);
            std::fclose(log);
        }
    }
    if (text) crash_log_print("%s\r\n", text);
    gfx_tidyup();
    if (text) std::printf("%s\n", text);
    std::fflush(nullptr);
    // The end goes through the fatal-error module's last step, which tests replace.
    stop_exit_routine routine = stop_set_exit_hook(nullptr);
    stop_set_exit_hook(routine);
    if (routine) routine(kFatalExitCode, text ? text : "");
    std::_Exit(kFatalExitCode);
}

void SimHost::DestroyList(sList_node* list) {
    list_destroy(list);
}

void SimHost::Checkpoint(const char* text) {
    if (checkpoint_flag) {
        win_message_box(nullptr, text ? text : "", "Checkpoint",
                        MB_OK | MB_ICONWARNING | MB_TASKMODAL);
    }
}

// ---- Profiler --------------------------------------------------------------------------------

cProfiler* SimHost::GetProfiler() {
    return mProfiler;
}

void SimHost::ProfileBegin(const char* name) {
    if (mProfiler) mProfiler->Begin(name);
}

void SimHost::ProfileEnd(const char* name) {
    if (mProfiler) mProfiler->End(name);
}

int32_t SimHost::ProfileTime(const char* name) {
    return mProfiler ? mProfiler->Time(name) : 0;
}

void SimHost::ProfileReport(const char* fileName) {
    if (mProfiler) mProfiler->Report(fileName);
}
