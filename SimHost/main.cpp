// SimHost's program entry: the crash log first, then the engine's run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Include/PlayerSettings.h"
#include "Platform/Kernel.h"
#include "Platform/Paths.h"
#include "Platform/Window.h"
#include "SimHost/BadData.h"
#include "SimHost/CrashLog.h"
#include "SimHost/QuitSignals.h"
#include "SimHost/RunTree.h"
#include "SimHost/SimHost.h"
#include "Source/Core/engine.h"
#include "Source/Base/stop.h"
#include "Source/Sstage/sstage.h"

namespace {

// The process ends after this box whatever the player does, so a quit request need not wait.
// The line reaches the log first: a box that cannot be shown (or a quit while it waits) must
// not take the reason with it; the box routine puts it on stderr.
void show_fatal_box(const char* caption, const char* text) {
    crash_log_print("%s: %s\r\n", caption, text);
    quit_signals_box_up(1);
    win_message_box(nullptr, text, caption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
    quit_signals_box_down();
}

// Nothing can be shown or asked of the display any more, and the orderly way out runs through
// it: the reason goes to stderr and the log, and the process ends at once.
[[noreturn]] void display_lost(const char* display) {
    std::fprintf(stderr, "The display %s was lost: SimHost ends.\n", display);
    crash_log_print("The display %s was lost: SimHost ends.\r\n", display);
    std::fflush(nullptr);
    std::_Exit(1);
}

// The run goes on without its log; the player learns once where it could not be written.
void say_unwritable_log() {
    if (const int error = crash_log_error()) {
        std::fprintf(stderr, "%s cannot be written: %s (the run goes on without it)\n",
                     paths_display(crash_log_path().string()).c_str(), std::strerror(error));
    }
}

// The words of the command line, as the engine splits them again at white space.
std::string command_line(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

// Moves into the run tree before anything opens a file or a window; false when there is none,
// after saying so on standard error. What is wrong with the tree's module sums goes into
// sumsProblem.
bool enter_run_tree(std::string* sumsProblem) {
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    const std::filesystem::path program = kernel_program_folder();
    const auto tree = run_tree_find(working, program);
    if (!tree) {
        std::fputs(run_tree_missing_text(working, program).c_str(), stderr);
        return false;
    }
    if (*tree != working) std::filesystem::current_path(*tree, error);
    if (error) return false;
    // Every module is checked against what the build made of it before it is mapped.
    *sumsProblem = kernel_module_trust_sums(*tree / kModuleSumsFile);
    return true;
}

// The player's settings from the options pages (the working folder's file, when there is one):
// the sound's volume, and the screen's options put before the command line's words, which
// still decide.
std::string with_player_settings(const std::string& line) {
    std::string text;
    const std::filesystem::path file = paths_resolve(kPlayerSettingsFile);
    // Read as the front end reads it, which names what is wrong with it.
    if (file.empty() || !paths_read_file(file, kPlayerSettingsMaxBytes, &text)) return line;
    const sPlayerSettings settings = ReadPlayerSettingsText(text);
    sstage_set_master_volume(float(settings.soundVolume) / 100.0f);
    const std::string words = PlayerSettingsStartWords(settings);
    if (words.empty()) return line;
    return line.empty() ? words : words + " " + line;
}

}  // namespace

int main(int argc, char** argv) {
    // First of all: a quit request that lands during the start-up ends the program as one
    // that lands later does, never by the signal's default.
    quit_signals_install();
#if !defined(VANTOREL_ASAN) && !defined(VANTOREL_TSAN)
    // Sanitizer builds leave faults to the sanitizers, whose reports say more than the log.
    crash_log_filter_install("Main Thread");
#endif
    std::string sumsProblem;
    if (!enter_run_tree(&sumsProblem)) {
        quit_signals_remove();
        return 1;
    }
    crash_log_setup();
    say_unwritable_log();
    if (!sumsProblem.empty() && bad_data_report(kModuleSumsFile, sumsProblem, false))
        crash_log_print("%s: %s\n", kModuleSumsFile, sumsProblem.c_str());
    stop_set_message_box_routine(show_fatal_box);
    win_set_display_lost_routine(display_lost);

    std::string line = with_player_settings(command_line(argc, argv));
    int exit_code = engine_run_program(simhost_register, line.c_str(), SW_SHOWNORMAL);

    quit_signals_remove();
    return exit_code;
}
