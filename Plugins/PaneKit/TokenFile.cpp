#include "Plugins/PaneKit/TokenFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Platform/Paths.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

// Font files are a few kilobytes; reading stops here whatever the file says.
constexpr std::streamsize kMaxTokenFileBytes = 1 << 20;

}  // namespace

std::string JoinTokenLines(std::string_view bytes, size_t lineLimit) {
    std::string text;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find('\n', at);
        const bool last = end == std::string_view::npos;
        const std::string_view line = bytes.substr(at, last ? std::string_view::npos : end - at);
        if (line.size() > lineLimit) break;  // an over-long line and all after it are dropped
        text.append(line);
        at = last ? bytes.size() : end + 1;
        if (at < bytes.size()) text += ' ';
    }
    return text;
}

std::vector<std::string> SplitTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted || IsGraphicChar(uint8_t(c))) {
            current += c;
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

bool ReadPluginTokenFile(const char* name, size_t lineLimit, std::vector<std::string>* tokens) {
    if (tokens) tokens->clear();
    const char* folder = GetPluginDir();
    if (!folder || !name || !name[0] || !paths_confined(name)) return false;
    const std::filesystem::path file = paths_resolve(std::string(folder) + "\\" + name);
    if (file.empty() || paths_is_directory(file)) return false;
    // A link among the plug-in's files must not lead the read out of its folder.
    const std::filesystem::path own = paths_resolve(folder);
    if (own.empty() || !paths_inside(own, file)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // Read as far as the file goes: the buffer grows with what is read, not to the limit.
    std::string bytes;
    char piece[4096];
    while (bytes.size() < size_t(kMaxTokenFileBytes)) {
        const std::streamsize want = std::min<std::streamsize>(
            sizeof piece, kMaxTokenFileBytes - std::streamsize(bytes.size()));
        in.read(piece, want);
        bytes.append(piece, size_t(in.gcount()));
        if (in.gcount() < want) break;
    }
    if (tokens) *tokens = SplitTokens(JoinTokenLines(bytes, lineLimit));
    return true;
}

int32_t TokenNumber(const std::string& token) {
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}
