#include "Plugins/FrontEnd/Model/PlayerSettingsFile.h"

#include <optional>
#include <system_error>

#include "Include/TextZeros.h"
#include "Include/cISimHost.h"
#include "Platform/Paths.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKeptForTheRun =
    "what is set on the options pages lasts only until the game ends";

// What this run said of the file and could not write, for the folder it lies in (tests move the
// folder; the game keeps the working folder).
struct sRunState {
    fs::path folder;
    std::optional<sPlayerSettings> held;  // a change not written: the pages show it, not the file
    bool unwritableNamed = false;         // the file was named as one that can never take a change
    bool writeFailureSaid = false;
};
sRunState& State() {
    static sRunState state;
    if (state.folder != OptionsFolder()) {
        state = sRunState{};
        state.folder = OptionsFolder();
    }
    return state;
}

bool Report(const fs::path& file, const std::string& problem) {
    cISimHost* host = GetHost();
    return host && host->ReportDataFile(file.string().c_str(), problem.c_str(), true);
}

// No write permission for anybody: the player keeps the file (or the folder) as it is. Said
// also where the system would let the change through all the same.
bool ReadOnly(const fs::path& path) {
    std::error_code error;
    const fs::perms perms = fs::status(path, error).permissions();
    constexpr fs::perms kWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return !error && perms != fs::perms::unknown && (perms & kWrite) == fs::perms::none;
}

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Why a file that can be read cannot take a change; empty when it can. A link is written
// through, so the folder that must take the new file is that of the file it leads to.
std::string ChangeProblem(const fs::path& file) {
    std::error_code error;
    fs::path written = file;
    if (fs::exists(fs::symlink_status(file, error))) {
        if (ReadOnly(file)) return "it is read-only";
        written = fs::canonical(file, error);
        if (error) written = file;
    }
    if (ReadOnly(FolderOf(written))) return "its folder is read-only";
    return {};
}

// Why the file cannot take a change; empty when it can. *text gets what it holds, without any
// zeros it ends in: an interrupted copy leaves the rest of the file zeros, and the whole lines
// before them are the player's own.
std::string WriteProblem(const fs::path& file, std::string* text) {
    text->clear();
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error))) {
        std::string why;
        if (!paths_read_file(file, kPlayerSettingsMaxBytes, text, &why)) return why;
        TextCutAtZeros(text);
    }
    return ChangeProblem(file);
}

}  // namespace

sPlayerSettings LoadPlayerSettings() {
    sRunState& state = State();
    if (state.held) return *state.held;
    const fs::path file = paths_resolve(kPlayerSettingsFile, OptionsFolder());
    if (file.empty()) return {};  // none yet: the first run
    std::string text, why;
    if (!paths_read_file(file, kPlayerSettingsMaxBytes, &text, &why)) {
        if (Report(file, why + "; the default settings are used, and " + kKeptForTheRun))
            state.unwritableNamed = true;
        return {};
    }
    std::string problem;
    if (text.empty()) problem = "it is empty; the default settings are used";
    if (text.size() > kPlayerSettingsUsualBytes)
        problem = "it is " + paths_size_text(text.size()) + ", far more than settings need";
    if (const size_t zeros = TextCutAtZeros(&text)) {
        if (!problem.empty()) problem += "; ";
        problem += TextZerosProblem(zeros) + "; the lines before them are used";
    }
    const sPlayerSettingsRead read = ReadPlayerSettings(text);
    if (!read.firstProblem.empty()) {
        if (!problem.empty()) problem += "; ";
        problem += read.firstProblem + "; ";
        const int32_t more = read.linesNotUsed - 1;
        problem += more == 0   ? "it is"
                   : more == 1 ? "it and 1 more line are"
                               : "it and " + std::to_string(more) + " more lines are";
        problem += " not used";
    }
    if (problem.empty()) return read.settings;
    // The file is named once for the run: a change it cannot take is said with the rest, or the
    // standard error would never hear of it.
    const std::string unwritable = ChangeProblem(file);
    if (!unwritable.empty())
        problem += "; it cannot be written: " + unwritable + "; " + kKeptForTheRun;
    if (Report(file, problem) && !unwritable.empty()) state.unwritableNamed = true;
    return read.settings;
}

bool SavePlayerSettings(const sPlayerSettings& settings) {
    const fs::path file = paths_resolve_new(kPlayerSettingsFile, OptionsFolder());
    std::string text, why = file.empty() ? "its folder cannot be found" : "";
    if (why.empty()) why = WriteProblem(file, &text);
    if (why.empty()) paths_replace_file(file, PlayerSettingsRewritten(text, settings), &why);
    sRunState& state = State();
    if (why.empty()) {
        state.held.reset();
        return true;
    }
    state.held = settings;
    const fs::path named = file.empty() ? fs::path(kPlayerSettingsFile) : file;
    const std::string line = "it cannot be written: " + why + "; " + kKeptForTheRun;
    // Said once: by the file's first naming, or here; shown at least where the file was named
    // for what it holds.
    if (!Report(named, line) && !state.unwritableNamed && !state.writeFailureSaid) {
        if (cISimHost* host = GetHost())
            host->ShowDataNotice((paths_display(named.string()) + ": " + line).c_str());
    }
    state.writeFailureSaid = true;
    return false;
}
