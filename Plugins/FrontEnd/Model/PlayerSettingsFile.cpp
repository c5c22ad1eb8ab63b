#include "Plugins/FrontEnd/Model/PlayerSettingsFile.h"

#include <fstream>
#include <system_error>

#include "Platform/Paths.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"

namespace {

constexpr uint64_t kMaxSettingsBytes = 64 * 1024;  // a few lines; anything larger is not ours

}  // namespace

sPlayerSettings LoadPlayerSettings() {
    std::string text;
    const std::filesystem::path file = paths_resolve(kPlayerSettingsFile, OptionsFolder());
    if (file.empty() || !paths_read_file(file, kMaxSettingsBytes, &text)) return {};
    return ReadPlayerSettingsText(text);
}

// Written beside and renamed over the old file: a run ended half-way leaves the old settings.
bool SavePlayerSettings(const sPlayerSettings& settings) {
    const std::filesystem::path file = paths_resolve_new(kPlayerSettingsFile, OptionsFolder());
    if (file.empty()) return false;
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << PlayerSettingsText(settings);
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    return !error;
}
