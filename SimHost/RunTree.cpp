/*
 * Picks the folder to run in from two candidates, the working folder before the program's own, and
 * words the message for when neither will do. Nothing is remembered or changed: each call looks at
 * the disk again.
 */
#include "SimHost/RunTree.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNeeded[] = {"System", "Plugins"};

}  // namespace

bool run_tree_in(const fs::path& folder) {
    std::error_code error;
    for (const char* name : kNeeded) {
        // With an error_code a missing or unreadable folder counts as absent instead of throwing.
        if (!fs::is_directory(folder / name, error)) return false;
    }
    return true;
}

std::optional<fs::path> run_tree_find(const fs::path& working, const fs::path& program) {
    if (run_tree_in(working)) return working;
    if (!program.empty() && run_tree_in(program)) return program;
    return std::nullopt;
}

std::string run_tree_missing_text(const fs::path& working, const fs::path& program) {
    std::string text =
        "SimHost: the folders \"System\" and \"Plugins\" of the game are missing: looked in " +
        working.string() + " (the working folder)";
    // When both paths are equal the folder is named once.
    if (!program.empty() && program != working)
        text += " and in " + program.string() + " (the program's folder)";
    return text + ". Start SimHost from the built game folder (build/game).\n";
}
