#include "Plugins/PaneKit/TokenFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <iterator>

#include "Include/TextZeros.h"
#include "Platform/Paths.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

// The font list, a description or a character map is a few hundred short lines at most.
constexpr size_t kMaxTokenFileBytes = 1 << 20;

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

bool ReadPluginTokenFile(const char* name, size_t lineLimit, std::vector<std::string>* tokens,
                         std::string* why) {
    if (tokens) tokens->clear();
    if (why) why->clear();
    const char* folder = GetPluginDir();
    if (!folder || !name || !name[0] || !paths_confined(name)) return false;
    const std::filesystem::path file = paths_resolve(std::string(folder) + "\\" + name);
    if (file.empty()) return false;
    // A link among the plug-in's files must not lead the read out of its folder.
    const std::filesystem::path own = paths_resolve(folder);
    if (own.empty() || !paths_inside(own, file)) return false;
    // A folder or a named pipe is refused at once: a pipe's read would wait for ever.
    FILE* in = paths_open_file(file, "rb", kMaxTokenFileBytes, why);
    if (!in) return false;
    std::string bytes;
    char piece[4096];
    for (size_t got; (got = std::fread(piece, 1, sizeof piece, in)) > 0;) {
        bytes.append(piece, got);
        if (bytes.size() > kMaxTokenFileBytes) break;  // grown since it was opened
    }
    std::fclose(in);
    // Zeros are what an interrupted copy leaves: the file would read as ending at them.
    if (const size_t line = TextZerosLine(bytes)) {
        if (why) *why = TextZerosProblem(line);
        return false;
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
